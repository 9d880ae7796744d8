#include "clioptions.h"
#include "clioutput.h"
#include "csvreader.h"
#include "pathtext.h"
#include "tempdir.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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
    const std::string command = launcher + std::string(TWINSIFT_CLI_PATH) + " " + args + " 2>" + errors;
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
    EXPECT_EQ(json.out, "{\"groups\": [], \"summary\": \"0 duplicate groups found where 0 files are contained within.\"}\n");

    const CliRun full = RunCli("--json --min-kb 0 " + four + " " + three + " --category documents");
    const auto first = full.out.find("{\"path\": \"" + four + "/d.doc\", \"size\": 10, \"modified\": \"");
    EXPECT_NE(first, std::string::npos) << full.out;
    EXPECT_LT(first, full.out.find("{\"path\": \"" + three + "/c.doc\""));

    const CliRun dated = RunCli("--json --category all " + one + " " + two);
    EXPECT_NE(dated.out.find("\"size\": 4, \"modified\": \"2023-11-14T22:13:20.000\""), std::string::npos) << dated.out;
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
    EXPECT_NE(json.out.find("\"summary\": \"1 duplicate groups found where 3 files are contained within.\"}"),
              std::string::npos);
    EXPECT_EQ(RunCli("--sort name " + folders).status, 2);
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
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out == a + "\n" + b + "\n" || run.out == b + "\n" + a + "\n") << run.out;
    EXPECT_EQ(run.errors, "twinsift-cli: 1 folder and 1 file could not be read\n");
}

TEST(CliProgram, ExitsWithTwoAndDoesNothingOnWrongArguments)
{
    testing::TempDir dir;
    dir.Write("a.txt", "x");
    EXPECT_EQ(RunCli(dir.Path() + " " + dir.Path("missing")).status, 2);
    EXPECT_EQ(RunCli(dir.Path("a.txt")).status, 2);  // a file is not a folder
    EXPECT_EQ(RunCli("--category nothing " + dir.Path()).status, 2);
    EXPECT_EQ(RunCli("").status, 2);
    const CliRun help = RunCli("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: twinsift-cli"), std::string::npos);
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
                                 "two\nlines.txt", "\xED\xA0\x80.txt"};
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
                                            folder + "\\xED\\xA0\\x80.txt"}))
        << text.out;
}

}  // namespace
}  // namespace twinsift::cli
