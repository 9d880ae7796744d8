/*
 * Runs reader threads and ends them through one atomic phase per thread: the stop polls the
 * phases, joins threads that ended, detaches those inside a read and sleeps briefly while others
 * still work.
 */
#include "readerthreads.h"

#include <chrono>

namespace twinsift::matching {

using namespace readerthreads;

ReaderThreads::~ReaderThreads()
{
    EndWithoutWaitingForReads();
}

void ReaderThreads::Start(std::function<void()> loop)
{
    // Owned by both sides, since a detached thread still uses its phase after its Running entry is
    // erased.
    auto phase = std::make_shared<ThreadPhase>();
    std::thread thread([phase, loop = std::move(loop)] {
        t_phase = phase.get();
        try {
            loop();
        } catch (const Abandoned&) {
            return;  // whoever started it has gone on without it
        }
        phase->phase.store(Ended, std::memory_order_seq_cst);
    });
    m_threads.push_back(Running{std::move(thread), std::move(phase)});
}

void ReaderThreads::EndWithoutWaitingForReads()
{
    while (!m_threads.empty()) {
        std::erase_if(m_threads, [](Running& r) {
            int expected = Waiting;
            // For one wait, either this exchange or the one ending WhileWaiting succeeds, not
            // both; on failure `expected` receives the phase found, tested below.
            if (r.phase->phase.compare_exchange_strong(expected, Given, std::memory_order_seq_cst)) {
                r.thread.detach();
                return true;
            }
            if (expected == Ended) {
                r.thread.join();
                return true;
            }
            return false;  // working: it ends soon, having been told to
        });
        if (!m_threads.empty())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

}  // namespace twinsift::matching
