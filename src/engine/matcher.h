#pragma once

#include "criteria.h"
#include "filesystem.h"
#include "records.h"
#include "scanstate.h"

#include <memory>
#include <string>

namespace twinsift {

// A file as the walk offers it to the matcher, in the walk's order.
struct OfferedFile {
    const std::string* folder = nullptr;  // ends in '/'; owned by the walk, alive until Finish
    std::string name;
    std::uint64_t size = 0;
    FileTime modified;
    FileTime created;
    bool mayStart = false;    // may start a group when no group of equal content takes it
    bool comparable = false;  // non-empty and past the category and size filters: may join a group
};

enum class GroupSelection { All, DuplicatesOnly };

// Decides which offered files are equal and gathers them into groups, hashing on worker
// threads while the walk goes on. See matcher.cpp for the stages.
class ContentMatcher {
public:
    ContentMatcher(FileSystem& fs, const ScanCriteria& criteria, ScanControl& control);
    ~ContentMatcher();
    ContentMatcher(const ContentMatcher&) = delete;
    ContentMatcher& operator=(const ContentMatcher&) = delete;

    // Called by the walk's thread only.
    void Offer(OfferedFile file);

    // Waits until every offered file is decided (or the scan is stopped) and hands over the
    // groups in the order their first files were offered.
    ScanGroupList Finish(GroupSelection selection);

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace twinsift
