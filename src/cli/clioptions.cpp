#include "clioptions.h"

#include <charconv>

namespace twinsift::cli {
namespace {

std::optional<Category> CategoryNamed(const std::string& name)
{
    if (name == "all") return Category::All;
    if (name == "documents") return Category::Documents;
    if (name == "pictures") return Category::Pictures;
    if (name == "music") return Category::Music;
    if (name == "video") return Category::Video;
    return std::nullopt;
}

std::optional<SortKey> SortKeyNamed(const std::string& name)
{
    if (name == "path") return SortKey::Path;
    if (name == "size") return SortKey::Size;
    if (name == "modified") return SortKey::Modified;
    if (name == "created") return SortKey::Created;
    return std::nullopt;
}

std::optional<std::int64_t> WholeNumber(const std::string& text)
{
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

ParseResult Fail(std::string message)
{
    return ParseResult{std::nullopt, std::move(message)};
}

}  // namespace

std::string UsageText()
{
    return R"(Usage: twinsift-cli [options] FOLDER...

Finds files of identical content in the folders, walked in the order given, and prints the
groups of two or more equal files: the groups in the order their first files were found, the
files of a group in the order --sort asks for (newest first unless told otherwise).

Options:
  --category NAME   only files of one category start or join a group:
                    all (the default), documents, pictures, music, video
  --same-date       the files of a group share the last-write time of its first file
                    (to the millisecond)
  --min-kb N        leave out files smaller than N kilobytes (N x 1024 bytes)
  --sort KEY        order the files inside each group by path (the folder), size, modified
                    (the default) or created; groups themselves never move. Files with
                    equal keys keep the order the window's list gives them
  --ascending       smallest key first
  --descending      greatest key first (the default)
  --json            print one JSON document:
                    {"groups": [{"group", "count", "files": [{"path", "size", "modified",
                    "created"}, ...]}, ...], "summary"}
                    with groups numbered from 1, times as ISO 8601 local time with
                    milliseconds, and the summary line the window shows under its list.
                    Paths keep every byte: valid UTF-8 is written as it is, each byte
                    that is not as the lone surrogate \udcXX (XX the byte, U+DC80 to
                    U+DCFF), as Python's "surrogateescape" reads it: after json.loads,
                    path.encode("utf-8", "surrogateescape") gives back the bytes
  --csv             print CSV, one line per file after a line naming the columns:
                    group,path,size,modified,created
                    the columns of the window's "Save List As..." without its marks: the
                    group's number, the path as its bytes (quoted when it holds a comma,
                    a quote or a line break), the size in bytes, and the times as ISO 8601
                    local time with the time zone's offset; lines end in CR LF
  -h, --help        print this text and exit

Without --json or --csv, each file of a group is printed as its full path on a line of its
own, with an empty line between groups. The path is shown as the window shows it, safe for a
terminal: valid UTF-8 as it is; each byte that is not, each byte of a control character or a
line separator, and each backslash as \xHH (a real backslash reads \x5C), so no two paths
look alike. Use --json or --csv for the exact bytes. Folders are not followed through links or
into other file systems; files without a dot in their name join groups but never start one;
empty files are never reported. Folders and files that could not be read are in no group; how
many is said in one line on standard error once the groups are printed.

Ctrl-C stops the scan as the window's Stop button does: the groups decided until then are
printed. A second Ctrl-C ends the program at once. While the scan runs on a terminal, the
duplicate groups and files found so far and the elapsed time are shown on standard error.

Exit status: 0 after a scan (one stopped by Ctrl-C too), 2 for a wrong argument or a folder
that does not exist, 130 when a second Ctrl-C ended the program.
)";
}

ParseResult ParseArguments(std::span<const std::string> args)
{
    CliOptions o;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            o.folders.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // "--name=value" and "--name value" are the same.
        std::optional<std::string> inlineValue;
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg.resize(eq);
        }
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 < args.size())
                return args[++i];
            return std::nullopt;
        };
        auto noValue = [&]() { return !inlineValue.has_value(); };

        if (arg == "-h" || arg == "--help") {
            o.help = true;
        } else if (arg == "--json" && noValue()) {
            o.format = OutputFormat::Json;
        } else if (arg == "--csv" && noValue()) {
            o.format = OutputFormat::Csv;
        } else if (arg == "--same-date" && noValue()) {
            o.criteria.sameDate = true;
        } else if (arg == "--ascending" && noValue()) {
            o.order.SortDescending = false;
        } else if (arg == "--descending" && noValue()) {
            o.order.SortDescending = true;
        } else if (arg == "--sort") {
            const auto v = value();
            if (!v)
                return Fail("--sort needs a key: path, size, modified or created");
            const auto key = SortKeyNamed(*v);
            if (!key)
                return Fail("unknown sort key '" + *v + "': use path, size, modified or created");
            o.order.SortColumn = static_cast<std::uint8_t>(*key);
        } else if (arg == "--category") {
            const auto v = value();
            if (!v)
                return Fail("--category needs a name: all, documents, pictures, music or video");
            const auto c = CategoryNamed(*v);
            if (!c)
                return Fail("unknown category '" + *v + "': use all, documents, pictures, music or video");
            o.criteria.category = *c;
        } else if (arg == "--min-kb") {
            const auto v = value();
            if (!v)
                return Fail("--min-kb needs a whole number of kilobytes");
            const auto n = WholeNumber(*v);
            if (!n || *n < 0)
                return Fail("--min-kb needs a whole number of kilobytes, not '" + *v + "'");
            o.criteria.leaveOutSmall = true;
            o.criteria.smallerThanKB = *n;
        } else {
            return Fail("unknown option '" + args[i] + "' (see --help)");
        }
    }
    if (!o.help && o.folders.empty())
        return Fail("no folder given (see --help)");
    return ParseResult{std::move(o), {}};
}

}  // namespace twinsift::cli
