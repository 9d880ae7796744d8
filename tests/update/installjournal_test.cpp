// An update killed at any instant of its swap, and the next start of either program: the
// program folder always ends wholly old or wholly new, runnable, with no hidden leftovers, and
// the user told. The updater runs in a child process that ends where a crash would (or is
// killed at a random moment); the repair runs in the test.

#include "installjournal.h"
#include "releaseinstaller.h"

#include "httpclient.h"
#include "releasefixture.h"
#include "settingsstore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

namespace twinsift::update {
namespace {

using namespace std::chrono_literals;
using testing::ProgramFolder;
using testing::TestFile;
using testing::TestServer;

const QByteArray kOldVersion = "1.0";
const QByteArray kNewVersion = "2.0";

class InterruptedUpdateTest : public ::testing::Test {
protected:
    InterruptedUpdateTest()
    {
        const QByteArray manifest = testing::Publish(server, kNewVersion,
                                                     {{QStringLiteral("Twinsift"), "new main"},
                                                      {QStringLiteral("Update"), "new updater"},
                                                      {QStringLiteral("data/a.dat"), "new a"},
                                                      {QStringLiteral("extra/b.dat"), "new b"}});
        release = ParseManifest(manifest, testing::BaseUrl(server));
        for (ManifestEntry& entry : release.files) {
            if (entry.name == u"Twinsift" || entry.name == u"Update")
                entry.proof->executable = true;
        }
    }

    // A fresh installed copy of the old version, with a backup of the one before it.
    std::unique_ptr<ProgramFolder> OldCopy()
    {
        auto folder = std::make_unique<ProgramFolder>();
        folder->Put(QStringLiteral("Twinsift"), "old main");
        folder->Put(QStringLiteral("Update"), "old updater");
        for (const char* program : {"Twinsift", "Update"})
            QFile::setPermissions(folder->FilePath(QString::fromLatin1(program)),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        folder->Put(QStringLiteral("data/a.dat"), "old a");
        folder->Put(QStringLiteral("Twinsift.BAK"), "the backup before that");
        settings.WriteString("Version", kOldVersion.toStdString());
        return folder;
    }

    SwapHost Host()
    {
        return SwapHost{[this](const QByteArray& version) { return settings.WriteString("Version", version.toStdString()); },
                        [this](const QString& path) {
                            // A name of its own in each process: the child's count is not the parent's.
                            const QString name = QStringLiteral("%1-%2").arg(::getpid()).arg(++trashed);
                            return QFile::rename(path, QDir(trash.path()).filePath(name));
                        }};
    }

    // Every file fetched and verified beside its target, ready to swap. The installer is left to
    // the caller, who must not let it clean up behind a crash (see Abandon).
    std::unique_ptr<ReleaseInstaller> Staged(const ProgramFolder& folder, SwapSteps steps)
    {
        const SwapHost host = Host();
        auto installer = std::make_unique<ReleaseInstaller>(folder.Path(), http, kUpdaterTimeouts, host.discardOldBackup,
                                                            host.recordVersion, std::move(steps));
        for (const ManifestEntry& entry : release.files)
            EXPECT_EQ(installer->Stage(entry), ReleaseInstaller::Outcome::Done) << entry.name.toStdString();
        return installer;
    }

    // A crashed updater cleans nothing up: its installer's files are the journal's now.
    static void Abandon(std::unique_ptr<ReleaseInstaller> installer) { (void)installer.release(); }

    // Runs the installer's swap in a child process. `crashAt`: the step (1 for the first) at
    // which the child ends as if killed, 0 for none; `killAfter`: when the test kills it.
    void SwapInChild(const ProgramFolder& folder, int crashAt, std::chrono::microseconds killAfter = {},
                     std::chrono::milliseconds slowRenames = {})
    {
        int steps = 0;
        SwapSteps hooks;
        hooks.before = [&steps, crashAt, slowRenames](const char* step, const QString&) {
            if (++steps == crashAt)
                ::_exit(0);
            if (slowRenames.count() > 0 && std::string_view(step) == "rename")
                std::this_thread::sleep_for(slowRenames);
        };
        auto installer = Staged(folder, hooks);
        const pid_t child = ::fork();
        if (child == 0) {
            installer->Install(kNewVersion);
            ::_exit(0);
        }
        if (killAfter.count() > 0) {
            std::this_thread::sleep_for(killAfter);
            ::kill(child, SIGKILL);
        }
        ::waitpid(child, nullptr, 0);
        Abandon(std::move(installer));
        settings = SettingsStore(settings.FilePath());  // as the next start reads it
    }

    // Whether the folder holds one version whole, runnable, with nothing left behind; which.
    bool ExpectWhole(const ProgramFolder& folder)
    {
        const bool isNew = folder.Read(QStringLiteral("Twinsift")) == "new main";
        const QStringList files = folder.Files();
        if (isNew) {
            EXPECT_EQ(folder.Read(QStringLiteral("Update")), "new updater");
            EXPECT_EQ(folder.Read(QStringLiteral("data/a.dat")), "new a");
            EXPECT_EQ(folder.Read(QStringLiteral("extra/b.dat")), "new b");
            EXPECT_EQ(folder.Read(QStringLiteral("Twinsift.BAK")), "old main");
            EXPECT_EQ(folder.Read(QStringLiteral("Update.BAK")), "old updater");
            EXPECT_EQ(folder.Read(QStringLiteral("data/a.BAK")), "old a");
            EXPECT_EQ(settings.ReadString("Version"), std::optional<std::string>(kNewVersion.toStdString()));
            EXPECT_EQ(files.size(), 7) << files.join(u' ').toStdString();
        } else {
            EXPECT_EQ(folder.Read(QStringLiteral("Twinsift")), "old main");
            EXPECT_EQ(folder.Read(QStringLiteral("Update")), "old updater");
            EXPECT_EQ(folder.Read(QStringLiteral("data/a.dat")), "old a");
            EXPECT_EQ(folder.Read(QStringLiteral("Twinsift.BAK")), "the backup before that");
            EXPECT_FALSE(QFileInfo::exists(folder.FilePath(QStringLiteral("extra"))));
            EXPECT_EQ(settings.ReadString("Version"), std::optional<std::string>(kOldVersion.toStdString()));
            EXPECT_EQ(files.size(), 4) << files.join(u' ').toStdString();
        }
        for (const char* program : {"Twinsift", "Update"})
            EXPECT_TRUE(QFileInfo(folder.FilePath(QString::fromLatin1(program))).isExecutable()) << program;
        return isNew;
    }

    TestServer server;
    Manifest release;
    HttpClient http{kUpdaterTimeouts};
    QTemporaryDir trash;
    int trashed = 0;
    QTemporaryDir config;
    SettingsStore settings{QDir(config.path()).filePath(QStringLiteral("settings.json"))};
};

TEST_F(InterruptedUpdateTest, ACrashAtAnyStepIsFinishedOrUndoneAtTheNextStart)
{
    int total = 0;
    {
        auto folder = OldCopy();
        SwapSteps counting;
        counting.before = [&total](const char*, const QString&) { ++total; };
        auto installer = Staged(*folder, counting);
        ASSERT_EQ(installer->Install(kNewVersion), ReleaseInstaller::Outcome::Done);
        EXPECT_TRUE(ExpectWhole(*folder));
        EXPECT_FALSE(QFile::exists(JournalPath(folder->Path())));
    }
    ASSERT_GT(total, 10);

    // Each step, with the downloads as the crash left them, and with the updater's own download
    // lost meanwhile: then the release cannot be finished, and must be undone.
    for (const bool updaterLost : {false, true}) {
        for (int crashAt = 1; crashAt <= total; ++crashAt) {
            SCOPED_TRACE(std::string(updaterLost ? "updater's download lost, " : "") + "crash at step " +
                         std::to_string(crashAt));
            auto folder = OldCopy();
            SwapInChild(*folder, crashAt);
            ASSERT_TRUE(QFile::exists(JournalPath(folder->Path())) || folder->Read(QStringLiteral("Twinsift")) == "new main");
            bool downloadLost = false;
            if (updaterLost) {
                for (const QString& file : folder->Files())
                    if (file.startsWith(QStringLiteral(".Update.")) && file.endsWith(QStringLiteral(".part")))
                        downloadLost = QFile::remove(folder->FilePath(file));
            }
            const std::optional<SwapEnd> repaired = RepairInterruptedUpdate(folder->Path(), Host());
            const bool isNew = ExpectWhole(*folder);
            EXPECT_EQ(isNew, !downloadLost);
            if (repaired) {  // the user is told
                EXPECT_EQ(repaired->state, isNew ? SwapEnd::State::Finished : SwapEnd::State::Undone);
                EXPECT_FALSE(RepairText(*repaired).isEmpty());
            } else {
                EXPECT_TRUE(isNew) << "the swap was over, but for removing its record";
            }
            // A second start finds nothing more to do.
            EXPECT_FALSE(RepairInterruptedUpdate(folder->Path(), Host()).has_value());
        }
    }
}

// The finding's own experiment: the updater killed at random moments, its renames slowed so
// that the kills land inside the swap.
TEST_F(InterruptedUpdateTest, KilledAtRandomMomentsTheNextStartAlwaysMakesItWhole)
{
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> moment(0, 60'000);
    int cutShort = 0;
    for (int run = 0; run < 30; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        auto folder = OldCopy();
        SwapInChild(*folder, 0, std::chrono::microseconds(moment(random)), 3ms);
        const bool swapping = QFile::exists(JournalPath(folder->Path()));
        const std::optional<SwapEnd> repaired = RepairInterruptedUpdate(folder->Path(), Host());
        const bool isNew = ExpectWhole(*folder);
        if (swapping) {
            // Every file had arrived before the swap began: a swap cut short is finished.
            ++cutShort;
            EXPECT_TRUE(isNew);
            ASSERT_TRUE(repaired);
            EXPECT_EQ(repaired->state, SwapEnd::State::Finished) << RepairText(*repaired).toStdString();
        }
    }
    EXPECT_GT(cutShort, 0) << "no kill landed inside a swap";
}

// Downloads of a run that ended before its swap began, and the record half written, are removed;
// nothing else in the folder is touched, and there is nothing to tell.
TEST_F(InterruptedUpdateTest, LeftoversOfARunThatNeverSwappedAreRemovedQuietly)
{
    auto folder = OldCopy();
    folder->Put(QStringLiteral(".Twinsift.a1B2c3.part"), "half a download");
    folder->Put(QStringLiteral("data/.a.dat.Zz9Yy8.part"), "half another");
    folder->Put(QStringLiteral(".Update.journal.writing"), "{");
    folder->Put(QStringLiteral(".notes.part"), "someone else's");
    EXPECT_FALSE(RepairInterruptedUpdate(folder->Path(), Host()).has_value());
    EXPECT_EQ(folder->Files(), (QStringList{QStringLiteral(".notes.part"), QStringLiteral("Twinsift"),
                                            QStringLiteral("Twinsift.BAK"), QStringLiteral("Update"),
                                            QStringLiteral("data/a.dat")}));
}

}  // namespace
}  // namespace twinsift::update
