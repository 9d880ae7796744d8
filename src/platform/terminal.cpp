#include "terminal.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

namespace twinsift {
namespace {

std::atomic<int> g_interrupts{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch lock-free atomics");

extern "C" void OnInterrupt(int)
{
    if (g_interrupts.fetch_add(1, std::memory_order_relaxed) > 0)
        ::_exit(130);
}

}  // namespace

void CatchInterrupts()
{
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // a read or write under way goes on after the first one
    ::sigaction(SIGINT, &action, nullptr);
}

bool Interrupted()
{
    return g_interrupts.load(std::memory_order_relaxed) > 0;
}

bool StandardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

std::string CurrentFolder()
{
    std::string path(PATH_MAX, '\0');
    while (!::getcwd(path.data(), path.size())) {
        if (errno != ERANGE)
            return {};
        path.resize(path.size() * 2);
    }
    path.resize(std::strlen(path.c_str()));
    // Linux names a current folder that was removed, or lies outside the process's root, in a
    // way that is no path.
    return path.starts_with('/') ? path : std::string();
}

std::streamsize StandardOutputBuffer::xsputn(const char* text, std::streamsize count)
{
    std::streamsize written = 0;
    while (m_error == 0 && written < count) {
        const ssize_t n = ::write(STDOUT_FILENO, text + written, static_cast<std::size_t>(count - written));
        if (n > 0)
            written += n;
        else if (n == 0 || errno != EINTR)
            m_error = n == 0 ? EIO : errno;
    }
    return written;
}

StandardOutputBuffer::int_type StandardOutputBuffer::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

}  // namespace twinsift
