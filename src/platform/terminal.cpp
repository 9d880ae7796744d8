#include "terminal.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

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

}  // namespace twinsift
