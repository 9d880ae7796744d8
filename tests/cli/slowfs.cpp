// slowfs MOUNTPOINT FLAGFILE SECONDS: a file system whose reads hang, as a failing disk's or a
// hung network mount's do. It holds two equal files of 1 MiB, slow1.bin and slow2.bin; listing
// and looking at them answers at once, but every read of their contents first writes FLAGFILE
// (so a test knows a read is under way) and then sleeps SECONDS. Runs in the foreground until
// unmounted.

#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr off_t kSize = 1 << 20;
std::string g_flag;
unsigned g_seconds = 60;

bool IsFile(const char* path)
{
    return std::strcmp(path, "/slow1.bin") == 0 || std::strcmp(path, "/slow2.bin") == 0;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info*)
{
    std::memset(st, 0, sizeof *st);
    if (std::strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (!IsFile(path))
        return -ENOENT;
    st->st_mode = S_IFREG | 0644;
    st->st_nlink = 1;
    st->st_size = kSize;
    st->st_mtime = 1'600'000'000;
    st->st_ctime = 1'600'000'000;
    return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags)
{
    if (std::strcmp(path, "/") != 0)
        return -ENOENT;
    for (const char* name : {".", "..", "slow1.bin", "slow2.bin"})
        fill(buffer, name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

int Open(const char* path, fuse_file_info* info)
{
    if (!IsFile(path))
        return -ENOENT;
    info->direct_io = 1;  // every read reaches this program, none is answered from a cache
    return 0;
}

int Read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info*)
{
    if (!IsFile(path))
        return -ENOENT;
    if (const int fd = ::open(g_flag.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600); fd >= 0)
        ::close(fd);
    ::sleep(g_seconds);
    if (offset >= kSize)
        return 0;
    const auto n = static_cast<size_t>(std::min<off_t>(static_cast<off_t>(size), kSize - offset));
    std::memset(buffer, 's', n);
    return static_cast<int>(n);
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: slowfs MOUNTPOINT FLAGFILE SECONDS\n");
        return 2;
    }
    g_flag = argv[2];
    g_seconds = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
    fuse_operations operations{};
    operations.getattr = GetAttr;
    operations.readdir = ReadDir;
    operations.open = Open;
    operations.read = Read;
    char* args[] = {argv[0], const_cast<char*>("-f"), argv[1], nullptr};
    return fuse_main(3, args, &operations, nullptr);
}
