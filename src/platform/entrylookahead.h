#pragma once

#include "uniquefd.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace twinsift {

class EntryLookAhead;

// The entries of one folder's listing, each looked at (statx, links not followed) once: in order
// by the walk, and ahead of it by the look-ahead thread (EntryLookAhead) while that one has
// nothing newer to do, so that the walk mostly finds its next entry looked at already. Whichever
// thread takes an entry first looks at it. The thread keeps at most a window's worth of entries
// ahead of the walk, so a folder of any size costs the same small memory.
class LookedListing {
public:
    // `names` are the entries' names, each ended by a zero byte; `folder` is the listed folder,
    // as long as the walk holds it open.
    LookedListing(std::string names, std::weak_ptr<const Fd> folder, unsigned mask, EntryLookAhead* ahead);
    LookedListing(const LookedListing&) = delete;
    LookedListing& operator=(const LookedListing&) = delete;

    // The walk's next entry: its name, and whether it could be looked at (into `sx`); false once
    // every entry was handed out. `fd` is the folder's descriptor, for an entry the walk looks at
    // itself.
    bool Next(int fd, const char*& name, struct statx& sx, bool& looked);

    // For the look-ahead thread: whether it may look at an entry now, and looking at those it
    // may. Both only on that thread.
    bool MayLookAhead() const;
    void LookAhead();

private:
    static constexpr std::size_t kWindow = 256;  // entries looked at ahead of the walk, at most
    static constexpr std::size_t kLead = 8;      // how far ahead of the walk the thread starts

    // An entry's slot: `tag` is its index times 4 plus its state. An index's slot is reused once
    // the walk took the entry a window before it.
    enum : std::uint64_t { kTaken = 1, kLooked = 2, kGone = 3 };
    struct Slot {
        std::atomic<std::uint64_t> tag{0};
        struct statx sx {};
    };

    // The next entry the look-ahead thread looks at, the walk being at `walk`.
    std::size_t AheadFrom(std::size_t walk) const;
    // Takes entry `i` for this thread when no thread took it yet.
    bool Take(std::size_t i);
    // Looks at entry `i`, taken by this thread; `ahead` on the look-ahead thread.
    void Look(int fd, std::size_t i, bool ahead);
    static constexpr int kSpins = 2000;  // how long the walk waits for a look without sleeping

    const std::string m_names;
    std::vector<std::uint32_t> m_starts;  // where each name starts in m_names
    const std::weak_ptr<const Fd> m_folder;
    const unsigned m_mask;
    EntryLookAhead* const m_ahead;
    std::size_t m_slotCount = 1;
    std::unique_ptr<Slot[]> m_slots;
    std::atomic<std::size_t> m_walkNext{0};  // the walk took the entries before this one
    std::size_t m_aheadNext = 0;             // the look-ahead thread's next entry
    // Where the walk was when the look-ahead thread stopped at the window's end: once the walk
    // is half a window on, it wakes the thread. kNotStalled when the thread did not stop so.
    static constexpr std::size_t kNotStalled = SIZE_MAX;
    std::atomic<std::size_t> m_stalledAt{kNotStalled};
    std::atomic<bool> m_walkWaits{false};  // the walk sleeps until the thread's look is done
};

// The thread that looks at the entries of the listings being walked ahead of the walk, on a
// core of its own: the newest listing first, where the walk is.
class EntryLookAhead {
public:
    EntryLookAhead() = default;
    ~EntryLookAhead();
    EntryLookAhead(const EntryLookAhead&) = delete;
    EntryLookAhead& operator=(const EntryLookAhead&) = delete;

    // A listing just read, to look ahead in while the walk holds it.
    void Add(const std::shared_ptr<LookedListing>& listing);
    // A listing the thread stopped at has room again.
    void Wake();

private:
    void Loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::weak_ptr<LookedListing>> m_listings;  // oldest first
    bool m_woken = false;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace twinsift
