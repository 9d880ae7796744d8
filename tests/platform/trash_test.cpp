/*
 * Moves real files to the trash inside a made-up home folder and checks where the file, its info
 * entry and the reported outcome end up. A move takes a path and a stamp from an earlier look at
 * the file, so tests can change things between the look and the move and expect a refusal. The
 * refusal tests also check that the file stays put. Further tests cover escaping and naming as
 * plain string functions, and the choice of data folder from the environment. A derived fixture
 * mounts a small tmpfs to exercise the trash at the top of another file system.
 */
#include "linuxtrash.h"

#include "linuxfilesystem.h"
#include "scratchmount.h"
#include "tempdir.h"
#include "trash.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>

namespace twinsift {
namespace {

namespace fs = std::filesystem;
using ::testing::MatchesRegex;

using testing::ReadFile;
using testing::WriteFile;

// timegm takes the fields as UTC whatever TZ says. A stamp that does not parse gives -1, which
// lies before any current time and so fails the caller's lower bound.
std::time_t ParseUtcStamp(const std::string& stamp)
{
    std::tm tm {};
    std::istringstream in(stamp);
    in >> std::get_time(&tm, "%Y-%m-%dT%H:%M:%S");
    return in.fail() ? std::time_t(-1) : ::timegm(&tm);
}

class TrashTest : public ::testing::Test {
protected:
    // A failed look is recorded as a test failure, and the empty status then stands in, so the
    // helper never reads a value that is not there.
    FileStamp StatusOf(const fs::path& file)
    {
        const auto status = m_fs.StatFile(file.string());
        EXPECT_TRUE(status) << file;
        return status.value_or(FileSystem::Status{}).Stamp();
    }

    // Looks and moves in one go. Tests that need something to happen in between take the stamp
    // themselves and call MoveToTrash directly.
    TrashOutcome Trash(const fs::path& file) { return m_trash.MoveToTrash(file.string(), StatusOf(file), nullptr); }

    // The order of these members matters: each path is built from one above it, and m_trash needs
    // m_dataHome. The temporary folder comes first, so it is also destroyed last.
    testing::TempDir m_tempDir;
    fs::path m_dir = m_tempDir.Path();
    fs::path m_dataHome = m_dir / "home/.local/share";
    fs::path m_homeTrash = m_dataHome / "Trash";
    LinuxFileSystem m_fs;
    LinuxTrash m_trash{m_dataHome.string()};
};

TEST_F(TrashTest, HomeTrashHoldsTheFileAndItsInfo)
{
    const fs::path file = m_dir / "home/Pictures/my photo é#1.jpg";
    WriteFile(file, "picture bytes");

    // The clock is read on both sides of the move. The info file holds whole seconds, as time()
    // does, so a stamp equal to either bound is right.
    const std::time_t before = std::time(nullptr);
    const TrashOutcome outcome = Trash(file);
    const std::time_t after = std::time(nullptr);

    ASSERT_TRUE(outcome.Trashed()) << outcome.systemError;
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(outcome.trashedPath, (m_homeTrash / "files/my photo é#1.jpg").string());
    EXPECT_EQ(outcome.infoPath, (m_homeTrash / "info/my photo é#1.jpg.trashinfo").string());
    EXPECT_EQ(ReadFile(outcome.trashedPath), "picture bytes");

    const std::string info = ReadFile(outcome.infoPath);
    // The folder goes through the escaping function, but the file name below is spelled out by
    // hand: space as %20, é as its two UTF-8 bytes %C3%A9, # as %23.
    const std::string escapedFolder = trashformat::EscapePath((m_dir / "home/Pictures").string());
    std::smatch date;
    ASSERT_TRUE(std::regex_match(info, date,
                                 std::regex("\\[Trash Info\\]\nPath=" + escapedFolder +
                                            "/my%20photo%20%C3%A9%231\\.jpg\nDeletionDate=(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)\n")))
        << info;
    // The test runs with TZ=UTC, so the local deletion date reads as UTC.
    const std::time_t stamp = ParseUtcStamp(date[1]);
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    // Exactly 0600: the entry tells where a file used to be, which is for its owner alone.
    EXPECT_EQ(fs::status(outcome.infoPath).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(TrashTest, NameClashesGetNumberedNamesAndNothingIsOverwritten)
{
    // An older entry with its info, and a stray file in files/ that has none.
    WriteFile(m_homeTrash / "files/report.txt", "older");
    WriteFile(m_homeTrash / "info/report.txt.trashinfo", "[Trash Info]\nPath=/x/report.txt\nDeletionDate=2020-01-01T00:00:00\n");
    WriteFile(m_homeTrash / "files/notes", "stray");

    const fs::path a = m_dir / "home/a/report.txt";
    const fs::path b = m_dir / "home/b/report.txt";
    const fs::path c = m_dir / "home/c/notes";
    WriteFile(a, "a");
    WriteFile(b, "b");
    WriteFile(c, "c");

    // The order decides the numbers. The first report.txt finds the plain name taken and gets .2,
    // the second finds both taken and gets .3. For notes the info name is still free, so only the
    // move itself runs into the stray.
    const TrashOutcome ta = Trash(a);
    const TrashOutcome tb = Trash(b);
    const TrashOutcome tc = Trash(c);
    ASSERT_TRUE(ta.Trashed() && tb.Trashed() && tc.Trashed());
    EXPECT_EQ(ta.trashedPath, (m_homeTrash / "files/report.2.txt").string());
    EXPECT_EQ(tb.trashedPath, (m_homeTrash / "files/report.3.txt").string());
    EXPECT_EQ(tc.trashedPath, (m_homeTrash / "files/notes.2").string());
    EXPECT_EQ(ReadFile(m_homeTrash / "files/report.txt"), "older");
    EXPECT_EQ(ReadFile(m_homeTrash / "files/notes"), "stray");
    EXPECT_EQ(ReadFile(tb.trashedPath), "b");
    // Both entries come from files called report.txt, so only the recorded path can send each back
    // to its own folder.
    EXPECT_THAT(ReadFile(tb.infoPath), ::testing::HasSubstr("/home/b/report.txt\n"));
    // The info claimed for the stray's name was given back when the rename refused it.
    EXPECT_FALSE(fs::exists(m_homeTrash / "info/notes.trashinfo"));
    EXPECT_TRUE(fs::exists(m_homeTrash / "info/notes.2.trashinfo"));
}

TEST_F(TrashTest, FileThatIsNoLongerTheOneChosenStaysWhereItIs)
{
    const fs::path file = m_dir / "home/data.bin";
    const fs::path folder = m_dir / "home/folder";
    const fs::path link = m_dir / "home/link.bin";

    struct Case {
        const char* what;
        TrashResult expected;
        std::function<void()> change;  // applied between the look and the trashing
    };
    const Case cases[] = {
        {"vanished", TrashResult::Vanished, [&] { fs::remove(file); }},
        {"grown", TrashResult::Changed, [&] { WriteFile(file, "longer content"); }},
        {"touched", TrashResult::Changed,
         [&] { fs::last_write_time(file, fs::last_write_time(file) - std::chrono::hours(1)); }},
        {"replaced by a copy", TrashResult::Changed,
         [&] {
             // The copy has the same 8 bytes of content and the same modification time, so size
             // and time cannot tell it apart. The stamp must hold something more that marks it as
             // another file. The rename then swaps it in without a moment when the name is
             // missing.
             const fs::path copy = file.string() + ".new";
             WriteFile(copy, "original");
             fs::last_write_time(copy, fs::last_write_time(file));
             fs::rename(copy, file);
         }},
        {"now a folder", TrashResult::Changed,
         [&] {
             fs::remove(file);
             fs::create_directory(file);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears whatever the case before left, be it a file, a folder or nothing, so each case
        // starts from a fresh file.
        fs::remove_all(file);
        WriteFile(file, "original");
        const FileStamp seen = StatusOf(file);
        c.change();
        EXPECT_EQ(m_trash.MoveToTrash(file.string(), seen, nullptr).result, c.expected);
        // Both folders may be absent or empty, depending on how far the move got, but a refusal
        // must leave no entry behind.
        EXPECT_TRUE(!fs::exists(m_homeTrash / "info") || fs::is_empty(m_homeTrash / "info"));
        EXPECT_TRUE(!fs::exists(m_homeTrash / "files") || fs::is_empty(m_homeTrash / "files"));
    }

    // A link is never followed into trashing its target, in the file's place or in its path.
    WriteFile(folder / "target", "t");
    fs::create_symlink(folder / "target", link);
    EXPECT_EQ(Trash(link).result, TrashResult::LinkInPath);
    EXPECT_TRUE(fs::exists(folder / "target"));
    const fs::path inFolder = m_dir / "home/sub/t.bin";
    WriteFile(inFolder, "t");
    // The stamp is taken while sub is a real folder. Afterwards the same path leads through a link
    // to the very same file, so the stamp still fits and only the check for links in the path can
    // refuse.
    const FileStamp seen = StatusOf(inFolder);
    fs::rename(m_dir / "home/sub", m_dir / "home/sub.old");
    fs::create_directory_symlink(m_dir / "home/sub.old", m_dir / "home/sub");
    EXPECT_EQ(m_trash.MoveToTrash(inFolder.string(), seen, nullptr).result, TrashResult::LinkInPath);
    EXPECT_TRUE(fs::exists(m_dir / "home/sub.old/t.bin"));
}

TEST_F(TrashTest, UnusableHomeTrashRefusesAndLeavesTheFile)
{
    const fs::path file = m_dir / "home/keep.txt";
    WriteFile(file, "keep");

    // A data folder that cannot be made: a file stands where a folder is needed.
    WriteFile(m_dir / "blocked", "not a folder");
    // Creating a folder below a regular file fails even for root, so this holds for whoever runs
    // the test. It needs its own LinuxTrash because m_trash points to a usable place.
    LinuxTrash blocked((m_dir / "blocked/share").string());
    EXPECT_EQ(blocked.MoveToTrash(file.string(), StatusOf(file), nullptr).result, TrashResult::NoTrash);
    EXPECT_EQ(ReadFile(file), "keep");

    // info/ as a link elsewhere could scatter the user's files: it is refused.
    fs::create_directories(m_homeTrash / "files");
    fs::create_directories(m_dir / "elsewhere");
    fs::create_directory_symlink(m_dir / "elsewhere", m_homeTrash / "info");
    // files/ is a real folder here, so the link at info/ is the one thing wrong. The elsewhere
    // folder must stay empty, which shows that no info was written through the link first.
    EXPECT_EQ(Trash(file).result, TrashResult::NoTrash);
    EXPECT_EQ(ReadFile(file), "keep");
    EXPECT_TRUE(fs::is_empty(m_dir / "elsewhere"));
}

// Another file takes the name in the instant of the move, and yet another before the stranger
// can be put back: the stranger stays in the trash, restorable, and that is no success.
TEST_F(TrashTest, AStrangerLeftInTheTrashIsNoSuccess)
{
    const fs::path file = m_dir / "home/meant.txt";
    WriteFile(file, "meant");
    const FileStamp seen = StatusOf(file);
    // Runs after the stamp was taken and swaps in another file by rename, so the move finds a file
    // under the name, just not the one meant.
    m_trash.SetBeforeMove([&](const std::string&) {
        WriteFile(file.string() + ".new", "stranger");
        fs::rename(file.string() + ".new", file);
    });
    // Fills the name again, so putting the stranger back would overwrite "third".
    m_trash.SetAfterStrangerMoved([&](const std::string&) { WriteFile(file, "third"); });

    const TrashOutcome outcome = m_trash.MoveToTrash(file.string(), seen, nullptr);
    EXPECT_EQ(outcome.result, TrashResult::ReplacementTrashed);
    EXPECT_FALSE(outcome.Trashed());
    // The outcome still carries both paths although it is no success, so the caller can say where
    // the stranger went.
    EXPECT_EQ(ReadFile(outcome.trashedPath), "stranger");
    EXPECT_TRUE(fs::exists(outcome.infoPath));
    EXPECT_EQ(ReadFile(file), "third");
}

// Folders made immutable refuse even root: the refusal is told apart by who refused.
TEST_F(TrashTest, ARefusalSaysWhetherTheFileOrTheTrashRefused)
{
    const fs::path folder = m_dir / "home/docs";
    const fs::path file = folder / "a.txt";
    WriteFile(file, "a");
    // Made beforehand because chattr needs existing folders to freeze.
    fs::create_directories(m_homeTrash / "files");
    fs::create_directories(m_homeTrash / "info");

    struct Case {
        fs::path frozen;
        TrashResult expected;
    };
    const Case cases[] = {
        {m_homeTrash / "info", TrashResult::NoTrashPermission},
        {m_homeTrash / "files", TrashResult::NoTrashPermission},
        {folder, TrashResult::NoPermission},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frozen.string());
        std::string output;
        // An immutable folder accepts no new, removed or renamed entries. Setting the flag takes
        // privilege and a file system that supports it, so a failure here skips the test.
        if (!testing::RunCommand("chattr +i " + testing::ShellQuoted(c.frozen.string()), &output))
            GTEST_SKIP() << "cannot make a folder immutable here: " << output;
        const TrashOutcome outcome = Trash(file);
        // Lifted before the checks: a folder left immutable could not be emptied when the
        // temporary folder is cleaned up.
        testing::RunCommand("chattr -i " + testing::ShellQuoted(c.frozen.string()));
        EXPECT_EQ(outcome.result, c.expected);
        EXPECT_EQ(ReadFile(file), "a");
        // In the last two cases info/ itself is writable, so an entry made there ahead of the
        // refused move must have been taken back.
        EXPECT_TRUE(fs::is_empty(m_homeTrash / "info"));
    }
}

// Slashes stay, so the result is still a path, while % becomes %25 so that decoding is
// unambiguous. Other characters are escaped byte by byte in UTF-8. A relative path stays relative,
// as the trash on another drive needs it.
TEST(TrashFormat, PathsAreEscapedAsUrls)
{
    const struct {
        const char* path;
        const char* escaped;
    } cases[] = {
        {"/home/u/plain-name_1.txt", "/home/u/plain-name_1.txt"},
        {"/a b/c%d", "/a%20b/c%25d"},
        {"/x/é", "/x/%C3%A9"},
        {"/q?&=#+;,", "/q%3F%26%3D%23%2B%3B%2C"},
        {"rel/(x)!~*'", "rel/(x)!~*'"},
        {"/nl\nnl", "/nl%0Anl"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trashformat::EscapePath(c.path), c.escaped) << c.path;
}

// Attempts count from 0, which keeps the name; attempt n adds n + 1, so attempt 9 gives .10. The
// number goes before the last extension only, and a leading dot does not start an extension:
// .bashrc becomes .bashrc.2.
TEST(TrashFormat, StoredNamesKeepTheExtensionAndFitWithTheirInfo)
{
    const struct {
        const char* name;
        std::size_t attempt;
        const char* stored;
    } cases[] = {
        {"photo.jpg", 0, "photo.jpg"},  {"photo.jpg", 1, "photo.2.jpg"}, {"photo.jpg", 9, "photo.10.jpg"},
        {".bashrc", 1, ".bashrc.2"},    {"README", 2, "README.3"},       {"a.tar.gz", 1, "a.tar.2.gz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trashformat::StoredName(c.name, c.attempt), c.stored) << c.name << " " << c.attempt;

    // 250 bytes of two-byte characters and an extension: cut to fit, whole characters only.
    std::string longName;
    for (int i = 0; i < 125; ++i)
        longName += "é";
    longName += ".txt";
    // A file name may take 255 bytes and .trashinfo needs 10, which leaves 245. The long name has
    // 254. At attempt 0, .txt leaves 241 bytes, room for 120 whole characters and 244 bytes in
    // all. At attempt 100, .101.txt leaves 237, room for 118.
    for (const std::size_t attempt : {0u, 1u, 100u}) {
        const std::string stored = trashformat::StoredName(longName, attempt);
        EXPECT_LE(stored.size() + std::string(".trashinfo").size(), 255u);
        // A character cut in half would leave a lone byte that this pattern does not match.
        EXPECT_THAT(stored, MatchesRegex("(é)+(\\.[0-9]+)?\\.txt"));
    }

    // Bytes that are no UTF-8 at all are cut where the size demands, never to nothing, and a
    // name that was not hidden does not become hidden.
    const std::string continuation(250, '\x80');
    // Every byte here is a UTF-8 continuation byte, so backing up to the start of a character
    // would eat the whole name. The cut falls at 245 instead, or at 239 when .2.txt takes 6 of
    // them.
    EXPECT_EQ(trashformat::StoredName(continuation, 0), std::string(245, '\x80'));
    EXPECT_EQ(trashformat::StoredName(continuation + ".txt", 1), std::string(239, '\x80') + ".2.txt");
    EXPECT_EQ(trashformat::StoredName("\xff\xfe.dat", 0), "\xff\xfe.dat");
}

TEST(TrashDataHome, FollowsXdgDataHomeWhenAbsolute)
{
    ::setenv("HOME", "/home/someone", 1);
    ::setenv("XDG_DATA_HOME", "/data/share", 1);
    EXPECT_EQ(LinuxTrash::DefaultDataHome(), "/data/share");
    ::setenv("XDG_DATA_HOME", "relative/share", 1);
    // The XDG rules call for absolute paths, so a relative value counts as if it were unset.
    EXPECT_EQ(LinuxTrash::DefaultDataHome(), "/home/someone/.local/share");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(LinuxTrash::DefaultDataHome(), "/home/someone/.local/share");
    // With a folder given, the environment plays no part: the variable is unset by now.
    EXPECT_EQ(LinuxTrash("/data/share").HomeTrashFolder(), "/data/share/Trash");
}

// A file system of its own, so the trash must be the one at its top. Mounting needs root; the
// tests are skipped elsewhere.
class OtherFileSystemTest : public TrashTest {
protected:
    // The mount point has to exist before the mount. The size is kept small so that a test can
    // fill the drive quickly. A skip here keeps the test body from running, but TearDown still
    // runs.
    void SetUp() override
    {
        fs::create_directories(m_mount);
        const std::string command = "mount -t tmpfs -o size=4m,mode=0755 twinsift-test '" + m_mount.string() + "' 2>/dev/null";
        if (::geteuid() != 0 || std::system(command.c_str()) != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here";
        m_mounted = true;
        // Made outside the mount, so a home trash would be possible and finding it unused means
        // something.
        fs::create_directories(m_dataHome);
    }
    void TearDown() override
    {
        // False after a skip, when there is nothing to unmount. The lazy unmount detaches the
        // drive even if it is busy, and it has to happen before m_tempDir is destroyed with the
        // mount point inside it.
        if (m_mounted) {
            [[maybe_unused]] const int unmounted = std::system(("umount -l '" + m_mount.string() + "'").c_str());
        }
    }

    fs::path m_mount = m_dir / "disk";
    std::string m_uid = std::to_string(::getuid());
    bool m_mounted = false;
};

TEST_F(OtherFileSystemTest, UsesTheUsersOwnTopDirTrashWithARelativePath)
{
    const fs::path file = m_mount / "sub dir/x.bin";
    WriteFile(file, "on the disk");

    const TrashOutcome outcome = Trash(file);
    ASSERT_TRUE(outcome.Trashed()) << outcome.systemError;
    const fs::path trash = m_mount / (".Trash-" + m_uid);
    EXPECT_EQ(outcome.trashedPath, (trash / "files/x.bin").string());
    EXPECT_EQ(ReadFile(trash / "files/x.bin"), "on the disk");
    // The path starts at the top of the mount, so the entry still holds when the drive is mounted
    // somewhere else.
    EXPECT_THAT(ReadFile(trash / "info/x.bin.trashinfo"), MatchesRegex("\\[Trash Info\\]\nPath=sub%20dir/x\\.bin\nDeletionDate=.*\n"));
    EXPECT_EQ(fs::status(trash).permissions() & fs::perms::all, fs::perms::owner_all);
    // A rename cannot cross file systems, so using the home trash would have meant a copy.
    EXPECT_FALSE(fs::exists(m_homeTrash / "files"));
}

TEST_F(OtherFileSystemTest, SharedTrashIsUsedOnlyWhenStickyAndReal)
{
    const fs::path shared = m_mount / ".Trash";
    const fs::path file = m_mount / "y.bin";

    // Not sticky: passed over for .Trash-$uid.
    fs::create_directory(shared);
    // Set separately because the umask trims the mode that create_directory gives.
    fs::permissions(shared, fs::perms::all);
    WriteFile(file, "y");
    EXPECT_THAT(Trash(file).trashedPath, ::testing::HasSubstr("/.Trash-" + m_uid + "/files/"));
    EXPECT_FALSE(fs::exists(shared / m_uid));

    // A link to a sticky folder: passed over as well.
    fs::remove(shared);
    fs::create_directory(m_mount / "real");
    // The target has the right mode, so being reached through a link is the only thing against it.
    fs::permissions(m_mount / "real", fs::perms::all | fs::perms::sticky_bit);
    fs::create_directory_symlink(m_mount / "real", shared);
    WriteFile(file, "y");
    // Only the folder is compared: y.bin is already in this trash from the first round, so the
    // name gets a number.
    EXPECT_THAT(Trash(file).trashedPath, ::testing::HasSubstr("/.Trash-" + m_uid + "/files/"));
    EXPECT_TRUE(fs::is_empty(m_mount / "real"));

    // Sticky and real: the user's folder inside it.
    fs::remove(shared);
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    WriteFile(file, "y");
    const TrashOutcome outcome = Trash(file);
    ASSERT_TRUE(outcome.Trashed());
    // The plain name again, as this trash has not been used before.
    EXPECT_EQ(outcome.trashedPath, (shared / m_uid / "files/y.bin").string());
    EXPECT_THAT(ReadFile(shared / m_uid / "info/y.bin.trashinfo"), ::testing::HasSubstr("\nPath=y.bin\n"));
}

TEST_F(OtherFileSystemTest, NoUsableTrashThereLeavesTheFileAndNeverCopiesHome)
{
    const fs::path file = m_mount / "z.bin";
    WriteFile(file, "z");

    // Something that is not a folder squats on the user's trash name.
    WriteFile(m_mount / (".Trash-" + m_uid), "squatter");
    EXPECT_EQ(Trash(file).result, TrashResult::NoTrash);
    EXPECT_EQ(ReadFile(file), "z");
    EXPECT_FALSE(fs::exists(m_homeTrash / "files"));

    // A file system that turned read-only.
    fs::remove(m_mount / (".Trash-" + m_uid));
    // The squatter is gone by now, so the read-only drive is the only thing left to refuse the
    // move.
    const FileStamp seen = StatusOf(file);
    // Without the remount the file would simply be trashed and the checks below would mean
    // nothing, so the test stops if it fails.
    ASSERT_EQ(std::system(("mount -o remount,ro '" + m_mount.string() + "'").c_str()), 0);
    const TrashOutcome outcome = m_trash.MoveToTrash(file.string(), seen, nullptr);
    EXPECT_EQ(outcome.result, TrashResult::ReadOnlyDrive);
    EXPECT_EQ(ReadFile(file), "z");
    EXPECT_FALSE(fs::exists(m_homeTrash / "files"));
}

TEST_F(OtherFileSystemTest, AFullDriveIsSaidSo)
{
    // Written first, since there is no room left once the filler is done.
    const fs::path file = m_mount / "w.bin";
    WriteFile(file, "w");
    {
        std::ofstream filler(m_mount / "filler", std::ios::binary);
        const std::string block(64 * 1024, 'f');
        // The flush hands each block to the system at once, so a full drive shows up in the stream
        // state and ends the loop. At 64 KiB a block, 4 MiB takes no more than 64 rounds.
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }
    const TrashOutcome outcome = Trash(file);
    EXPECT_EQ(outcome.result, TrashResult::TrashDriveFull);
    EXPECT_EQ(ReadFile(file), "w");
    // An info file that could not be written in full must not stay behind, not even as an empty
    // one.
    const fs::path info = m_mount / (".Trash-" + m_uid) / "info";
    EXPECT_TRUE(!fs::exists(info) || fs::is_empty(info));
}

}  // namespace
}  // namespace twinsift
