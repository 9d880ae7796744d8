#include "savefile.h"

#include "uniquefd.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace twinsift {

SaveResult SaveWholeFile(const std::string& path, std::string_view bytes)
{
    // Made as any new file is (the umask applies); O_EXCL so nothing of that name is touched.
    const std::string temporary = path + ".saving-" + std::to_string(::getpid());
    Fd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd)
        return {false, std::strerror(errno)};
    const auto fail = [&temporary](int error) {
        ::unlink(temporary.c_str());
        return SaveResult{false, std::strerror(error)};
    };
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(n < 0 ? errno : EIO);
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.get()) != 0)
        return fail(errno);
    if (::close(fd.release()) != 0)
        return fail(errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return fail(errno);
    return {true, {}};
}

}  // namespace twinsift
