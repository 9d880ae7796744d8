#include "terminal.h"

#include <linux/futex.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cerrno>
#include <climits>
#include <cstring>

namespace twinsift {
namespace {

std::atomic<int> g_interrupts{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch lock-free atomics");
// The count waiters wait on: a futex word, which a signal handler may wake (a system call is
// safe there; a lock is not).
std::atomic<unsigned> g_ticket{0};
static_assert(sizeof g_ticket == sizeof(std::uint32_t), "a futex word is 32 bits");

void WakeTicketWaiters()
{
    g_ticket.fetch_add(1);
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&g_ticket), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

extern "C" void OnInterrupt(int)
{
    const int saved = errno;
    if (g_interrupts.fetch_add(1, std::memory_order_relaxed) > 0)
        ::_exit(130);
    WakeTicketWaiters();
    errno = saved;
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

unsigned InterruptTicket()
{
    return g_ticket.load();
}

void WaitForInterrupt(unsigned ticket, std::chrono::milliseconds limit)
{
    struct timespec wait {};
    wait.tv_sec = static_cast<time_t>(limit.count() / 1000);
    wait.tv_nsec = static_cast<long>(limit.count() % 1000) * 1000000L;
    // Returns at once when the count moved on since the ticket; EINTR and a spurious wake-up
    // return early, which a caller that looks again anyway does not mind.
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&g_ticket), FUTEX_WAIT_PRIVATE, ticket, &wait, nullptr, 0);
}

void WakeInterruptWaiters()
{
    WakeTicketWaiters();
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
