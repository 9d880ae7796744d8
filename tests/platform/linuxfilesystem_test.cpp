#include "linuxfilesystem.h"

#include "tempdir.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace twinsift {
namespace {

std::map<std::string, DirEntry> List(LinuxFileSystem& fs, const std::string& path)
{
    std::map<std::string, DirEntry> entries;
    auto dir = fs.OpenDirectory(nullptr, {}, path).listing;
    if (!dir)
        return entries;
    while (auto e = dir->Next())
        entries[e->name] = *e;
    return entries;
}

TEST(LinuxFileSystem, AttributeWordsAndSizesFromTheEntryItself)
{
    testing::TempDir dir;
    dir.MakeDir("plain");
    dir.MakeDir(".hidden");
    dir.Write("file.txt", "12345");
    dir.Write(".dotfile", "abc");
    dir.Write("readonly.txt", "r");
    dir.Chmod("readonly.txt", 0444);
    dir.Symlink(dir.Path("plain"), "tofolder");
    dir.Symlink(dir.Path("file.txt"), "tofile");
    dir.Symlink(dir.Path("plain"), ".hiddenlink");
    dir.Symlink(dir.Path("nothing"), "dangling");
    ASSERT_EQ(::mkfifo(dir.Path("pipe").c_str(), 0600), 0);

    LinuxFileSystem fs;
    const auto entries = List(fs, dir.Path() + "/");
    const struct {
        const char* name;
        std::uint32_t word;
        std::uint64_t size;
    } expected[] = {{"plain", 16, 0},      {".hidden", 18, 0},     {"file.txt", 32, 5}, {".dotfile", 34, 3},
                    {"readonly.txt", 33, 1}, {"tofolder", 1040, 0}, {"tofile", 1056, 0}, {".hiddenlink", 1042, 0},
                    {"dangling", 1056, 0}};
    for (const auto& e : expected) {
        ASSERT_EQ(entries.count(e.name), 1u) << e.name;
        EXPECT_EQ(entries.at(e.name).attributes, e.word) << e.name;
        EXPECT_EQ(entries.at(e.name).size, e.size) << e.name;
    }
    // Neither ".", ".." nor the FIFO is listed: a FIFO must never be opened.
    EXPECT_EQ(entries.size(), std::size(expected));
    EXPECT_NE(entries.at("file.txt").id, entries.at("readonly.txt").id);
    EXPECT_GT(entries.at("file.txt").modified.seconds, 0);
}

// The entries of a folder are looked at ahead of the walk by a thread of their own, a window at a
// time: a folder much larger than the window, a folder listed in the middle of it, and one
// parked (its remaining entries read at once) part way must each still give every entry once,
// described as itself.
TEST(LinuxFileSystem, LargeFoldersListEveryEntryOnceWhileLookedAtAhead)
{
    testing::TempDir dir;
    std::map<std::string, std::uint64_t> sizes;
    dir.MakeDir("sub");
    for (int i = 0; i < 1500; ++i) {
        const std::string name = (i < 1200 ? "f" : "sub/g") + std::to_string(i);
        dir.Write(name, std::string(static_cast<std::size_t>(i % 97 + 1), 'x'));
        sizes[name] = static_cast<std::uint64_t>(i % 97 + 1);
    }
    LinuxFileSystem fs;
    std::map<std::string, int> seen;
    const auto take = [&](const std::string& prefix, const DirEntry& e) {
        ++seen[prefix + e.name];
        if (e.name != "sub") {
            EXPECT_EQ(e.size, sizes[prefix + e.name]) << e.name;
        }
    };
    auto top = fs.OpenDirectory(nullptr, {}, dir.Path() + "/").listing;
    ASSERT_TRUE(top);
    for (int i = 0; i < 400; ++i) {
        auto e = top->Next();
        ASSERT_TRUE(e);
        take("", *e);
    }
    auto sub = fs.OpenDirectory(top.get(), "sub", dir.Path("sub") + "/").listing;
    ASSERT_TRUE(sub);
    while (auto e = sub->Next())
        take("sub/", *e);
    sub.reset();
    for (int i = 0; i < 300; ++i) {
        auto e = top->Next();
        ASSERT_TRUE(e);
        take("", *e);
    }
    top->Park();
    while (auto e = top->Next())
        take("", *e);
    EXPECT_EQ(seen.size(), sizes.size() + 1);  // and "sub" itself
    for (const auto& [name, count] : seen)
        EXPECT_EQ(count, 1) << name;
}

// A walk down a tree of many small folders, with links among them (at the top, enough of them to
// be looked at ahead of the walk) and the top parked part way, as a deep walk parks its upper
// levels: every entry is met once, each as itself and in the folder that holds it.
TEST(LinuxFileSystem, ATreeWithLinksAndAParkedTopListsEveryEntryOnceAsItself)
{
    testing::TempDir dir;
    std::map<std::string, std::uint64_t> files;  // by path below the top; folders end with '/'
    std::function<void(const std::string&, int)> make = [&](const std::string& at, int depth) {
        for (const char* name : {"a", "b"}) {
            const std::string path = at + name;
            files[path] = path.size() % 37 + 1;
            dir.Write(path, std::string(files[path], 'x'));
        }
        dir.Symlink(dir.Path(at), at + "up");
        files[at + "up"] = 0;
        for (int d = 0; depth < 4 && d < 5; ++d) {
            const std::string sub = at + "d" + std::to_string(d) + "/";
            dir.MakeDir(sub);
            files[sub] = 0;
            make(sub, depth + 1);
        }
    };
    make("", 0);  // 780 folders
    std::map<std::string, std::uint32_t> links;  // at the top, enough to be looked at ahead
    for (int i = 0; i < 60; ++i) {
        const std::string name = "l" + std::to_string(i);
        dir.Symlink(dir.Path(i % 2 ? "d1" : "d1/a"), name);
        files[name] = 0;
        links[name] = Attr::ReparsePoint | (i % 2 ? Attr::Directory : Attr::Archive);
    }
    links["up"] = Attr::ReparsePoint | Attr::Directory;

    LinuxFileSystem fs;
    std::map<std::string, int> seen;
    std::function<void(Directory&, const std::string&)> walk = [&](Directory& listing, const std::string& at) {
        while (auto e = listing.Next()) {
            std::string path = at + e->name;
            if (e->attributes == Attr::Directory)
                path += '/';
            ++seen[path];
            ASSERT_EQ(files.count(path), 1u) << path;
            if (links.contains(e->name)) {
                EXPECT_EQ(e->attributes, links[e->name]) << path;
            } else if (e->attributes != Attr::Directory) {
                EXPECT_EQ(e->size, files[path]) << path;
            } else {
                auto sub = fs.OpenDirectory(&listing, e->name, dir.Path(path)).listing;
                ASSERT_TRUE(sub) << path;
                if (path == "d2/")
                    listing.Park();
                walk(*sub, path);
                listing.Resume(*sub);
            }
        }
    };
    auto top = fs.OpenDirectory(nullptr, {}, dir.Path() + "/").listing;
    ASSERT_TRUE(top);
    walk(*top, "");
    EXPECT_EQ(seen.size(), files.size());
    for (const auto& [path, count] : seen)
        EXPECT_EQ(count, 1) << path;
}

TEST(LinuxFileSystem, OpensFilesAndFoldersAndTellsIdentity)
{
    testing::TempDir dir;
    dir.Write("a/b.txt", "hello");
    dir.HardLink("a/b.txt", "a/c.txt");
    LinuxFileSystem fs;
    EXPECT_TRUE(fs.FolderExists(dir.Path("a")));
    EXPECT_FALSE(fs.FolderExists(dir.Path("a/b.txt")));
    EXPECT_FALSE(fs.FolderExists(dir.Path("none")));
    const auto b = fs.StatFile(dir.Path("a/b.txt"));
    const auto c = fs.StatFile(dir.Path("a/c.txt"));
    ASSERT_TRUE(b && c);
    EXPECT_EQ(b->id, c->id);
    EXPECT_EQ(b->size, 5u);

    auto reader = fs.OpenFile(dir.Path("a/b.txt"));
    ASSERT_TRUE(reader);
    std::byte buffer[16];
    EXPECT_EQ(reader->Read(buffer), 5);
    EXPECT_EQ(reader->Read(buffer), 0);
    EXPECT_EQ(reader->ReadAt(std::span(buffer, 2), 3), 2);
    EXPECT_EQ(static_cast<char>(buffer[0]), 'l');
    EXPECT_FALSE(fs.OpenFile(dir.Path("a")));  // a folder is not a file
    ASSERT_EQ(::mkfifo(dir.Path("pipe").c_str(), 0600), 0);
    EXPECT_FALSE(fs.OpenFile(dir.Path("pipe")));  // returns at once, with no writer
    EXPECT_EQ(fs.SystemFolder(), "/usr");
}

TEST(LinuxFileSystem, ChildFoldersOpenRelativeToTheirParentAndNeverThroughALink)
{
    testing::TempDir dir;
    dir.Write("real/x.txt", "x");
    dir.Symlink(dir.Path("real"), "link");
    LinuxFileSystem fs;
    auto parent = fs.OpenDirectory(nullptr, {}, dir.Path() + "/").listing;
    ASSERT_TRUE(parent);
    EXPECT_TRUE(fs.OpenDirectory(parent.get(), "real", dir.Path("real/")).listing);
    EXPECT_FALSE(fs.OpenDirectory(parent.get(), "link", dir.Path("link/")).listing);
}

// A folder listed and kept open for its files after its listing is gone; nothing when it cannot be.
std::unique_ptr<FolderHandle> KeptOpen(LinuxFileSystem& fs, const std::string& folder)
{
    auto listing = fs.OpenDirectory(nullptr, {}, folder).listing;
    return listing ? listing->KeepOpen([folder] { return folder; }) : nullptr;
}

TEST(LinuxFileSystem, AKeptFolderOpensItsFilesByNameWithinABudget)
{
    testing::TempDir dir;
    dir.Write("a/b.txt", "hello");
    dir.Write("a/sub/c.txt", "c");
    ASSERT_EQ(::mkfifo(dir.Path("a/pipe").c_str(), 0600), 0);
    LinuxFileSystem fs;
    const std::unique_ptr<FolderHandle> kept = KeptOpen(fs, dir.Path("a/"));
    ASSERT_TRUE(kept);
    // The handle outlives its listing and still finds the file after the folder is renamed.
    ASSERT_EQ(::rename(dir.Path("a").c_str(), dir.Path("moved").c_str()), 0);
    auto reader = fs.OpenFileIn(kept.get(), dir.Path("a/"), "b.txt");
    ASSERT_TRUE(reader);
    std::byte buffer[8];
    EXPECT_EQ(reader->ReadAt(buffer, 0), 5);
    EXPECT_FALSE(fs.OpenFileIn(kept.get(), dir.Path("a/"), "sub"));   // a folder is not a file
    EXPECT_FALSE(fs.OpenFileIn(kept.get(), dir.Path("a/"), "pipe"));  // nor a FIFO, without waiting
    // Without a handle the full path is used.
    EXPECT_TRUE(fs.OpenFileIn(nullptr, dir.Path("moved/"), "b.txt"));

    // Handles are limited (they hold descriptors); one given back makes room for another.
    auto listing = fs.OpenDirectory(nullptr, {}, dir.Path("moved/")).listing;
    std::vector<std::unique_ptr<FolderHandle>> handles;
    const auto moved = [&] { return dir.Path("moved/"); };
    while (auto h = listing->KeepOpen(moved)) {
        handles.push_back(std::move(h));
        ASSERT_LT(handles.size(), 10'000'000u);
    }
    EXPECT_GT(handles.size(), 100u);
    EXPECT_FALSE(listing->KeepOpen(moved));
    handles.pop_back();
    EXPECT_TRUE(listing->KeepOpen(moved));
}

// Takes every descriptor the process may still open, under a soft limit lowered for the while,
// and gives them back when it goes.
class AllDescriptorsTaken {
public:
    AllDescriptorsTaken()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        struct rlimit low = m_saved;
        low.rlim_cur = std::min<rlim_t>(low.rlim_cur, 256);
        ::setrlimit(RLIMIT_NOFILE, &low);
        for (int fd; (fd = ::open("/", O_PATH | O_CLOEXEC)) >= 0;)
            m_taken.push_back(fd);
    }
    ~AllDescriptorsTaken()
    {
        for (const int fd : m_taken)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    AllDescriptorsTaken(const AllDescriptorsTaken&) = delete;
    AllDescriptorsTaken& operator=(const AllDescriptorsTaken&) = delete;

private:
    struct rlimit m_saved {};
    std::vector<int> m_taken;
};

// With no descriptor left, an open lets the oldest kept folder go and is tried again; the folder
// let go opens its files by the path its handle was given. With nothing left to let go, a folder
// that cannot be opened says it was only for want of descriptors, so that the walk can make room.
TEST(LinuxFileSystem, AnOpenShortOfDescriptorsLetsKeptFoldersGo)
{
    testing::TempDir dir;
    dir.Write("a/b.txt", "in a");
    dir.Write("c.txt", "c");
    LinuxFileSystem fs;
    const std::unique_ptr<FolderHandle> kept = KeptOpen(fs, dir.Path("a/"));
    ASSERT_TRUE(kept);
    const AllDescriptorsTaken taken;
    EXPECT_TRUE(fs.OpenFile(dir.Path("c.txt")));
    auto reader = fs.OpenFileIn(kept.get(), "", "b.txt");
    ASSERT_TRUE(reader);
    std::byte buffer[8];
    EXPECT_EQ(reader->ReadAt(buffer, 0), 4);

    const auto opened = fs.OpenDirectory(nullptr, {}, dir.Path("a/"));
    EXPECT_FALSE(opened.listing);
    EXPECT_TRUE(opened.outOfDescriptors);
    EXPECT_FALSE(fs.OpenFileIn(kept.get(), "", "b.txt"));
    reader.reset();
    EXPECT_FALSE(fs.OpenDirectory(nullptr, {}, dir.Path("none/")).outOfDescriptors);
    EXPECT_TRUE(fs.OpenDirectory(nullptr, {}, dir.Path("a/")).listing);
}

// A copy already in the trash is no copy to keep: trash folders carry the system bit, so the
// walk passes them over and the folder tree does not list them. They are the home trash, .Trash
// and .Trash-* where a trash's territory begins (the top of a file system), and anywhere else a
// folder shaped like a trash (as the source folder of a bind mount holds the trash made through
// the bind mount).
TEST(LinuxFileSystem, TrashFoldersCarryTheSystemBit)
{
    testing::TempDir dir;
    dir.MakeDir("home/.local/share/Trash/files");
    dir.MakeDir("home/Trash");  // not the home trash
    for (const char* shaped : {"home/.Trash-1000/files", "home/.Trash-1000/info", "home/.Trash/1000/files",
                               "home/.Trash/1000/info", "home/.Trash-1000x/files", "home/.Trash-1000x/info",
                               "home/.Trash-7/files", "home/lone/.Trash/files", "home/lone/.Trash/info"})
        dir.MakeDir(shaped);
    dir.Symlink(dir.Path("home/.Trash-1000"), "home/.Trash-42");
    LinuxFileSystem fs(dir.Path("home/.local/share/Trash"));
    auto share = List(fs, dir.Path("home/.local/share"));
    EXPECT_EQ(share["Trash"].attributes, Attr::Directory | Attr::System);
    auto home = List(fs, dir.Path("home"));
    EXPECT_EQ(home[".Trash-1000"].attributes, Attr::Directory | Attr::Hidden | Attr::System);
    EXPECT_EQ(home[".Trash"].attributes, Attr::Directory | Attr::Hidden | Attr::System);
    EXPECT_EQ(home["Trash"].attributes, Attr::Directory);
    // Not a trash's name, not its shape (no info/), or not its place in the tree (a .Trash holds
    // numbered folders): ordinary hidden folders. A link is a link.
    EXPECT_EQ(home[".Trash-1000x"].attributes, Attr::Directory | Attr::Hidden);
    EXPECT_EQ(home[".Trash-7"].attributes, Attr::Directory | Attr::Hidden);
    EXPECT_EQ(List(fs, dir.Path("home/lone"))[".Trash"].attributes, Attr::Directory | Attr::Hidden);
    EXPECT_EQ(home[".Trash-42"].attributes, Attr::ReparsePoint | Attr::Directory | Attr::Hidden);

    const std::string mount = dir.MakeDir("disk");
    const std::string command = "mount -t tmpfs -o size=1m twinsift-test '" + mount + "' 2>/dev/null";
    if (::geteuid() != 0 || std::system(command.c_str()) != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    for (const char* name : {".Trash", ".Trash-1000", ".Trash-0", "sub"})
        dir.MakeDir(std::string("disk/") + name);
    dir.MakeDir("disk/sub/.Trash-0");
    auto top = List(fs, mount);
    auto sub = List(fs, mount + "/sub");
    [[maybe_unused]] const int unmounted = std::system(("umount -l '" + mount + "'").c_str());
    for (const char* name : {".Trash", ".Trash-1000", ".Trash-0"})
        EXPECT_EQ(top[name].attributes, Attr::Directory | Attr::Hidden | Attr::System) << name;
    EXPECT_EQ(top["sub"].attributes, Attr::Directory);
    EXPECT_EQ(sub[".Trash-0"].attributes, Attr::Directory | Attr::Hidden);
}


// The file systems a batch reader comes from: the kernel's io_uring where it grants one, and the
// one-by-one reads of a kernel that refuses it.
std::vector<std::unique_ptr<LinuxFileSystem>> BothWays(const testing::TempDir& dir)
{
    std::vector<std::unique_ptr<LinuxFileSystem>> ways;
    ways.push_back(std::make_unique<LinuxFileSystem>(dir.Path("trash"), 0));
    ways.push_back(std::make_unique<LinuxFileSystem>(dir.Path("trash"), ENOSYS));
    return ways;
}

bool KernelGrantsRings()
{
    std::ifstream disabled("/proc/sys/kernel/io_uring_disabled");
    int value = 0;
    return !(disabled >> value) || value == 0;
}

TEST(LinuxFileSystem, ABatchReaderFallsBackToOneByOneWhereTheKernelRefusesRings)
{
    testing::TempDir dir;
    const auto ways = BothWays(dir);
    EXPECT_TRUE(dynamic_cast<OneByOneBatchReader*>(ways[1]->NewBatchReader().get()));
    if (KernelGrantsRings()) {
        EXPECT_FALSE(dynamic_cast<OneByOneBatchReader*>(ways[0]->NewBatchReader().get()));
    }
}

std::optional<FileReader::State> StateOf(const std::string& path)
{
    struct statx sx {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_SIZE | STATX_MTIME | STATX_CTIME, &sx) != 0)
        return std::nullopt;
    return FileReader::State{sx.stx_size, {sx.stx_mtime.tv_sec, static_cast<std::int32_t>(sx.stx_mtime.tv_nsec)},
                             {sx.stx_ctime.tv_sec, static_cast<std::int32_t>(sx.stx_ctime.tv_nsec)}};
}

bool operator==(const FileReader::State& a, const FileReader::State& b)
{
    return a.size == b.size && a.modified == b.modified && a.changed == b.changed;
}

// Every file of a batch gives what opening and reading it alone gives: its bytes, read only as
// a regular file and never through a link, a FIFO without waiting, and the state after the reads;
// through a kept folder or by path, with a ring or without.
TEST(LinuxFileSystem, ABatchReadsEachFileAsOpeningItAloneWould)
{
    testing::TempDir dir;
    std::string random(10000, '\0');
    for (std::size_t i = 0; i < random.size(); ++i)
        random[i] = static_cast<char>((i * 7919 + i / 13) % 251);
    enum Kind { File, Missing, Fifo, Link, Folder };
    const struct Case {
        const char* name;
        Kind kind;
        std::string content;
        std::vector<std::pair<std::uint64_t, std::size_t>> parts;  // offset, length
        int error;
    } cases[] = {
        {"empty", File, "", {}, 0},
        {"one", File, "x", {{0, 1}}, 0},
        {"block", File, random.substr(0, 4096), {{0, 4096}}, 0},
        {"headtail", File, random, {{0, 4096}, {10000 - 4096, 4096}}, 0},
        {"beyondtheend", File, "ten bytes!", {{0, 4096}}, 0},
        {"missing", Missing, "", {{0, 4096}}, ENOENT},
        {"pipe", Fifo, "", {{0, 4096}}, 0},
        {"link", Link, "", {{0, 4096}}, ELOOP},
        {"folder", Folder, "", {{0, 4096}}, 0},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Path("d/" + std::string(c.name));
        if (c.kind == File)
            dir.Write("d/" + std::string(c.name), c.content);
        else if (c.kind == Fifo)
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        else if (c.kind == Link)
            dir.Symlink(dir.Path("d/headtail"), "d/" + std::string(c.name));
        else if (c.kind == Folder)
            dir.MakeDir("d/" + std::string(c.name));
    }
    for (const auto& fs : BothWays(dir)) {
        const std::unique_ptr<FolderHandle> kept = KeptOpen(*fs, dir.Path("d/"));
        ASSERT_TRUE(kept);
        const std::unique_ptr<BatchReader> batch = fs->NewBatchReader();
        for (const FolderHandle* folder : std::initializer_list<const FolderHandle*>{kept.get(), nullptr}) {
            SCOPED_TRACE(::testing::Message() << (folder ? "kept folder" : "by path") << ", "
                                            << (dynamic_cast<OneByOneBatchReader*>(batch.get()) ? "one by one" : "ring"));
            std::vector<std::vector<std::byte>> buffers;
            std::vector<std::vector<BatchReader::Part>> parts;
            for (const Case& c : cases) {
                auto& mine = parts.emplace_back();
                for (const auto& [offset, length] : c.parts)
                    mine.push_back({offset, std::span(buffers.emplace_back(length).data(), length)});
            }
            for (std::size_t i = 0; i < std::size(cases); ++i)
                batch->Add(folder, folder ? std::string() : dir.Path("d/"), cases[i].name, parts[i]);
            const std::span<const BatchReader::Outcome> outcomes = batch->Run();
            ASSERT_EQ(outcomes.size(), std::size(cases));
            for (std::size_t i = 0; i < std::size(cases); ++i) {
                const Case& c = cases[i];
                SCOPED_TRACE(c.name);
                const BatchReader::Outcome& o = outcomes[i];
                EXPECT_EQ(o.opened, c.kind == File);
                EXPECT_FALSE(o.ranShort);
                EXPECT_EQ(o.error, c.error);
                if (c.kind != File)
                    continue;
                EXPECT_EQ(o.sizeWhenOpened, c.content.size());
                ASSERT_TRUE(o.stateAfter);
                EXPECT_TRUE(*o.stateAfter == *StateOf(dir.Path("d/" + std::string(c.name))));
                for (const BatchReader::Part& part : parts[i]) {
                    const std::string expected = c.content.substr(std::min<std::size_t>(part.offset, c.content.size()),
                                                                  part.into.size());
                    ASSERT_EQ(part.got, static_cast<std::ptrdiff_t>(expected.size()));
                    EXPECT_EQ(std::string(reinterpret_cast<const char*>(part.into.data()), expected.size()), expected);
                }
            }
        }
    }
}

// One file read by a batch of its own, into one part.
BatchReader::Outcome ReadAlone(BatchReader& batch, const FolderHandle* folder, const char* name,
                               BatchReader::Part& part)
{
    batch.Add(folder, {}, name, std::span(&part, 1));
    const std::span<const BatchReader::Outcome> outcomes = batch.Run();
    return outcomes.size() == 1 ? outcomes[0] : BatchReader::Outcome{};
}

// The state a batch reports is the file's after the reads, not the listing's: a file written to
// since it was listed shows its new times, by which it counts as changed during the scan.
TEST(LinuxFileSystem, ABatchReportsAFileWrittenSinceItWasListedAsItIsNow)
{
    testing::TempDir dir;
    dir.Write("d/f", "before");
    for (const auto& fs : BothWays(dir)) {
        const std::optional<FileReader::State> listed = StateOf(dir.Path("d/f"));
        struct timespec times[2] = {{0, UTIME_OMIT}, {1'000'000, 0}};  // a last write long before
        ASSERT_EQ(::utimensat(AT_FDCWD, dir.Path("d/f").c_str(), times, 0), 0);
        std::vector<std::byte> buffer(6);
        BatchReader::Part part{0, buffer};
        const BatchReader::Outcome read = ReadAlone(*fs->NewBatchReader(), KeptOpen(*fs, dir.Path("d/")).get(), "f", part);
        ASSERT_TRUE(read.stateAfter && listed);
        EXPECT_FALSE(*read.stateAfter == *listed);
        EXPECT_TRUE(*read.stateAfter == *StateOf(dir.Path("d/f")));
        EXPECT_EQ(part.got, 6);
    }
}

// Short of descriptors, a batch lets kept folders go as an open alone does; a file it still
// cannot open says so, and opens in a later batch once the batch's own hold on its folder is gone.
TEST(LinuxFileSystem, ABatchShortOfDescriptorsSaysSoAndOpensTheFileLater)
{
    testing::TempDir dir;
    dir.Write("a/b.txt", "in a");
    for (const auto& fs : BothWays(dir)) {
        const std::unique_ptr<FolderHandle> kept = KeptOpen(*fs, dir.Path("a/"));
        ASSERT_TRUE(kept);
        const std::unique_ptr<BatchReader> batch = fs->NewBatchReader();
        const AllDescriptorsTaken taken;
        std::vector<std::byte> buffer(4);
        BatchReader::Part part{0, buffer};
        const BatchReader::Outcome first = ReadAlone(*batch, kept.get(), "b.txt", part);
        if (!first.opened) {
            EXPECT_TRUE(first.ranShort);
            EXPECT_TRUE(ReadAlone(*batch, kept.get(), "b.txt", part).opened);
        }
        EXPECT_EQ(part.got, 4);
        EXPECT_EQ(std::memcmp(buffer.data(), "in a", 4), 0);
    }
}

}  // namespace
}  // namespace twinsift
