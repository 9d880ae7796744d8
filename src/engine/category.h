#pragma once

#include "criteria.h"

#include <string_view>

namespace twinsift {

// Whether the file name's extension (from its last dot, lower-cased A to Z) is one of the
// category's extensions. Any number outside 0 to 3 gives false.
bool IsFileOfCategory(int category, std::string_view fileName);
bool IsFileOfCategory(Category category, std::string_view fileName);

// The category test of the walk and the matcher: no test for All, else IsFileOfCategory.
bool PassesCategory(const ScanCriteria& criteria, std::string_view fileName);

}  // namespace twinsift
