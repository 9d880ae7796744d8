#pragma once

#include "filestamp.h"
#include "growinglist.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace twinsift {

// Local time as days since 30 December 1899, the fraction being the time of day.
using TDateTime = double;

// A moment in time: milliseconds since 1 January 1970, 00:00 UTC. Files' times are kept and
// compared as such moments, never as local clock readings, which repeat an hour when the clocks
// go back; the list shows them in local time.
struct Instant {
    std::int64_t ms = 0;
    // Written out: the meta-object compiler, which reads window headers that include this one,
    // cannot parse <compare>.
    friend bool operator==(Instant a, Instant b) { return a.ms == b.ms; }
    friend bool operator<(Instant a, Instant b) { return a.ms < b.ms; }
};

// The data of one node of the drive and folder tree.
struct TDirectoryInfo {
    std::string Name;  // display name, as the tree shows it
    std::string Path;  // full path, always ending in a slash
};

// The folder of grouped files, ending in a slash. The files of one folder share one copy of its
// text, which never changes once made: a folder of many copies keeps its path once. A path is
// one pointer, its count of users kept beside the text: there is one in every file of a group.
class FolderPath {
public:
    FolderPath() = default;
    explicit FolderPath(std::string path) : m_shared(new Shared{{1}, std::move(path)}) {}
    FolderPath(const FolderPath& other) noexcept : m_shared(other.m_shared)
    {
        if (m_shared)
            m_shared->users.fetch_add(1, std::memory_order_relaxed);
    }
    FolderPath(FolderPath&& other) noexcept : m_shared(std::exchange(other.m_shared, nullptr)) {}
    FolderPath& operator=(FolderPath other) noexcept
    {
        std::swap(m_shared, other.m_shared);
        return *this;
    }
    ~FolderPath()
    {
        // The last user, whichever thread it is on, sees every other user's work done.
        if (m_shared && m_shared->users.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete m_shared;
    }

    const std::string& Text() const { return m_shared ? m_shared->text : Empty(); }

    friend bool operator==(const FolderPath& a, const FolderPath& b)
    {
        return a.m_shared == b.m_shared || a.Text() == b.Text();
    }

private:
    struct Shared {
        std::atomic<std::uint32_t> users;
        const std::string text;
    };

    static const std::string& Empty()
    {
        static const std::string empty;
        return empty;
    }

    Shared* m_shared = nullptr;
};

// One file of a group. There may be millions, so it holds nothing twice: its size is the one
// its stamp holds.
struct TScanResultBye {
    std::string FileName;  // name without its folder
    FolderPath FilePath;   // folder that holds the file
    Instant Modified;
    Instant Created;
    FileStamp Stamp;  // the file as found, for the check before it is deleted

    std::uint64_t FileSize() const { return Stamp.size; }
    // Folder and name.
    std::string Path() const { return FilePath.Text() + FileName; }
};

// One group of files of equal content. Invariants: Count == Items.size() >= 1; every item has
// the group's size. The header describes the file that started the group, Items[StartedBy]:
// the Items come in the order found, so that is Items[0] until ordering moves it, and ordering
// moves StartedBy with it. The header fields are that file's own, never copies.
struct TSearchStatBye {
    std::int32_t Count = 0;
    std::int32_t StartedBy = 0;
    std::vector<TScanResultBye> Items;  // in the order found until ordered

    const TScanResultBye& Starter() const { return Items[static_cast<std::size_t>(StartedBy)]; }
    const std::string& FileName() const { return Starter().FileName; }
    const FolderPath& FilePath() const { return Starter().FilePath; }
    std::uint64_t FileSize() const { return Starter().FileSize(); }
    Instant Modified() const { return Starter().Modified; }
    std::string Path() const { return Starter().Path(); }
};

using ScanGroupList = std::vector<TSearchStatBye>;

// One row of the duplicate list: a header row (Kind 0) opens each group, a file row (Kind 1)
// follows for every member. A row copies nothing: a header row refers to its group, a file row to
// its file among the group's Items, and the list makes its texts when it shows them. The groups a
// row was made from therefore stay where they are, their Items unchanged, for as long as the row
// is read; whoever moves or changes them makes the rows again. One reference a row keeps it at
// 16 bytes: a million files make a million rows.
class TSearchResult {
public:
    TSearchResult() = default;
    static TSearchResult HeaderRow(const TSearchStatBye& group, std::int32_t groupId, bool marked = false)
    {
        TSearchResult row(groupId, 0, marked);
        row.m_group = &group;
        return row;
    }
    static TSearchResult FileRow(const TScanResultBye& file, std::int32_t groupId, bool marked = false)
    {
        TSearchResult row(groupId, 1, marked);
        row.m_file = &file;
        return row;
    }

    // A header row's group; nothing for a file row.
    const TSearchStatBye* Group() const { return Kind == 0 ? m_group : nullptr; }
    // A file row's file; nothing for a header row.
    const TScanResultBye* File() const { return Kind == 0 ? nullptr : m_file; }
    // The same row, referring to its group or file where it now stands.
    void ReferTo(const TSearchStatBye& group) { m_group = &group; }
    void ReferTo(const TScanResultBye& file) { m_file = &file; }

    // The full path of the file the row names: a file row's own, a header row's the file that
    // started its group.
    std::string Path() const
    {
        return Kind == 0 ? m_group->Path() : m_file->Path();
    }
    // Just the folder of that file, ending in a slash.
    const std::string& Folder() const { return (Kind == 0 ? m_group->FilePath() : m_file->FilePath).Text(); }

    std::int32_t GroupId = 0;
    std::uint8_t Kind = 0;
    bool Marked = false;

private:
    TSearchResult(std::int32_t groupId, std::uint8_t kind, bool marked) : GroupId(groupId), Kind(kind), Marked(marked) {}

    union {
        const TSearchStatBye* m_group = nullptr;  // Kind 0
        const TScanResultBye* m_file;             // Kind 1
    };
};
static_assert(sizeof(TSearchResult) == 16, "a row is one reference and three small fields");

// A million files make a million rows, grown while the scan hands its groups over: the list
// grows in place, never holding its rows twice.
using ResultRowList = GrowingList<TSearchResult>;

}  // namespace twinsift
