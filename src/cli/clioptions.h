#pragma once

#include "criteria.h"
#include "rows.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace twinsift::cli {

enum class OutputFormat { Text, Json, Csv };

struct CliOptions {
    ScanCriteria criteria;
    OutputFormat format = OutputFormat::Text;
    SortOrder order;  // newest first, as the window shows it after a reset
    bool help = false;
    std::vector<std::string> folders;  // in the order given: the walk's order
};

// Either the options or the reason they are wrong, in words fit for stderr.
struct ParseResult {
    std::optional<CliOptions> options;
    std::string error;
};

// Parses the arguments that follow the program name.
ParseResult ParseArguments(std::span<const std::string> args);

std::string UsageText();

}  // namespace twinsift::cli
