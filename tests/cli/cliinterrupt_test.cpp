// twinsift-cli's Stop button and Scanning page: Ctrl-C and the counters on a terminal. The
// program runs as a child process; /proc tells when it is ready for a signal.

#include "cliprogress.h"
#include "tempdir.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace twinsift::cli {
namespace {

struct Child {
    pid_t pid = -1;
    int out = -1;  // its standard output
};

// Starts the program with standard output on a pipe and standard error on `errorFd` (or
// /dev/null), without the digest cache.
Child Spawn(const std::vector<std::string>& args, int errorFd = -1)
{
    // Without the digest cache: its writes would count as the output these tests wait for, and
    // the user's cache is none of a test's business.
    std::vector<std::string> all{TWINSIFT_CLI_PATH, "--no-cache"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const int null = ::open("/dev/null", O_WRONLY);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // a test killed midway leaves no scan behind
        ::dup2(fds[1], STDOUT_FILENO);
        ::dup2(errorFd >= 0 ? errorFd : null, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(null);
    ::close(fds[1]);
    return {pid, fds[0]};
}

std::string ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

// A line of /proc/PID/status or /proc/PID/io: the text after "name:".
std::string ProcField(pid_t pid, const std::string& file, const std::string& name)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name + ":", 0) == 0)
            return line.substr(name.size() + 1);
    return {};
}

bool HasSigint(const std::string& hexMask)
{
    return !hexMask.empty() && ((std::stoull(hexMask, nullptr, 16) >> (SIGINT - 1)) & 1) != 0;
}

std::uint64_t ProcNumber(pid_t pid, const std::string& file, const std::string& name)
{
    const std::string value = ProcField(pid, file, name);
    return value.empty() ? 0 : std::stoull(value);
}

// Polls a condition for up to a minute: the machine may be busy.
bool Eventually(const std::function<bool()>& condition)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < until) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The exit status, or -1 after a minute (the child is then killed) or for a death by signal.
int ExitStatus(pid_t pid)
{
    int raw = 0;
    if (!Eventually([&] { return ::waitpid(pid, &raw, WNOHANG) == pid; })) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &raw, 0);
        return -1;
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The printed paths, in any order (files written together may or may not share a time).
std::vector<std::string> SortedLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    std::sort(lines.begin(), lines.end());
    return lines;
}

bool CatchesSigint(pid_t pid)
{
    return Eventually([&] { return HasSigint(ProcField(pid, "status", "SigCgt")); });
}

TEST(CliInterrupt, CtrlCStopsTheScanAndPrintsTheGroupsDecided)
{
    testing::TempDir dir;
    dir.Write("small/one.txt", "same");
    dir.Write("small/two.txt", "same");
    // Two equal files whose proof would read 2 x 256 GiB (of holes): only a stop ends it soon.
    for (const char* name : {"big/x.bin", "big/y.bin"}) {
        dir.Write(name, "");
        std::error_code error;
        std::filesystem::resize_file(dir.Path(name), std::uint64_t{256} << 30, error);
        if (error)
            GTEST_SKIP() << "no sparse files here: " << error.message();
    }
    const Child child = Spawn({dir.Path()});
    ASSERT_TRUE(CatchesSigint(child.pid));
    ASSERT_TRUE(Eventually([&] { return ProcNumber(child.pid, "io", "rchar") > (64u << 20); }))
        << "the proof of the large files never started";
    ::kill(child.pid, SIGINT);
    const std::string out = ReadAll(child.out);
    ::close(child.out);
    EXPECT_EQ(ExitStatus(child.pid), 0);
    EXPECT_EQ(SortedLines(out), (std::vector<std::string>{dir.Path("small/one.txt"), dir.Path("small/two.txt")}));
}

// A read that never ends (a failing disk, a hung network mount) holds back no Ctrl-C: the groups
// decided are printed and the program ends, its reader left in its read.
TEST(CliInterrupt, CtrlCNeverWaitsForARead)
{
#ifndef TWINSIFT_SLOWFS_PATH
    GTEST_SKIP() << "built without FUSE's library (libfuse3-dev), so there is no file system whose reads hang";
#else
    testing::TempDir dir;
    dir.Write("small/one.txt", "same");
    dir.Write("small/two.txt", "same");
    const std::string mount = dir.MakeDir("slow");
    const std::string flag = dir.Path("reading");
    const pid_t server = ::fork();
    if (server == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        ::execl(TWINSIFT_SLOWFS_PATH, TWINSIFT_SLOWFS_PATH, mount.c_str(), flag.c_str(), "600", nullptr);
        ::_exit(127);
    }
    // The server goes first: that ends the read left hanging, and with it the program.
    struct Unmount {
        std::string mount;
        pid_t server;
        ~Unmount()
        {
            ::kill(server, SIGKILL);
            ::waitpid(server, nullptr, 0);
            [[maybe_unused]] const int unmounted =
                std::system(("fusermount3 -u -z '" + mount + "' 2>/dev/null || umount -l '" + mount + "' 2>/dev/null").c_str());
        }
    } unmount{mount, server};
    const auto mountedSince = std::chrono::steady_clock::now();
    while (!std::filesystem::exists(mount + "/slow1.bin")) {
        if (::waitpid(server, nullptr, WNOHANG) == server ||
            std::chrono::steady_clock::now() - mountedSince > std::chrono::seconds(10))
            GTEST_SKIP() << "this machine does not let the test mount a FUSE file system";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    const Child child = Spawn({dir.Path("small"), mount});
    ASSERT_TRUE(CatchesSigint(child.pid));
    ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(flag); })) << "no read of the slow files began";
    ::kill(child.pid, SIGINT);
    // The program is done once its main thread is: the kernel keeps the process until the thread
    // in the read is let go (a FUSE read in progress cannot be cut short), so the output pipe stays
    // open until then. What it printed is there by the time it is done.
    EXPECT_TRUE(Eventually([&] { return ProcField(child.pid, "status", "State").find('Z') != std::string::npos; }))
        << "still running a minute after Ctrl-C, with a read hanging";
    ::fcntl(child.out, F_SETFL, O_NONBLOCK);
    const std::string out = ReadAll(child.out);
    EXPECT_EQ(SortedLines(out), (std::vector<std::string>{dir.Path("small/one.txt"), dir.Path("small/two.txt")}));
    ::kill(server, SIGKILL);  // the read ends, and the program with it
    EXPECT_EQ(ExitStatus(child.pid), 0);
    ::close(child.out);
#endif
}

TEST(CliInterrupt, ASecondCtrlCEndsTheProgramAtOnce)
{
    // More groups than a pipe holds: the program, done scanning, waits to write them, and a
    // first Ctrl-C cannot end that wait.
    testing::TempDir dir;
    const std::string stem(150, 'n');
    for (int i = 0; i < 400; ++i) {
        const std::string content = "pair " + std::to_string(i);
        dir.Write("d/" + stem + std::to_string(i) + "a.txt", content);
        dir.Write("d/" + stem + std::to_string(i) + "b.txt", content);
    }
    const Child child = Spawn({dir.Path()});
    ASSERT_TRUE(CatchesSigint(child.pid));
    // Once it writes, it cannot end before the pipe is read.
    ASSERT_TRUE(Eventually([&] { return ProcNumber(child.pid, "io", "wchar") > 0; }));
    ::kill(child.pid, SIGINT);
    // Signals of one kind do not queue: the second is sent once the first was taken.
    ASSERT_TRUE(Eventually([&] {
        return !HasSigint(ProcField(child.pid, "status", "ShdPnd")) && !HasSigint(ProcField(child.pid, "status", "SigPnd"));
    }));
    ::kill(child.pid, SIGINT);
    EXPECT_EQ(ExitStatus(child.pid), 130);
    ::close(child.out);
}

TEST(CliInterrupt, CountersOnATerminalAreClearedBeforeTheGroups)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);

    testing::TempDir dir;
    dir.Write("a.txt", "same");
    dir.Write("b.txt", "same");
    const Child child = Spawn({dir.Path()}, terminal);
    ::close(terminal);
    const std::string out = ReadAll(child.out);
    EXPECT_EQ(ExitStatus(child.pid), 0);
    ::close(child.out);
    const std::string shown = ReadAll(master);  // ends with an error once the child is gone
    ::close(master);

    EXPECT_EQ(SortedLines(out), (std::vector<std::string>{dir.Path("a.txt"), dir.Path("b.txt")}));
    EXPECT_NE(shown.find("Duplicate groups found: "), std::string::npos) << shown;
    EXPECT_NE(shown.find("Elapsed time: 00:00:0"), std::string::npos) << shown;
    ASSERT_GE(shown.size(), std::string(kClearLine).size());
    EXPECT_EQ(shown.substr(shown.size() - std::string(kClearLine).size()), kClearLine);
}

TEST(CliProgress, LineOfTheScanningPage)
{
    EXPECT_EQ(ProgressLine(2, 5, 3725.9),
              std::string(kClearLine) + "Duplicate groups found: 2   Files in duplicate groups: 5   Elapsed time: 01:02:05");
}

}  // namespace
}  // namespace twinsift::cli
