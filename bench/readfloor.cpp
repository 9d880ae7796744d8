// The least a scan of a folder can spend on the system, for scripts/bench.sh's "floor" row: one
// thread walks the folder (each entry listed and looked at, links not followed), then reads every
// non-empty file that shares its size with another once, whole, between the two looks a safe
// read needs (after the open, after the last read), hashing the bytes with the cheapest hash at
// hand. Nothing is grouped, nothing else is kept, and no file is read twice.
//
// Where the files of a size are copies of each other (the system and small corpora) a scan
// cannot read less than this; where they differ early (media) a scan may read only their heads,
// and this is no bound there.
//
// Usage: readfloor [--walk] FOLDER. Prints the files met, the files read and the bytes read.
// With --walk it reads nothing: the least a re-scan that reads no file can spend, on one thread.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <dirent.h>
#define XXH_STATIC_LINKING_ONLY  // the state on the stack
#include <xxhash.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr unsigned kLook = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_INO;
constexpr int kReadFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

struct File {
    std::uint32_t folder;
    std::string name;
    std::uint64_t size;
};

struct Walk {
    std::vector<std::string> folders;
    std::vector<File> files;
};

bool IsDots(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

void WalkFolder(int fd, const std::string& path, Walk& walk)
{
    const auto index = static_cast<std::uint32_t>(walk.folders.size());
    walk.folders.push_back(path);
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return;
    }
    std::vector<std::string> below;
    while (const dirent* e = ::readdir(listing)) {
        if (IsDots(e->d_name))
            continue;
        struct statx sx {};
        if (::statx(fd, e->d_name, AT_SYMLINK_NOFOLLOW, kLook, &sx) != 0)
            continue;
        if (S_ISDIR(sx.stx_mode))
            below.emplace_back(e->d_name);
        else if (S_ISREG(sx.stx_mode) && sx.stx_size > 0)
            walk.files.push_back(File{index, e->d_name, sx.stx_size});
    }
    for (const std::string& name : below) {
        const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0)
            WalkFolder(child, path + "/" + name, walk);
    }
    ::closedir(listing);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool walkOnly = argc == 3 && std::string(argv[1]) == "--walk";
    if (argc != 2 && !walkOnly) {
        std::fprintf(stderr, "usage: readfloor [--walk] FOLDER\n");
        return 2;
    }
    const char* folder = argv[argc - 1];
    Walk walk;
    const int root = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        std::perror(folder);
        return 1;
    }
    WalkFolder(root, folder, walk);
    if (walkOnly) {
        std::printf("%zu files met\n", walk.files.size());
        return 0;
    }

    std::unordered_map<std::uint64_t, std::uint32_t> sizes;
    for (const File& f : walk.files)
        ++sizes[f.size];
    static char block[128 << 10];
    std::uint64_t read = 0;
    std::uint64_t bytes = 0;
    XXH64_hash_t mixed = 0;
    int folderFd = -1;
    std::uint32_t openFolder = UINT32_MAX;
    for (const File& f : walk.files) {
        if (sizes[f.size] < 2)
            continue;
        if (f.folder != openFolder) {  // the files of a folder follow one another
            if (folderFd >= 0)
                ::close(folderFd);
            folderFd = ::open(walk.folders[f.folder].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            openFolder = f.folder;
        }
        const int fd = ::openat(folderFd, f.name.c_str(), kReadFlags);
        if (fd < 0)
            continue;
        struct statx sx {};
        if (::statx(fd, "", AT_EMPTY_PATH, kLook, &sx) == 0 && S_ISREG(sx.stx_mode)) {
            XXH3_state_t state;
            XXH3_64bits_reset(&state);
            std::uint64_t got = 0;
            while (got < f.size) {
                const ssize_t n = ::read(fd, block, std::min<std::uint64_t>(sizeof block, f.size - got));
                if (n <= 0)
                    break;
                XXH3_64bits_update(&state, block, static_cast<std::size_t>(n));
                got += static_cast<std::uint64_t>(n);
            }
            ::statx(fd, "", AT_EMPTY_PATH, kLook, &sx);
            mixed += XXH3_64bits_digest(&state);
            ++read;
            bytes += got;
        }
        ::close(fd);
    }
    if (folderFd >= 0)
        ::close(folderFd);
    std::printf("%zu files met, %llu read, %llu bytes (%016llx)\n", walk.files.size(),
                static_cast<unsigned long long>(read), static_cast<unsigned long long>(bytes),
                static_cast<unsigned long long>(mixed));
    return 0;
}
