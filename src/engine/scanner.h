#pragma once

#include "criteria.h"
#include "filesystem.h"
#include "matcher.h"
#include "records.h"
#include "scanstate.h"

#include <memory>
#include <string>
#include <vector>

namespace twinsift {

// Walks folders and gathers files of equal content into groups.
//
// A scan is: construct, ScanFolder for each folder in turn, then Finish. The groups come back in
// the order their first files were found, members in the order found. Control may be stopped
// from another thread at any time; the scan then returns the groups of a prefix of the walk.
class Scanner {
public:
    // `cache`: see ContentMatcher.
    Scanner(FileSystem& fs, const ScanCriteria& criteria, ScanControl& control, DigestCache* cache = nullptr);
    ~Scanner();
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    // Walks one folder and everything below it that the walk's rules let it enter.
    void ScanFolder(const std::string& path);
    // A path the user named, links followed: a folder is walked as ScanFolder walks it, a regular
    // file takes part as if the walk had found it in its folder, under the same rules (a name
    // with a dot to start a group, the category, the size, hard links met once). A file reached
    // through a link takes part by the path of the file it leads to: no file is read through a
    // link. Anything else (a device, a FIFO) takes no part, as a walk never lists it.
    void ScanNamed(const std::string& path);

    // The folders walked so far, as given and as found: what a deletion reaches the files through.
    // A file named alone adds none.
    const std::vector<ScanRoot>& Roots() const;

    // Completes the matching and hands over every group, those of one file included, or with
    // DuplicatesOnly the groups of two or more files (which saves the memory of the others).
    ScanGroupList Finish(GroupSelection selection = GroupSelection::All);
    // The same groups, handed over one at a time as they are made.
    void Finish(GroupSelection selection, const GroupSink& take);

    // Or the groups of two or more files handed over while the walk goes on, as they are
    // decided: called before the first ScanFolder, then FinishHandingOver instead of Finish.
    // See ContentMatcher::HandOverWhileScanning.
    void HandOverWhileScanning(HandOverSink take, std::chrono::milliseconds every = std::chrono::milliseconds(100));
    void FinishHandingOver();

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace twinsift
