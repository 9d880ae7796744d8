#pragma once

// Threads that read files, and a stop that never waits for a read.
//
// A read from a failing disk or a hung network mount may take seconds or never end; a stop must
// not wait for it. Every read, which may wait for the disk, goes through WhileWaiting, which
// marks the thread as waiting meanwhile; a call in it may touch only what the thread owns (its
// open file, its buffers), since what the read is for may be gone before it returns. A stop lets every thread finish
// what it is doing but a wait: a thread caught waiting is abandoned on the spot and left to
// finish its call on its own. When that call returns, the thread finds itself abandoned and
// ends at once, throwing Abandoned up its own stack, touching nothing but what it owns: whatever
// it was reading for may be long gone.

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace twinsift::matching {

// Thrown into an abandoned thread as its wait ends; its loop lets it end the thread.
struct Abandoned {};

namespace readerthreads {

enum Phase : int { Working, Waiting, Given, Ended };

struct ThreadPhase {
    std::atomic<int> phase{Working};
};

// The phase of the reader thread running on this thread, none on any other.
inline thread_local ThreadPhase* t_phase = nullptr;

}  // namespace readerthreads

// Runs `call`, a call that may wait for the disk; throws Abandoned when the thread was abandoned
// meanwhile. On threads not started by ReaderThreads it just runs the call.
template <typename Call>
decltype(auto) WhileWaiting(Call&& call)
{
    using namespace readerthreads;
    ThreadPhase* self = t_phase;
    if (!self)
        return call();
    self->phase.store(Waiting, std::memory_order_seq_cst);
    decltype(auto) result = call();
    int expected = Waiting;
    if (!self->phase.compare_exchange_strong(expected, Working, std::memory_order_seq_cst))
        throw Abandoned{};
    return result;
}

class ReaderThreads {
public:
    ReaderThreads() = default;
    ~ReaderThreads();
    ReaderThreads(const ReaderThreads&) = delete;
    ReaderThreads& operator=(const ReaderThreads&) = delete;

    // Starts a thread running `loop`, which returns when told to end (or throws Abandoned).
    void Start(std::function<void()> loop);

    // Once every thread was told to end: waits for those working, abandons those waiting for
    // the disk. Returns as soon as no thread is working.
    void EndWithoutWaitingForReads();

    bool Empty() const { return m_threads.empty(); }

private:
    struct Running {
        std::thread thread;
        std::shared_ptr<readerthreads::ThreadPhase> phase;
    };
    std::vector<Running> m_threads;
};

}  // namespace twinsift::matching
