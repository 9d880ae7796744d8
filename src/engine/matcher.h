#pragma once

#include "criteria.h"
#include "filesystem.h"
#include "records.h"
#include "scanstate.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace twinsift {

// A folder the walk listed. Its full path is its parent's followed by its name, so a deep tree
// keeps every name once instead of a path per folder.
struct WalkedFolder {
    const WalkedFolder* parent = nullptr;  // none for a folder the scan was given
    std::string name;                      // ending in '/'; the whole path of a folder given
    std::unique_ptr<FolderHandle> handle;  // kept open for reading its files, when the file system can
    // Its files are on this device too: the walk never enters another mount, and a file that is
    // a mount point of its own could not be moved to a trash anyway.
    std::uint64_t device = 0;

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
};

enum class GroupSelection { All, DuplicatesOnly };

// Takes the groups one at a time, as they are made, so that they can be printed and let go
// instead of all being kept.
using GroupSink = std::function<void(TSearchStatBye)>;

// Decides which offered files are equal and gathers them into groups, hashing on worker
// threads while the walk goes on. See matcher.cpp for the stages.
class ContentMatcher {
public:
    ContentMatcher(FileSystem& fs, const ScanCriteria& criteria, ScanControl& control);
    ~ContentMatcher();
    ContentMatcher(const ContentMatcher&) = delete;
    ContentMatcher& operator=(const ContentMatcher&) = delete;

    // Called by the walk's thread only, with files in the walk's order; takes them all and
    // leaves `files` empty. Handing files over in batches keeps the workers' lock quiet.
    void Offer(std::vector<OfferedFile>& files);

    // Waits until every offered file is decided (or the scan is stopped) and hands over the
    // groups in the order their first files were offered.
    void Finish(GroupSelection selection, const GroupSink& take);

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace twinsift
