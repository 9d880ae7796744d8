#pragma once

#include "criteria.h"
#include "rows.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace twinsift::cli {

enum class OutputFormat { Text, Json, Csv };

struct CliOptions {
    ScanCriteria criteria;
    OutputFormat format = OutputFormat::Text;
    SortOrder order;  // newest first, as the window shows it after a reset
    bool help = false;
    bool version = false;
    // -0: the text output's paths as their bytes, each ended by a zero byte, and the names read
    // from standard input ended by one too instead of a line break.
    bool print0 = false;
    bool fromStdin = false;            // the folders come from standard input
    bool useCache = true;              // the digest cache answers for files met before
    bool clearCache = false;           // the digest cache is emptied first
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
// "twinsift-cli 1.2.3".
std::string VersionText();

// The names standard input gave: one per line, or each ended by a zero byte with -0 (the last
// one may lack its end). Empty names are passed over.
std::vector<std::string> SplitNames(std::string_view input, bool zeroEnded);

// `path` made absolute by putting the current folder before it, when it is relative; a "./"
// that starts it is taken off. Lexical only: links are not looked at, so the path leads where
// the one given leads.
std::string AbsolutePath(std::string_view path, std::string_view currentFolder);

// What the exit status tells, as --help and the manual page list it.
namespace exitstatus {
inline constexpr int kDone = 0;            // everything read and written (or stopped by Ctrl-C)
inline constexpr int kNotWritten = 1;      // the output could not be written, or the cache emptied
inline constexpr int kWrongArguments = 2;  // nothing was scanned
inline constexpr int kUnreadable = 3;      // done, but some folders or files could not be read
}  // namespace exitstatus

}  // namespace twinsift::cli
