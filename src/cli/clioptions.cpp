/*
 * Turns the program's arguments into a CliOptions or an error message, and holds the help text,
 * the version text and two helpers that work on names. ParseArguments goes through the arguments
 * once from left to right, writes each option into one CliOptions as it meets it, and returns at
 * the first argument it cannot take. Checks on how options combine wait until after that loop,
 * because options and folders may come in any order. The functions share no state: each result
 * depends on what is passed in, and SplitNames and AbsolutePath work on text alone, without asking
 * the file system.
 */
#include "clioptions.h"

#include <algorithm>
#include <charconv>

namespace twinsift::cli {
namespace {

// Matches the exact lower-case name, so "Music" is not found. An empty result leaves the wording
// of the error to the caller. The names are also spelled out in UsageText and in the two
// --category messages of ParseArguments, which have to change along with this list.
std::optional<Category> CategoryNamed(const std::string& name)
{
    if (name == "all") return Category::All;
    if (name == "documents") return Category::Documents;
    if (name == "pictures") return Category::Pictures;
    if (name == "music") return Category::Music;
    if (name == "video") return Category::Video;
    return std::nullopt;
}

// Same contract as CategoryNamed: an exact match or nothing. The word a user types need not
// resemble the enumerator, as "path" stands for WholePath.
std::optional<SortKey> SortKeyNamed(const std::string& name)
{
    if (name == "path") return SortKey::WholePath;
    if (name == "size") return SortKey::Size;
    if (name == "modified") return SortKey::Modified;
    if (name == "created") return SortKey::Created;
    return std::nullopt;
}

// Accepts text that is a decimal number from its first byte to its last. "12" gives 12, while
// "12k", " 12" and "+12" give nothing, since from_chars skips no blanks and takes no plus sign. A
// minus sign is accepted, so a caller that wants no negative numbers must test for them.
std::optional<std::int64_t> WholeNumber(const std::string& text)
{
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The error code covers text without digits and numbers beyond 64 bits; the pointer test
    // covers digits followed by something else, where from_chars itself reports success.
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// A failure is recognised by its empty options, so the message travels with std::nullopt and never
// beside half-filled options.
ParseResult Fail(std::string message)
{
    return ParseResult{std::nullopt, std::move(message)};
}

}  // namespace

std::string UsageText()
{
    return R"(Usage: twinsift-cli [options] FOLDER|FILE...
       twinsift-cli [options] --from-stdin     (or - as the only FOLDER)

Finds files of identical content in the folders, walked in the order given, and prints the
groups of two or more equal files: the groups in the order their first files were found, the
files of a group in the order --sort asks for (newest first unless told otherwise).

A file named as an argument takes part as if a walked folder had held it, under the same rules.
A link named as an argument is followed, as the user chose it; a file reached through one is
shown by the path of the file it leads to, as no file is read through a link. Inside the folders,
links and other file systems are not followed. Files without a dot in their name join groups
(found before them) but never start one; empty files are never reported; a file met again (by
another name, or named and inside a folder named too) counts once.

Options:
  --category NAME   only files of one category start or join a group:
                    all (the default), documents, pictures, music, video
  --same-date       the files of a group share the last-write time of its first file
                    (to the millisecond)
  --min-kb N        leave out files smaller than N kilobytes (N x 1024 bytes)
  --sort KEY        order the files inside each group by path (the whole path, byte by
                    byte), size, modified (the default) or created; groups themselves never
                    move. Files with equal keys keep the order the window's list gives them
  --ascending       smallest key first
  --descending      greatest key first (the default)
  --json            print one JSON document:
                    {"groups": [{"group", "count", "files": [{"path", "size", "modified",
                    "created"}, ...]}, ...], "summary"}
                    with groups numbered from 1, times as ISO 8601 local time with
                    milliseconds and the time zone's offset (as --csv), and a summary line:
                    "1 duplicate group, 2 files, 4.0 KB in extra copies" (the room the
                    files take beyond one of each group; 1 KB = 1024 bytes).
                    Paths keep every byte: valid UTF-8 is written as it is, each byte
                    that is not as the lone surrogate \udcXX (XX the byte, U+DC80 to
                    U+DCFF), as Python's "surrogateescape" reads it: after json.loads,
                    path.encode("utf-8", "surrogateescape") gives back the bytes
  --csv             print CSV, one line per file after a line naming the columns:
                    group,path,size,modified,created
                    the columns of the window's "Save List As..." without its marks: the
                    group's number, the path as its bytes (quoted when it holds a comma,
                    a quote or a line break), the size in bytes, and the times as ISO 8601
                    local time with the time zone's offset (in UTC, +00:00, where the
                    offset is not a whole number of minutes: local mean time before the
                    zone took a standard time); lines end in CR LF. A relative FOLDER or
                    FILE is made absolute first (the current folder put before it, links
                    left as they are), so every path starts with "/" and no cell can be
                    read as a spreadsheet formula
  -0, --print0      print each path as its bytes followed by a zero byte, and one more zero
                    byte after each group, for xargs -0 and the like; and read the names
                    from standard input each ended by a zero byte. With --json or --csv
                    only the latter, so it is refused there without --from-stdin
  --from-stdin      read the folders and files from standard input, one per line (or each
                    ended by a zero byte with -0), instead of the arguments; empty names are
                    passed over. "-" as the only FOLDER means the same: a folder named "-"
                    is "./-"
  --no-cache        read every file this scan needs, and leave the digest cache as it is
  --clear-cache     empty the digest cache (before the scan, when FOLDERs are given too)
  --version         print the program's name and version and exit
  -h, --help        print this text and exit

Without --json, --csv or -0, each file of a group is printed as its path on a line of its own,
with an empty line between groups. Paths start as the arguments were given. The path is shown
as the window shows it, safe for a terminal: valid UTF-8 as it is; each byte that is not, each
byte of a control character, a line separator or an invisible formatting character (the
bidirectional controls U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069; U+200B,
U+2060 to U+2064, U+FEFF), and each backslash as \xHH (a real backslash reads \x5C), so no two
paths look alike. Use -0, --json or --csv for the exact bytes.

A folder or file that cannot be read (no permission, or gone since it was listed) is in no
group: a line on standard error says so as it is met ("twinsift-cli: cannot read folder X:
Permission denied"), the scan goes on, and once the groups are printed one more line says how
many could not be read.

The digest cache: what a scan learns of the files it reads (digests of their first and last
4 KiB and of their whole content, and which files were compared equal byte for byte, with the
identity of each file: its file system, inode, size, last-write and change times) is kept in
$XDG_CACHE_HOME/twinsift/digests.sqlite (~/.cache/twinsift/ by default), never any content. A
later scan takes it for a file only while that file is exactly as it was then, so the groups
are the same with or without it; an unchanged tree is scanned again at about the speed of its
walk. Files on file systems whose change times or identities cannot be trusted (FAT, NTFS,
network and overlay file systems) are always read. A cache that cannot be used (damaged, held
by another scan, on a full disk, written by a newer version) is set aside with one line on
standard error, and the scan goes on without it.

Ctrl-C stops the scan as the window's Stop button does: the groups decided until then are
printed. A second Ctrl-C ends the program at once. While the scan runs on a terminal, the
duplicate groups and files found so far and the elapsed time are shown on standard error.

Exit status:
  0    the scan ended (or was stopped by Ctrl-C) and everything was read and printed
  1    the output could not be written (a full disk, say), or --clear-cache could not empty
       the digest cache: standard error says why
  2    a wrong argument, or a FOLDER or FILE that does not exist or is neither: nothing
       was scanned
  3    the scan ended, but some folders or files could not be read
  130  a second Ctrl-C ended the program
)";
}

std::string VersionText()
{
    // The two pieces are joined at compile time, so the macro has to expand to a string literal.
    return "twinsift-cli " TWINSIFT_CLI_VERSION;
}

// Cuts one name off the front of the view per round until nothing is left. With line ends, "a", an
// empty line and "b" without a final line break give the two names "a" and "b".
std::vector<std::string> SplitNames(std::string_view input, bool zeroEnded)
{
    const char end = zeroEnded ? '\0' : '\n';
    // The names are copies, so they stay valid after the input buffer is gone.
    std::vector<std::string> names;
    while (!input.empty()) {
        const std::size_t at = input.find(end);
        // When no end is found, `at` is npos and substr takes all that remains, which is how a
        // last name without its end is still picked up.
        const std::string_view name = input.substr(0, at);
        if (!name.empty())
            names.emplace_back(name);
        // The npos case needs its own branch: npos + 1 wraps round to 0, nothing would be removed,
        // and the loop would never finish.
        input.remove_prefix(at == std::string_view::npos ? input.size() : at + 1);
    }
    return names;
}

// With "/home/u" as the current folder, "./a/b" becomes "/home/u/a/b", "." becomes "/home/u/" and
// "../x" becomes "/home/u/../x", as ".." is kept. A relative currentFolder would give a relative
// result, so callers must pass an absolute one.
std::string AbsolutePath(std::string_view path, std::string_view currentFolder)
{
    if (path.starts_with('/'))
        return std::string(path);
    // Repeats because the prefix can be stacked, as in "././a". Names such as ".hidden" and ".."
    // do not match and stay whole.
    while (path == "." || path.starts_with("./")) {
        // A bare "." has one byte, and removing two from it would be undefined behaviour.
        path.remove_prefix(std::min<std::size_t>(path.size(), 2));
        // Takes off the extra slashes of ".//a", which would otherwise end up as "/home/u//a".
        // What is left may start with "./" again, so the outer loop tests once more.
        while (path.starts_with('/'))
            path.remove_prefix(1);
    }
    std::string absolute(currentFolder);
    // The root folder already ends in a slash: "/" and "a" must give "/a", not "//a".
    if (!absolute.ends_with('/'))
        absolute += '/';
    return absolute.append(path);
}

// Where options contradict each other the later one wins, as each simply overwrites its field:
// "--json --csv" gives CSV. Folders are collected in the order they are given, wherever they stand
// among the options.
ParseResult ParseArguments(std::span<const std::string> args)
{
    CliOptions o;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A copy, because the part from "=" on may be cut off below while args[i] keeps the
        // argument as typed for the error message.
        std::string arg = args[i];
        // A lone "-" is collected like a folder here and gets its meaning after the loop. An empty
        // argument is kept as a folder too, unlike the empty names SplitNames drops.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            o.folders.push_back(arg);
            continue;
        }
        // From here on every argument is a folder or file, which is how a name like "--json" can
        // be given.
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // "--name=value" and "--name value" are the same.
        std::optional<std::string> inlineValue;
        // Cuts at the first "=", so "--sort=size" becomes "--sort" with the value "size".
        // "--sort=" has an empty value, not a missing one, and is refused as an unknown key. Short
        // options are not split, so "-0=x" stays whole and ends up as unknown.
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg.resize(eq);
        }
        // Gives the option's value, preferring the inline one. Otherwise it moves the loop's own
        // index on, so the next argument is not read again as a folder; hence call it at most once
        // per option. The next argument is taken even when it starts with a dash: "--sort --json"
        // fails on the key "--json".
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 < args.size())
                return args[++i];
            return std::nullopt;
        };
        // Guards the plain switches: "--json=1" matches no branch because of it and falls through
        // to the unknown option error.
        auto noValue = [&]() { return !inlineValue.has_value(); };

        if (arg == "-h" || arg == "--help") {
            o.help = true;
        } else if (arg == "--version" && noValue()) {
            o.version = true;
        } else if ((arg == "-0" || arg == "--print0") && noValue()) {
            o.print0 = true;
        } else if (arg == "--no-cache" && noValue()) {
            o.useCache = false;
        } else if (arg == "--clear-cache" && noValue()) {
            o.clearCache = true;
        } else if (arg == "--from-stdin" && noValue()) {
            o.fromStdin = true;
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
            // The key's enum value is stored as the sort column number, so it has to fit into
            // eight bits. The direction is a separate field, which lets --ascending stand before
            // or after --sort.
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
            // WholeNumber lets "-5" through, so negative numbers are refused here; 0 is accepted.
            if (!n || *n < 0)
                return Fail("--min-kb needs a whole number of kilobytes, not '" + *v + "'");
            // The limit takes two fields, a switch and a number in kilobytes as typed, and both
            // must be set together.
            o.criteria.leaveOutSmall = true;
            o.criteria.smallerThanKB = *n;
        } else {
            // Uses args[i] rather than arg, so the message shows the argument with its "=value".
            // The index still points at it, since no branch that reads a value has run.
            return Fail("unknown option '" + args[i] + "' (see --help)");
        }
    }
    // Returns before the checks below, so --help needs no folder. A wrong argument anywhere in the
    // list still fails first, as the loop has then already returned.
    if (o.help || o.version)
        return ParseResult{std::move(o), {}};
    // Only a single "-" stands for standard input; beside other folders it remains a name. This
    // has to come before the checks below, which read both fields it changes: "--from-stdin -"
    // passes because the list is emptied here.
    if (o.folders == std::vector<std::string>{"-"}) {
        o.folders.clear();
        o.fromStdin = true;
    }
    if (o.fromStdin && !o.folders.empty())
        return Fail("folders are named either as arguments or on standard input, not both");
    // --clear-cache is a task of its own, so it may come without folders.
    if (!o.fromStdin && o.folders.empty() && !o.clearCache)
        return Fail("no folder given (see --help)");
    // With standard input as the source, -0 still decides how the names are separated, so "-0
    // --json -" is accepted while "-0 --json FOLDER" is not.
    if (o.print0 && o.format != OutputFormat::Text && !o.fromStdin)
        return Fail("-0 changes the text output only: --json and --csv keep their own form");
    return ParseResult{std::move(o), {}};
}

}  // namespace twinsift::cli
