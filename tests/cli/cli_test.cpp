#include "clioptions.h"
#include "clioutput.h"
#include "csvreader.h"
#include "pathtext.h"
#include "scopedtimezone.h"
#include "tempdir.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <utime.h>

namespace twinsift::cli {
namespace {

ParseResult Parse(std::vector<std::string> args)
{
    return ParseArguments(args);
}

TEST(CliOptions, CriteriaFromOptionsAndFoldersInOrder)
{
    const auto r = Parse({"--category", "music", "--same-date", "--min-kb=12", "b", "--json", "a", "--", "--odd"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->criteria.category, Category::Music);
    EXPECT_TRUE(r.options->criteria.sameDate);
    EXPECT_EQ(r.options->criteria.ThresholdBytes(), 12u * 1024);
    EXPECT_EQ(r.options->format, OutputFormat::Json);
    EXPECT_EQ(r.options->folders, (std::vector<std::string>{"b", "a", "--odd"}));

    const auto defaults = Parse({"x"});
    ASSERT_TRUE(defaults.options);
    EXPECT_EQ(defaults.options->criteria.category, Category::All);
    EXPECT_EQ(defaults.options->criteria.ThresholdBytes(), 0u);
    EXPECT_TRUE(Parse({"--help"}).options->help);
    EXPECT_EQ(Parse({"--csv", "x"}).options->format, OutputFormat::Csv);
}

TEST(CliOptions, WrongArgumentsAreRefusedWithAReason)
{
    const std::vector<std::vector<std::string>> bad = {
        {}, {"--json"}, {"--category", "films", "x"}, {"--category"}, {"--min-kb", "ten", "x"},
        {"--min-kb", "-1", "x"}, {"--min-kb", "99999999999999999999", "x"}, {"--min-kb"}, {"--frobnicate", "x"},
        {"--json=yes", "x"}, {"--csv=yes", "x"}, {"-q", "x"}};
    for (const auto& args : bad) {
        const auto r = Parse(args);
        EXPECT_FALSE(r.options) << (args.empty() ? "(none)" : args[0]);
        EXPECT_FALSE(r.error.empty());
    }
}

TEST(CliOptions, NamesFromStandardInputAndPathsMadeAbsolute)
{
    EXPECT_EQ(SplitNames("a\nb c\n\n/d\n", false), (std::vector<std::string>{"a", "b c", "/d"}));
    EXPECT_EQ(SplitNames("last without end", false), (std::vector<std::string>{"last without end"}));
    EXPECT_EQ(SplitNames(std::string("two\nlines\0\0x\0", 12), true), (std::vector<std::string>{"two\nlines", "x"}));
    const struct {
        const char* path;
        const char* absolute;
    } cases[] = {{"/etc", "/etc"},      {"a/b", "/home/ann/a/b"},  {"./a", "/home/ann/a"}, {".//./a", "/home/ann/a"},
                 {".", "/home/ann/"}, {"../x", "/home/ann/../x"}, {"=SUM(1)", "/home/ann/=SUM(1)"}};
    for (const auto& c : cases)
        EXPECT_EQ(AbsolutePath(c.path, "/home/ann"), c.absolute) << c.path;
    EXPECT_EQ(AbsolutePath("a", "/"), "/a");

    const auto dash = Parse({"-0", "-"});
    ASSERT_TRUE(dash.options) << dash.error;
    EXPECT_TRUE(dash.options->fromStdin);
    EXPECT_TRUE(dash.options->folders.empty());
    EXPECT_TRUE(Parse({"--json", "-0", "--from-stdin"}).options);  // -0 then says how the input is split
}

TEST(CliOutput, SummaryCountsGroupsFilesAndTheRoomOfTheCopies)
{
    const struct {
        std::int64_t groups, files;
        std::uint64_t bytes;
        const char* line;
    } cases[] = {
        {0, 0, 0, "0 duplicate groups, 0 files, 0 bytes in extra copies"},
        {1, 2, 1, "1 duplicate group, 2 files, 1 byte in extra copies"},
        {1, 3, 1023, "1 duplicate group, 3 files, 1023 bytes in extra copies"},
        {2, 4, 4096, "2 duplicate groups, 4 files, 4.0 KB in extra copies"},
        {2, 4, 1536, "2 duplicate groups, 4 files, 1.5 KB in extra copies"},
        {2, 4, 1024 * 1024 - 1, "2 duplicate groups, 4 files, 1.0 MB in extra copies"},
        {2, 4, 5ull << 40, "2 duplicate groups, 4 files, 5.0 TB in extra copies"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CliSummaryLine(c.groups, c.files, c.bytes), c.line);
}

TEST(CliOutput, JsonStringsEscapeAndKeepBytesThatAreNotUtf8)
{
    EXPECT_EQ(JsonString("a\"b\\c\n"), "\"a\\\"b\\\\c\\u000a\"");
    EXPECT_EQ(JsonString("caf\xC3\xA9"), "\"caf\xC3\xA9\"");
    EXPECT_EQ(JsonString("bad\xFF.\xC3"), "\"bad\\udcff.\\udcc3\"");
}

struct CliRun {
    int status = -1;
    std::string out;
    std::string errors;  // standard error
};

// `launcher` goes before the program on the command line.
CliRun RunCli(const std::string& args, const std::string& launcher = {})
{
    CliRun r;
    const testing::TempDir scratch;
    const std::string errors = scratch.Path("errors");
    // A digest cache of the test's own, unless the launcher names one: the user's is never touched.
    static const testing::TempDir cacheHome;
    const std::string cache = launcher.find("XDG_CACHE_HOME=") == std::string::npos
                                  ? "env XDG_CACHE_HOME=" + cacheHome.Path() + " "
                                  : std::string();
    const std::string command = launcher + cache + std::string(TWINSIFT_CLI_PATH) + " " + args + " 2>" + errors;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return r;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        r.out.append(buffer, n);
    const int raw = ::pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.errors = testing::ReadFile(errors);
    return r;
}

void SetTime(const std::string& path, std::int64_t seconds)
{
    struct utimbuf t {static_cast<time_t>(seconds), static_cast<time_t>(seconds)};
    ASSERT_EQ(::utime(path.c_str(), &t), 0);
}

TEST(CliProgram, PrintsTheGroupsOfTheFoldersInTheGivenOrder)
{
    testing::TempDir dir;
    SetTime(dir.Write("one/a.dat", "same"), 1'700'000'000);
    SetTime(dir.Write("two/b.dat", "same"), 1'700'000'000);
    // Equal times: the default newest-first order then leaves the files in the order found.
    SetTime(dir.Write("three/c.doc", "other text"), 1'700'000'000);
    SetTime(dir.Write("four/d.doc", "other text"), 1'700'000'000);
    dir.Write("one/empty.txt", "");
    dir.Write("two/empty.txt", "");

    // One file of a group per folder: the order then comes from the order of the folders alone.
    const std::string one = dir.Path("one"), two = dir.Path("two"), three = dir.Path("three"), four = dir.Path("four");
    const CliRun text = RunCli(two + " " + one + " " + four + " " + three);
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out, two + "/b.dat\n" + one + "/a.dat\n\n" + four + "/d.doc\n" + three + "/c.doc\n");

    const CliRun docs = RunCli("--category documents " + three + " " + one + " " + two + " " + four);
    EXPECT_EQ(docs.out, three + "/c.doc\n" + four + "/d.doc\n");

    const CliRun json = RunCli("--json --category pictures " + one);
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out, "{\"groups\": [], \"summary\": \"0 duplicate groups, 0 files, 0 bytes in extra copies\"}\n");

    const CliRun full = RunCli("--json --min-kb 0 " + four + " " + three + " --category documents");
    const auto first = full.out.find("{\"path\": \"" + four + "/d.doc\", \"size\": 10, \"modified\": \"");
    EXPECT_NE(first, std::string::npos) << full.out;
    EXPECT_LT(first, full.out.find("{\"path\": \"" + three + "/c.doc\""));

    const CliRun dated = RunCli("--json --category all " + one + " " + two);
    EXPECT_NE(dated.out.find("\"size\": 4, \"modified\": \"2023-11-14T22:13:20.000+00:00\""), std::string::npos) << dated.out;
}

TEST(CliProgram, OrdersTheFilesInsideEachGroup)
{
    testing::TempDir dir;
    SetTime(dir.Write("b/x.dat", "same"), 1'700'000'200);
    SetTime(dir.Write("a/x.dat", "same"), 1'700'000'100);
    SetTime(dir.Write("C/x.dat", "same"), 1'700'000'300);
    const std::string b = dir.Path("b") + "/x.dat", a = dir.Path("a") + "/x.dat", c = dir.Path("C") + "/x.dat";
    const std::string folders = dir.Path("b") + " " + dir.Path("a") + " " + dir.Path("C");
    const struct {
        const char* options;
        std::string expected;
    } cases[] = {
        {"", c + "\n" + b + "\n" + a + "\n"},  // newest first by default
        {"--ascending", a + "\n" + b + "\n" + c + "\n"},
        {"--sort path --ascending", c + "\n" + a + "\n" + b + "\n"},  // upper case first
        {"--sort=path --descending", b + "\n" + a + "\n" + c + "\n"},
        {"--sort size --ascending", b + "\n" + a + "\n" + c + "\n"},  // equal keys never move
    };
    for (const auto& c2 : cases) {
        SCOPED_TRACE(c2.options);
        const CliRun run = RunCli(std::string(c2.options) + " " + folders);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c2.expected);
    }
    const CliRun json = RunCli("--json " + folders);
    EXPECT_NE(json.out.find("{\"group\": 1, \"count\": 3, \"files\": [\n    {\"path\": \"" + c + "\""),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"summary\": \"1 duplicate group, 3 files, 8 bytes in extra copies\"}"), std::string::npos);
    EXPECT_EQ(RunCli("--sort name " + folders).status, 2);

    // By the whole path, not the folder alone, which the two files of one folder share.
    SetTime(dir.Write("f/z.dat", "other"), 1'700'000'000);
    SetTime(dir.Write("f/a.dat", "other"), 1'700'000'000);
    const std::string z = dir.Path("f/z.dat"), a2 = dir.Path("f/a.dat");
    EXPECT_EQ(RunCli("--sort path --ascending " + dir.Path("f")).out, a2 + "\n" + z + "\n");
    EXPECT_EQ(RunCli("--sort path " + dir.Path("f")).out, z + "\n" + a2 + "\n");
}

// What could not be read is said in one line on standard error, once the groups are out; a scan that
// read everything says nothing there.
TEST(CliProgram, SaysOnStandardErrorWhatCouldNotBeRead)
{
    testing::TempDir dir;
    const std::string a = dir.Write("a.dat", "same"), b = dir.Write("b.dat", "same");
    dir.Write("closed/c.dat", "same");
    dir.Write("locked.dat", "same");  // of the others' size: it must be read
    EXPECT_EQ(RunCli(dir.Path()).errors, "");

    dir.Chmod("closed", 0);
    dir.Chmod("locked.dat", 0);
    // Root reads past permissions: it gives up the capabilities that let it, as a user has none.
    std::string launcher;
    if (::geteuid() == 0) {
        if (std::system("setpriv --version >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "root reads every file, and setpriv is not here to make it give that up";
        launcher = "setpriv --bounding-set=-dac_override,-dac_read_search ";
    }
    const CliRun run = RunCli(dir.Path(), launcher);
    EXPECT_EQ(run.status, 3);
    EXPECT_TRUE(run.out == a + "\n" + b + "\n" || run.out == b + "\n" + a + "\n") << run.out;
    // One line for each, in the order met, which the listing decides; the count comes last.
    const std::string folderLine = "twinsift-cli: cannot read folder " + dir.Path("closed") + ": Permission denied\n";
    const std::string fileLine = "twinsift-cli: cannot read file " + dir.Path("locked.dat") + ": Permission denied\n";
    const std::string count = "twinsift-cli: 1 folder and 1 file could not be read\n";
    EXPECT_TRUE(run.errors == folderLine + fileLine + count || run.errors == fileLine + folderLine + count) << run.errors;

    // A folder that cannot be read, named on its own, is no mistake in the arguments.
    const CliRun alone = RunCli(dir.Path("closed/"), launcher);
    EXPECT_EQ(alone.status, 3);
    EXPECT_EQ(alone.errors, folderLine + "twinsift-cli: 1 folder could not be read\n");
}

TEST(CliProgram, ExitsWithTwoAndDoesNothingOnWrongArguments)
{
    testing::TempDir dir;
    dir.Write("a.txt", "same");
    dir.Write("b.txt", "same");
    ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
    const std::string d = dir.Path();
    const struct {
        std::string args;
        std::string errors;  // the first line; the whole of it where it ends in a line break
    } cases[] = {
        {d + " " + d + "/missing", "twinsift-cli: no such file or folder: " + d + "/missing\n"},
        {d + "/a.txt/", "twinsift-cli: no such file or folder: " + d + "/a.txt/\n"},
        {d + "/fifo", "twinsift-cli: not a file or folder: " + d + "/fifo\n"},
        {"--category nothing " + d, "twinsift-cli: unknown category"},
        {"", "twinsift-cli: no folder given"},
        {"--json -0 " + d, "twinsift-cli: -0 changes the text output only"},
        {"-0 --csv " + d, "twinsift-cli: -0 changes the text output only"},
        {"--from-stdin " + d + " </dev/null", "twinsift-cli: folders are named either"},
        {"- </dev/null", "twinsift-cli: no folder given on standard input\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.errors.substr(0, c.errors.size()), c.errors);
        if (c.errors.ends_with('\n')) {
            EXPECT_EQ(run.errors, c.errors);
        }
    }
    const CliRun help = RunCli("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: twinsift-cli"), std::string::npos);
    const CliRun version = RunCli("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "twinsift-cli " TWINSIFT_PROJECT_VERSION "\n");
}

// Output that cannot be written is said, and the status tells it.
TEST(CliProgram, SaysWhenTheOutputCannotBeWritten)
{
    testing::TempDir dir;
    dir.Write("a.txt", "same");
    dir.Write("b.txt", "same");
    for (const char* form : {"", "--json ", "--csv ", "-0 ", "--version ", "--help "}) {
        SCOPED_TRACE(form);
        const CliRun run = RunCli(form + dir.Path() + " >/dev/full");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, "twinsift-cli: the output could not be written: No space left on device\n");
    }
}

// A file named as an argument takes part as if a folder walked had held it; links named are
// followed, and a file reached through one is shown by the path of the file itself.
TEST(CliProgram, TakesFilesNamedAsArguments)
{
    testing::TempDir dir;
    dir.Write("one/a.dat", "same");
    dir.Write("two/b.dat", "same");
    dir.Write("four/c", "same");  // no dot: joins a group found before it, never starts one
    dir.Write("two/empty.dat", "");
    dir.Write("three/empty.dat", "");
    ASSERT_EQ(::symlink(dir.Path("one/a.dat").c_str(), dir.Path("link.dat").c_str()), 0);
    ASSERT_EQ(::symlink(dir.Path("two").c_str(), dir.Path("folderlink").c_str()), 0);
    const std::string a = dir.Path("one/a.dat"), b = dir.Path("two/b.dat"), c = dir.Path("four/c");
    const struct {
        std::string args;
        std::string out;  // by path
    } cases[] = {
        {a + " " + b, a + "\n" + b + "\n"},
        {b + " " + dir.Path("one"), a + "\n" + b + "\n"},
        {a + " " + a, ""},                                  // one file, named twice
        {dir.Path("two") + " " + b + " " + a, a + "\n" + b + "\n"},  // b met in its folder first
        {a + " " + dir.Path("one"), ""},                    // and met in its folder after
        {c + " " + b, ""},
        {b + " " + c, c + "\n" + b + "\n"},
        {dir.Path("two/empty.dat") + " " + dir.Path("three/empty.dat"), ""},
        {dir.Path("link.dat") + " " + b, a + "\n" + b + "\n"},
        {dir.Path("link.dat") + " " + a, ""},               // the same file
        {dir.Path("folderlink") + " " + a, dir.Path("folderlink/b.dat") + "\n" + a + "\n"},
        {"--category pictures " + a + " " + b, ""},
        {"--min-kb 1 " + a + " " + b, ""},
    };
    for (const auto& cs : cases) {
        SCOPED_TRACE(cs.args);
        const CliRun run = RunCli("--sort path --ascending " + cs.args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, cs.out);
        EXPECT_EQ(run.errors, "");
    }
    // A relative name stays as given.
    const CliRun relative = RunCli("--sort path --ascending one/a.dat two/b.dat", "cd " + dir.Path() + " && ");
    EXPECT_EQ(relative.out, "one/a.dat\ntwo/b.dat\n");
}

// Names with a comma, a quote, a line break and a byte that is not UTF-8 come back exactly.
TEST(CliProgram, CsvKeepsEveryNameWhole)
{
    testing::TempDir dir;
    const std::string names[] = {"a,b.dat", "say \"hi\".dat", "two\nlines.dat", "caf\xE9.dat"};
    std::int64_t time = 1'700'000'000;
    for (const std::string& name : names)
        SetTime(dir.Write(name, "same bytes"), time -= 100);  // found order aside, newest first
    const CliRun run = RunCli("--csv " + dir.Path());
    EXPECT_EQ(run.status, 0);
    const auto records = testing::ReadCsv(run.out);
    ASSERT_EQ(records.size(), 5u) << run.out;
    EXPECT_EQ(records[0], (testing::CsvRecord{"group", "path", "size", "modified", "created"}));
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(records[i + 1].size(), 5u);
        EXPECT_EQ(records[i + 1][0], "1");
        EXPECT_EQ(records[i + 1][1], dir.Path(names[i]));
        EXPECT_EQ(records[i + 1][2], "10");
    }
    EXPECT_EQ(records[1][3], "2023-11-14T22:11:40.000+00:00");
}

// With -0 every path comes back exactly as its bytes: a line break, a byte that is not UTF-8 and
// a bidirectional control in a name included.
TEST(CliProgram, ZeroEndedOutputGivesBackTheBytesOfEveryPath)
{
    testing::TempDir dir;
    const std::string names[] = {"two\nlines.dat", "caf\xE9.dat", "bidi\xE2\x80\xAEtxt.exe", "plain.dat"};
    std::set<std::string> first;
    for (const std::string& name : names)
        first.insert(dir.Write(name, "same bytes"));
    const std::set<std::string> second = {dir.Write("x/one.txt", "other"), dir.Write("x/two.txt", "other")};

    for (const char* option : {"-0", "--print0"}) {
        const CliRun run = RunCli(std::string(option) + " " + dir.Path());
        EXPECT_EQ(run.status, 0);
        ASSERT_TRUE(run.out.ends_with(std::string(2, '\0'))) << run.out;
        std::vector<std::set<std::string>> groups(1);
        for (std::size_t start = 0, end; (end = run.out.find('\0', start)) != std::string::npos; start = end + 1) {
            if (end == start)
                groups.emplace_back();  // the zero byte that ends a group
            else
                groups.back().insert(run.out.substr(start, end - start));
        }
        groups.pop_back();
        EXPECT_EQ(groups.size(), 2u);
        EXPECT_TRUE(std::find(groups.begin(), groups.end(), first) != groups.end());
        EXPECT_TRUE(std::find(groups.begin(), groups.end(), second) != groups.end());
    }
}

// Folder names from standard input, one a line or each ended by a zero byte, walked in the order
// read; a folder name holding a line break comes through with -0.
TEST(CliProgram, ReadsTheFoldersFromStandardInput)
{
    testing::TempDir dir;
    const std::string one = dir.Path("one"), two = dir.Path("two\nlines");
    dir.Write("one/a.dat", "same");
    dir.Write("two\nlines/b.dat", "same");
    dir.Write("three/c.dat", "same");
    dir.Write("lines", one + "\n" + dir.Path("three") + "\n");
    dir.Write("zeros", two + '\0' + one + '\0');
    const std::string input = " <" + dir.Path("lines");
    const std::string zeros = " <" + dir.Path("zeros");
    const struct {
        std::string args;
        std::string out;
    } cases[] = {
        {"--from-stdin" + input, one + "/a.dat\n" + dir.Path("three") + "/c.dat\n"},
        {"-" + input, one + "/a.dat\n" + dir.Path("three") + "/c.dat\n"},
        {"-0 -" + zeros, two + "/b.dat" + '\0' + one + "/a.dat" + '\0' + '\0'},
        {"-0 --from-stdin --json" + zeros, "{\"path\": \"" + dir.Path("two\\u000alines") + "/b.dat\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun run = RunCli("--sort size " + c.args);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(c.args.find("--json") != std::string::npos ? run.out.find(c.out) != std::string::npos
                                                               : run.out == c.out)
            << run.out;
    }
}

// The two readings of 02:30 when the clocks go back are two instants, and the offsets say which.
TEST(CliProgram, JsonTimesCarryTheirOffset)
{
    testing::TempDir dir;
    SetTime(dir.Write("first.dat", "same"), testing::kBerlinFirst0230);
    SetTime(dir.Write("second.dat", "same"), testing::kBerlinSecond0230);
    const CliRun run = RunCli("--json " + dir.Path(), "TZ=Europe/Berlin ");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("/first.dat\", \"size\": 4, \"modified\": \"2024-10-27T02:30:00.000+02:00\""),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("/second.dat\", \"size\": 4, \"modified\": \"2024-10-27T02:30:00.000+01:00\""),
              std::string::npos)
        << run.out;
}

// A relative folder is made absolute for the CSV, so no cell starts as a formula would; the text
// and JSON outputs keep the name as given.
TEST(CliProgram, NoCsvCellStartsAsAFormula)
{
    testing::TempDir dir;
    const std::string names[] = {"=HYPERLINK(\"https:x.test\",\"Click\")&LEFT(\"", "@SUM(1)", "-2+3", "+1"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        dir.Write(name + "/a.dat", "same");
        dir.Write(name + "/b.dat", "same");
        const std::string inDir = "cd " + dir.Path() + " && ";
        const std::string quoted = "'./" + name + "'";
        const CliRun csv = RunCli("--csv " + quoted, inDir);
        EXPECT_EQ(csv.status, 0);
        const auto records = testing::ReadCsv(csv.out);
        ASSERT_EQ(records.size(), 3u) << csv.out;
        for (std::size_t i = 1; i < 3; ++i) {
            ASSERT_EQ(records[i].size(), 5u);
            EXPECT_TRUE(records[i][1] == dir.Path(name + "/a.dat") || records[i][1] == dir.Path(name + "/b.dat"))
                << records[i][1];
        }
        const CliRun text = RunCli("--sort path --ascending " + quoted, inDir);
        EXPECT_EQ(text.out, "./" + name + "/a.dat\n./" + name + "/b.dat\n");
        const CliRun json = RunCli("--json " + quoted, inDir);
        const std::string given = JsonString("./" + name + "/a.dat");
        EXPECT_NE(json.out.find("{\"path\": " + given), std::string::npos) << json.out;
        std::filesystem::remove_all(dir.Path(name));
    }
    // Named from standard input too.
    dir.Write("=1/a.dat", "same");
    dir.Write("=1/b.dat", "same");
    dir.Write("names", "=1\n");
    const CliRun csv = RunCli("--csv - <names", "cd " + dir.Path() + " && ");
    EXPECT_NE(csv.out.find("\r\n1," + dir.Path("=1/")), std::string::npos) << csv.out;
}

// The JSON string starting at text[at] (its opening quote) as bytes: U+DC80 to U+DCFF stand for
// one byte each, as Python's "surrogateescape" takes them; other escapes as JSON has them.
std::string DecodeJsonString(const std::string& text, std::size_t at)
{
    std::string bytes;
    const auto utf8 = [&bytes](std::uint32_t cp) {
        if (cp < 0x80) {
            bytes += static_cast<char>(cp);
        } else if (cp < 0x800) {
            bytes += static_cast<char>(0xC0 | (cp >> 6));
            bytes += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            bytes += static_cast<char>(0xE0 | (cp >> 12));
            bytes += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (cp & 0x3F));
        }
    };
    for (std::size_t i = at + 1; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        const char e = text[++i];
        if (e == 'u') {
            const auto cp = static_cast<std::uint32_t>(std::stoul(text.substr(i + 1, 4), nullptr, 16));
            i += 4;
            if (cp >= 0xDC80 && cp <= 0xDCFF)
                bytes += static_cast<char>(cp - 0xDC00);
            else
                utf8(cp);  // no pair of surrogates is ever written for a path
        } else {
            const std::string from = "bfnrt", to = "\b\f\n\r\t";
            const auto k = from.find(e);
            bytes += k == std::string::npos ? e : to[k];
        }
    }
    return bytes;
}

// Names that differ in one byte that is not UTF-8, and one that spells such a byte in ASCII.
TEST(CliProgram, JsonGivesBackTheBytesOfEveryPathAndTextKeepsThemApart)
{
    testing::TempDir dir;
    const std::string names[] = {"caf\xE9.txt", "caf\xE8.txt", "caf\\xE9.txt", "caf\xC3\xA9.txt",
                                 "two\nlines.txt", "\xED\xA0\x80.txt", "bidi\xE2\x80\xAEtxt.exe", "bidiexe.txt"};
    std::set<std::string> written;
    for (const std::string& name : names)
        written.insert(dir.Write(name, "same bytes"));

    const CliRun json = RunCli("--json " + dir.Path());
    EXPECT_EQ(json.status, 0);
    std::set<std::string> decoded;
    const std::string key = "{\"path\": ";
    for (auto at = json.out.find(key); at != std::string::npos; at = json.out.find(key, at + 1))
        decoded.insert(DecodeJsonString(json.out, at + key.size()));
    EXPECT_EQ(decoded, written) << json.out;
    EXPECT_NE(json.out.find("/caf\\udce9.txt\""), std::string::npos) << json.out;

    const CliRun text = RunCli(dir.Path());
    EXPECT_EQ(text.status, 0);
    std::set<std::string> lines;
    for (std::size_t start = 0, end; (end = text.out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.insert(text.out.substr(start, end - start));
    const std::string folder = EscapedPathText(dir.Path()) + "/";
    EXPECT_EQ(lines, (std::set<std::string>{folder + "caf\\xE9.txt", folder + "caf\\xE8.txt", folder + "caf\\x5CxE9.txt",
                                            folder + "caf\xC3\xA9.txt", folder + "two\\x0Alines.txt",
                                            folder + "\\xED\\xA0\\x80.txt", folder + "bidi\\xE2\\x80\\xAEtxt.exe",
                                            folder + "bidiexe.txt"}))
        << text.out;
}

// The digest cache changes nothing that is printed: a scan with it, a scan that finds it filled,
// and one that finds it damaged (said in one line, and the scan goes on) print what a scan
// without it prints. --no-cache leaves it alone; --clear-cache empties it.
TEST(CliProgram, TheDigestCacheNeverChangesWhatIsPrinted)
{
    testing::TempDir dir;
    const std::string tree = dir.Path("tree");
    dir.Write("tree/a.dat", std::string(10000, 'a'));
    dir.Write("tree/b.dat", std::string(10000, 'a'));
    dir.Write("tree/c.dat", std::string(9999, 'a') + "c");
    const std::string env = "XDG_CACHE_HOME=" + dir.Path("cache") + " ";
    const std::string kept = dir.Path("cache/twinsift/digests.sqlite");

    const CliRun plain = RunCli("--no-cache " + tree, env);
    ASSERT_EQ(plain.status, 0);
    EXPECT_FALSE(std::filesystem::exists(kept));
    // Files changed a moment ago are not kept: their change time must have settled.
    ::sleep(3);
    for (const char* when : {"first", "again"}) {
        SCOPED_TRACE(when);
        const CliRun run = RunCli(tree, env);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, plain.out);
        EXPECT_EQ(run.errors, "");
    }
    ASSERT_TRUE(std::filesystem::exists(kept));

    // Spoilt, and its log gone with what the last scans wrote.
    std::filesystem::remove(kept + "-wal");
    dir.Write("cache/twinsift/digests.sqlite", std::string(4096, 'x'));
    const CliRun damaged = RunCli(tree, env);
    EXPECT_EQ(damaged.status, 0);
    EXPECT_EQ(damaged.out, plain.out);
    EXPECT_EQ(std::count(damaged.errors.begin(), damaged.errors.end(), '\n'), 1) << damaged.errors;
    EXPECT_NE(damaged.errors.find("twinsift-cli: the digest cache "), std::string::npos) << damaged.errors;

    EXPECT_EQ(RunCli(tree, env).out, plain.out);  // a new one, made in its place
    ASSERT_TRUE(std::filesystem::exists(kept));
    const CliRun cleared = RunCli("--clear-cache", env);
    EXPECT_EQ(cleared.status, 0);
    EXPECT_EQ(cleared.out, "");
    EXPECT_FALSE(std::filesystem::exists(kept));
}

}  // namespace
}  // namespace twinsift::cli
