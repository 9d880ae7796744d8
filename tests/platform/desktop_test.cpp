#include "desktop.h"

#include "tempdir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace twinsift {
namespace {

// SystemDesktop with a made-up xdg-open first on PATH: what it answers is what the desktop says.
class SystemDesktopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // xdg-open is awaited through the event loop.
        static int argc = 1;
        static char name[] = "desktop_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }

    void SetUp() override
    {
        m_oldPath = std::getenv("PATH") ? std::optional<std::string>(std::getenv("PATH")) : std::nullopt;
        ::setenv("PATH", m_bin.Path("").c_str(), 1);
    }
    void TearDown() override
    {
        if (m_oldPath)
            ::setenv("PATH", m_oldPath->c_str(), 1);
    }

    // An xdg-open that writes down its argument and ends with `status`.
    void InstallXdgOpen(int status)
    {
        const std::string script = m_bin.Write("xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" +
                                                               m_bin.Path("handed") + "'\nexit " +
                                                               std::to_string(status) + "\n");
        ::chmod(script.c_str(), 0755);
    }

    // Whether `failed` was called once xdg-open (if any) has ended.
    bool FailedAfter(const std::function<void(OpenFailed)>& handOff)
    {
        bool failed = false;
        handOff([&failed] { failed = true; });
        QElapsedTimer clock;
        clock.start();
        // Without an xdg-open nothing is handed; with one, its end is waited for.
        const bool expectHanded = std::filesystem::exists(m_bin.Path("xdg-open"));
        while (!failed && clock.elapsed() < 10000 &&
               (!expectHanded || !std::filesystem::exists(m_bin.Path("handed")) || clock.elapsed() < 500)) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        return failed;
    }

    std::string Handed() const
    {
        std::ifstream in(m_bin.Path("handed"));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    testing::TempDir m_bin;
    std::optional<std::string> m_oldPath;
    SystemDesktop m_desktop;
};

TEST_F(SystemDesktopTest, AFailureIsReportedWhateverTheHandOff)
{
    const std::string folder = "/tmp/caf\xE9 folder/";
    const std::vector<std::function<void(OpenFailed)>> handOffs = {
        [&](OpenFailed f) { m_desktop.OpenPath(folder, f); },
        [&](OpenFailed f) { m_desktop.OpenUrl("http://www.example.org/help/", f); },
    };
    for (const auto& handOff : handOffs) {
        // No xdg-open at all.
        std::filesystem::remove(m_bin.Path("xdg-open"));
        EXPECT_TRUE(FailedAfter(handOff));
        // One that finds no program for it (status 3) or whose program fails (4).
        for (int status : {3, 4}) {
            InstallXdgOpen(status);
            std::filesystem::remove(m_bin.Path("handed"));
            EXPECT_TRUE(FailedAfter(handOff)) << status;
        }
    }
}

TEST_F(SystemDesktopTest, AHandOffTakenSaysNothingAndKeepsTheBytesOfTheName)
{
    InstallXdgOpen(0);
    EXPECT_FALSE(FailedAfter([&](OpenFailed f) { m_desktop.OpenPath("/tmp/caf\xE9 x/", f); }));
    EXPECT_EQ(Handed(), "file:///tmp/caf%E9%20x/");
    std::filesystem::remove(m_bin.Path("handed"));
    EXPECT_FALSE(FailedAfter([&](OpenFailed f) { m_desktop.OpenUrl("http://www.example.org/help/", f); }));
    EXPECT_EQ(Handed(), "http://www.example.org/help/");
}

}  // namespace
}  // namespace twinsift
