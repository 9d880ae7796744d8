#pragma once

#include "criteria.h"
#include "digestcache.h"
#include "filesystem.h"
#include "records.h"
#include "scanstate.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace twinsift {

namespace matching {
class KeyCache;
}

// A folder the walk listed. Its full path is its parent's followed by its name, so a deep tree
// keeps every name once instead of a path per folder.
struct WalkedFolder {
    const WalkedFolder* parent = nullptr;  // none for a folder the scan was given
    std::string name;                      // ending in '/'; the whole path of a folder given
    std::unique_ptr<FolderHandle> handle;  // kept open for reading its files, when the file system can
    // Its files are on this device too: the walk never enters another mount, and a file that is
    // a mount point of its own could not be moved to a trash anyway.
    std::uint64_t device = 0;

    std::uint64_t inode = 0;  // on that device; 0 for the folder of a file named on its own
    // A file in it was left out by the category or size filters, so what the digest cache keeps
    // of it is more than this scan saw.
    bool filtered = false;

    // The full path, ending in '/'.
    std::string Path() const;
};

// A file as the walk offers it to the matcher, in the walk's order.
struct OfferedFile {
    const WalkedFolder* folder = nullptr;  // owned by the walk, alive as long as the matcher
    std::string name;
    std::uint64_t size = 0;
    FileTime modified;
    FileTime created;
    FileTime changed;
    std::uint64_t inode = 0;  // on the folder's device
    bool mayStart = false;    // may start a group when no group of equal content takes it
    bool comparable = false;  // non-empty and past the category and size filters: may join a group
    CachedDigests remembered;  // what the digest cache knows of it, as it is now (see KeyCache)
};

enum class GroupSelection { All, DuplicatesOnly };

// Takes the groups one at a time, as they are made, so that they can be printed and let go
// instead of all being kept.
using GroupSink = std::function<void(TSearchStatBye)>;

// The groups decided since the last hand-over, for a list built while the scan runs. A group is
// handed over once it holds two files, then only the files that join it; its first file never
// changes, and a file that joins comes after every file already in it.
struct StartedGroup {
    std::uint64_t order = 0;  // the groups stand in this order once the scan ends
    TSearchStatBye group;     // its files so far, in the order found
};
struct JoinedFile {
    std::int32_t group = 0;  // the group's place among all those started, from 0, in hand-over order
    TScanResultBye file;
};
// A file handed over before that turned out to have changed while the scan read it, and left its
// group (rare). The group then stands where its first file now stands, and a group left with one
// file is no group of copies any more.
struct DroppedFile {
    std::int32_t group = 0;  // as in JoinedFile
    std::uint64_t order = 0;  // the group's place in the walk from now on
    std::uint64_t device = 0;  // the file's identity (as in its FileStamp)
    std::uint64_t inode = 0;
};
struct GroupHandOver {
    std::vector<StartedGroup> started;  // numbered on from those handed over before
    std::vector<JoinedFile> joined;     // to groups started in earlier hand-overs, in the order found
    std::vector<DroppedFile> dropped;   // from groups handed over before; files only ever join at
                                        // the end and leave, so the three may be applied in any order
};
using HandOverSink = std::function<void(GroupHandOver)>;

// Decides which offered files are equal and gathers them into groups, hashing on worker
// threads while the walk goes on. See matcher.cpp for the stages.
class ContentMatcher {
public:
    // `cache`, when given, answers for files whose keys or equality earlier scans learnt, and
    // learns what this scan reads once it finishes; the groups are the same either way.
    ContentMatcher(FileSystem& fs, const ScanCriteria& criteria, ScanControl& control,
                   matching::KeyCache* cache = nullptr);
    ~ContentMatcher();
    ContentMatcher(const ContentMatcher&) = delete;
    ContentMatcher& operator=(const ContentMatcher&) = delete;

    // Called by the walk's thread only, with files in the walk's order; takes them all and
    // leaves `files` empty. Handing files over in batches keeps the workers' lock quiet.
    void Offer(std::vector<OfferedFile>& files);

    // Waits until every offered file is decided (or the scan is stopped) and hands over the
    // groups in the order their first files were offered.
    void Finish(GroupSelection selection, const GroupSink& take);

    // The groups of two or more files go to `take` as they are decided, every so often, from
    // the thread that calls Offer; FinishHandingOver then ends the scan instead of Finish. This
    // suits a caller that keeps every group anyway: the stop then has little left to hand over.
    // Called before the first Offer; `every` is the least time between two hand-overs: often
    // enough that a stop finds little left, seldom enough that a growing group goes over in few
    // pieces.
    void HandOverWhileScanning(HandOverSink take,
                               std::chrono::milliseconds every = std::chrono::milliseconds(100));
    // Waits as Finish does, then hands over the last changes.
    void FinishHandingOver();

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace twinsift
