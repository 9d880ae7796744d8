#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace twinsift {

// A folder or a file that a scan could not read, for a front that names each one.
struct UnreadablePlace {
    std::string path;
    bool folder = false;
    // The system's error number; 0 for a file that opened but could not be read through, or
    // changed while it was read.
    int error = 0;
    bool operator==(const UnreadablePlace&) const = default;
};

enum class ScanState : std::uint8_t { Idle = 0, Running = 1, Stopped = 2, Finished = 3 };

// What a running scan shares with the window: the stop signal and the progress figures.
// Every field may be written by the scan's thread and read or set from any other.
class ScanControl {
public:
    ScanState State() const { return m_state.load(std::memory_order_acquire); }
    void SetState(ScanState s) { m_state.store(s, std::memory_order_release); }
    bool StopRequested() const { return State() == ScanState::Stopped; }
    void RequestStop() { SetState(ScanState::Stopped); }
    // Moves from `expected` to `desired` only if no one changed the state meanwhile.
    bool CompareExchangeState(ScanState& expected, ScanState desired)
    {
        return m_state.compare_exchange_strong(expected, desired, std::memory_order_acq_rel);
    }

    // Groups of two or more files found so far, and the files in them.
    std::int64_t DuplicateGroups() const { return m_groups.load(std::memory_order_relaxed); }
    std::int64_t FilesInDuplicateGroups() const { return m_files.load(std::memory_order_relaxed); }
    void AddDuplicateGroup() { m_groups.fetch_add(1, std::memory_order_relaxed); }
    // A group left with one file once another turned out to have changed during the scan.
    void RemoveDuplicateGroup() { m_groups.fetch_sub(1, std::memory_order_relaxed); }
    void AddFilesInDuplicateGroups(std::int64_t n) { m_files.fetch_add(n, std::memory_order_relaxed); }

    // Folders the walk meant to enter and files the matcher meant to read that could not be
    // opened or read through: their files are in no group, and the user is told how many.
    std::int64_t UnreadableFolders() const { return m_unreadableFolders.load(std::memory_order_relaxed); }
    std::int64_t UnreadableFiles() const { return m_unreadableFiles.load(std::memory_order_relaxed); }
    void AddUnreadableFolder() { m_unreadableFolders.fetch_add(1, std::memory_order_relaxed); }
    void AddUnreadableFile() { m_unreadableFiles.fetch_add(1, std::memory_order_relaxed); }

    // Asked before the scan: each folder or file counted unreadable is also kept by its path and
    // the reason, to be taken while the scan runs and once it is over. The window only counts.
    void KeepUnreadablePlaces() { m_keepPlaces.store(true, std::memory_order_relaxed); }
    bool KeepsUnreadablePlaces() const { return m_keepPlaces.load(std::memory_order_relaxed); }
    void AddUnreadable(UnreadablePlace place)
    {
        (place.folder ? m_unreadableFolders : m_unreadableFiles).fetch_add(1, std::memory_order_relaxed);
        if (!KeepsUnreadablePlaces())
            return;
        std::lock_guard lock(m_placesMutex);
        m_places.push_back(std::move(place));
    }
    // The places kept since the last call, in the order they were met.
    std::vector<UnreadablePlace> TakeUnreadablePlaces()
    {
        std::lock_guard lock(m_placesMutex);
        return std::exchange(m_places, {});
    }

    void ResetCounters()
    {
        m_groups.store(0, std::memory_order_relaxed);
        m_files.store(0, std::memory_order_relaxed);
        m_unreadableFolders.store(0, std::memory_order_relaxed);
        m_unreadableFiles.store(0, std::memory_order_relaxed);
        TakeUnreadablePlaces();
        SetMessage({});
    }

    // The folder and entry the walk is at.
    std::string Message() const
    {
        std::lock_guard lock(m_messageMutex);
        return m_message;
    }
    // Called for every entry of a walk: the text is copied into storage kept from the last
    // call, so it allocates only when a longer path comes. The caller may promise that the
    // first `kept` bytes are those of the last message; only the rest is copied then.
    void SetMessage(std::string_view text, std::size_t kept = 0)
    {
        std::lock_guard lock(m_messageMutex);
        kept = std::min({kept, text.size(), m_message.size()});
        m_message.replace(kept, std::string::npos, text.substr(kept));
    }

private:
    std::atomic<ScanState> m_state{ScanState::Idle};
    std::atomic<std::int64_t> m_groups{0};
    std::atomic<std::int64_t> m_files{0};
    std::atomic<std::int64_t> m_unreadableFolders{0};
    std::atomic<std::int64_t> m_unreadableFiles{0};
    std::atomic<bool> m_keepPlaces{false};
    std::mutex m_placesMutex;
    std::vector<UnreadablePlace> m_places;  // under m_placesMutex
    mutable std::mutex m_messageMutex;
    std::string m_message;
};

}  // namespace twinsift
