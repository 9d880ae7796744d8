#pragma once

#include <string>

namespace twinsift {

// A folder of the user's that the base directory rules name: the environment variable
// `variable` when it holds an absolute path (a relative one is ignored, as the rules say), else
// `belowHome` in the home folder ($HOME, else the account's home, else "/").
std::string UserBaseFolder(const char* variable, const char* belowHome);

}  // namespace twinsift
