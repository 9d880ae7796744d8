#pragma once

// A file system mounted for one test and unmounted when the test is done: a tmpfs of a given
// size, a fresh btrfs image on a loop device, or a bind mount of a folder. Mounting takes root
// (CI runs the tests as root); where the system refuses, Refusal() says why and the test skips:
//
//     ScratchMount disk = ScratchMount::Btrfs(dir.Path("disk.img"), dir.MakeDir("disk"));
//     TWINSIFT_SKIP_UNLESS_MOUNTED(disk);
//
// Declare it after the TempDir that holds its folder, so it is unmounted before that folder goes.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

namespace twinsift::testing {

// Runs a shell command; true when it exits 0. Its output goes to `output` when given.
inline bool RunCommand(const std::string& command, std::string* output = nullptr)
{
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return false;
    std::string text;
    char buffer[512];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, n);
    const int status = ::pclose(pipe);
    if (output)
        *output = text;
    return status == 0;
}

// A path quoted for the shell.
inline std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

class ScratchMount {
public:
    // A tmpfs at `where`; `size` as mount's size= option takes it ("1m", "64k").
    static ScratchMount Tmpfs(const std::string& where, const std::string& size)
    {
        return ScratchMount(where, "mount -t tmpfs -o size=" + size + " twinsift-test " + ShellQuoted(where));
    }

    // A fresh btrfs file system in the image file `image`, mounted at `where` through a loop
    // device. btrfs wants at least about 110 MB; the image is sparse, so it costs little disk.
    static ScratchMount Btrfs(const std::string& image, const std::string& where, int megabytes = 128)
    {
        const std::string make = "truncate -s " + std::to_string(megabytes) + "M " + ShellQuoted(image) +
                                 " && mkfs.btrfs -q " + ShellQuoted(image);
        return ScratchMount(where, make + " && mount -o loop " + ShellQuoted(image) + " " + ShellQuoted(where));
    }

    // The folder `from` shown again at `where`.
    static ScratchMount Bind(const std::string& from, const std::string& where)
    {
        return ScratchMount(where, "mount --bind " + ShellQuoted(from) + " " + ShellQuoted(where));
    }

    ~ScratchMount()
    {
        if (m_mounted)
            RunCommand("umount " + ShellQuoted(m_where) + " || umount -l " + ShellQuoted(m_where));
    }
    ScratchMount(ScratchMount&& other) noexcept
        : m_where(std::move(other.m_where)), m_mounted(std::exchange(other.m_mounted, false)),
          m_refusal(std::move(other.m_refusal))
    {
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;
    ScratchMount& operator=(ScratchMount&&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Where() const { return m_where; }
    // Why the mount was refused, for the test's skip message.
    const std::string& Refusal() const { return m_refusal; }

private:
    ScratchMount(std::string where, const std::string& command) : m_where(std::move(where))
    {
        std::string output;
        m_mounted = RunCommand(command, &output);
        if (!m_mounted)
            m_refusal = "this machine does not let the test mount a file system (" + command + "): " + output;
    }

    std::string m_where;
    bool m_mounted = false;
    std::string m_refusal;
};

}  // namespace twinsift::testing

// Skips the test, with the system's own words, when the mount was refused.
#define TWINSIFT_SKIP_UNLESS_MOUNTED(mount)                                                                  \
    do {                                                                                                     \
        if (!(mount).Mounted())                                                                              \
            GTEST_SKIP() << (mount).Refusal();                                                               \
    } while (false)
