#include "entrylookahead.h"

#include <algorithm>
#include <cstring>

namespace twinsift {

LookedListing::LookedListing(std::string names, std::weak_ptr<const Fd> folder, unsigned mask,
                             EntryLookAhead* ahead)
    : m_names(std::move(names)),
      m_folder(std::move(folder)),
      m_mask(mask),
      m_ahead(ahead)
{
    for (std::size_t at = 0; at < m_names.size(); at += std::strlen(m_names.data() + at) + 1)
        m_starts.push_back(static_cast<std::uint32_t>(at));
    m_slotCount = std::clamp<std::size_t>(m_starts.size(), 1, kWindow);
    m_slots = std::make_unique<Slot[]>(m_slotCount);
}

bool LookedListing::Take(std::size_t i)
{
    std::atomic<std::uint64_t>& tag = m_slots[i % m_slotCount].tag;
    const std::uint64_t mine = i * 4 + kTaken;
    std::uint64_t seen = tag.load(std::memory_order_acquire);
    while (seen < mine)  // free, or last held an entry a window before
        if (tag.compare_exchange_weak(seen, mine, std::memory_order_acq_rel))
            return true;
    return false;
}

void LookedListing::Look(int fd, std::size_t i, bool ahead)
{
    Slot& slot = m_slots[i % m_slotCount];
    const bool looked = ::statx(fd, m_names.data() + m_starts[i], AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, m_mask,
                                &slot.sx) == 0;
    slot.tag.store(i * 4 + (looked ? kLooked : kGone));
    // A wake-up costs a system call: only for a walk that waits for this very look.
    if (ahead && m_walkWaits.load())
        slot.tag.notify_all();
}

bool LookedListing::Next(int fd, const char*& name, struct statx& sx, bool& looked)
{
    const std::size_t i = m_walkNext.load(std::memory_order_relaxed);
    if (i >= m_starts.size())
        return false;
    name = m_names.data() + m_starts[i];
    Slot& slot = m_slots[i % m_slotCount];
    if (Take(i))
        Look(fd, i, false);
    std::uint64_t tag = slot.tag.load(std::memory_order_acquire);
    // The look-ahead thread is at it: a look takes a few microseconds, unless the folder's
    // entries must come from the disk.
    const std::uint64_t taken = i * 4 + kTaken;
    for (int spins = 0; tag == taken && spins < kSpins; ++spins) {
        __builtin_ia32_pause();
        tag = slot.tag.load(std::memory_order_acquire);
    }
    if (tag == taken) {
        m_walkWaits.store(true);
        while ((tag = slot.tag.load()) == taken)
            slot.tag.wait(taken);
        m_walkWaits.store(false);
    }
    looked = tag == i * 4 + kLooked;
    if (looked)
        sx = slot.sx;
    // The slot may be reused from now on. The walk's step and the thread's stop are ordered
    // against each other (sequentially consistent), so that one of them always sees the other.
    m_walkNext.store(i + 1);
    const std::size_t stalled = m_stalledAt.load();
    if (stalled != kNotStalled && i + 1 >= stalled + m_slotCount / 2) {
        m_stalledAt.store(kNotStalled);
        m_ahead->Wake();
    }
    return true;
}

// Right behind the walk, the thread would keep it waiting for each look it is at: it starts a lead
// ahead, and the walk looks at what is in between itself.
std::size_t LookedListing::AheadFrom(std::size_t walk) const
{
    return m_aheadNext < walk + 2 ? walk + kLead : m_aheadNext;
}

bool LookedListing::MayLookAhead() const
{
    const std::size_t walk = m_walkNext.load(std::memory_order_acquire);
    const std::size_t next = AheadFrom(walk);
    return next < m_starts.size() && next < walk + m_slotCount && !m_folder.expired();
}

void LookedListing::LookAhead()
{
    const std::shared_ptr<const Fd> folder = m_folder.lock();
    if (!folder)
        return;  // the walk let the folder go: it looked at everything first
    for (;;) {
        const std::size_t walk = m_walkNext.load(std::memory_order_acquire);
        m_aheadNext = AheadFrom(walk);
        if (m_aheadNext >= m_starts.size())
            return;
        if (m_aheadNext >= walk + m_slotCount) {
            m_stalledAt.store(walk);
            // The walk may have moved on meanwhile, past where it would wake the thread.
            if (m_walkNext.load() < walk + m_slotCount / 2)
                return;
            m_stalledAt.store(kNotStalled);
            continue;
        }
        const std::size_t i = m_aheadNext++;
        if (Take(i))
            Look(folder->get(), i, true);
    }
}

EntryLookAhead::~EntryLookAhead()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void EntryLookAhead::Add(const std::shared_ptr<LookedListing>& listing)
{
    {
        std::lock_guard lock(m_mutex);
        m_listings.push_back(listing);
        m_woken = true;
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Loop(); });
    }
    m_wake.notify_one();
}

void EntryLookAhead::Wake()
{
    {
        std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_wake.notify_one();
}

void EntryLookAhead::Loop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stop || m_woken; });
        if (m_stop)
            return;
        m_woken = false;
        for (;;) {
            std::shared_ptr<LookedListing> pick;
            for (auto it = m_listings.end(); it != m_listings.begin() && !pick;) {
                --it;
                std::shared_ptr<LookedListing> listing = it->lock();
                if (listing && listing->MayLookAhead())
                    pick = std::move(listing);
                else if (!listing)
                    it = m_listings.erase(it);
            }
            if (!pick || m_stop)
                break;
            lock.unlock();
            pick->LookAhead();
            pick.reset();
            lock.lock();
        }
    }
}

}  // namespace twinsift
