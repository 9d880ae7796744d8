#include "scanner.h"

#include "category.h"
#include "matcher.h"
#include "walkrules.h"

#include <deque>
#include <unordered_set>

namespace twinsift {

// The walk: depth-first, in listing order, one open folder per level (so depth is limited by
// nothing but memory). Every entry is offered to the matcher in the walk's order; a folder's own
// entry comes after everything below it, which is what makes a stopped scan a prefix of it.
class Scanner::Impl {
public:
    Impl(FileSystem& fs, const ScanCriteria& criteria, ScanControl& control)
        : m_fs(fs),
          m_criteria(criteria),
          m_control(control),
          m_systemFolder(AsciiLower(GetWindowsDir(fs))),
          m_matcher(fs, criteria, control)
    {
    }

    void ScanFolder(const std::string& path)
    {
        if (m_control.StopRequested())
            return;
        const std::string p = NormaliseFolderPath(path);
        const auto status = m_fs.StatFile(p);
        if (status && m_seen.contains(status->id))
            return;  // walked before, inside another ticked folder
        auto dir = m_fs.OpenDirectory(nullptr, {}, p);
        if (!dir)
            return;
        if (status)
            m_seen.insert(status->id);
        Walk(*dir, p, status ? status->id.device : 0);
    }

    ScanGroupList Finish(GroupSelection selection)
    {
        m_matcher.Offer(m_batch);
        return m_matcher.Finish(selection);
    }

private:
    static constexpr std::size_t kBatch = 256;  // files handed to the matcher at a time, at most

    void Walk(Directory& dir, const std::string& p, std::uint64_t device)
    {
        m_folders.push_back(WalkedFolder{p, dir.KeepOpen(), device});
        const WalkedFolder* folder = &m_folders.back();
        WalkEntries(dir, *folder);
        // The folder's files go to the matcher once it is listed, so the counters keep moving.
        m_matcher.Offer(m_batch);
    }

    void WalkEntries(Directory& dir, const WalkedFolder& folder)
    {
        const std::string& p = folder.path;
        std::string full;
        while (auto entry = dir.Next()) {
            if (m_control.StopRequested())
                return;
            // A hard link met before, or a folder walked before, is passed over: no file is grouped
            // with itself. A file of one name can only be met again through a folder met again.
            // Only folders walked count as met: a drive mounted here is passed over by this walk
            // and walked in its own turn when it is ticked.
            const bool isFolder = (entry->attributes & Attr::Directory) != 0;
            if (isFolder ? m_seen.contains(entry->id) : entry->links != 1 && !m_seen.insert(entry->id).second)
                continue;
            const std::string& n = entry->name;
            if (IsPlainEntryWord(entry->attributes)) {
                full.assign(p).append(n);
                m_control.SetMessage(full);
                if (n != "." && n != ".." && IsWalkableFolderWord(entry->attributes) &&
                    AsciiLower(full) != m_systemFolder) {
                    full.push_back('/');
                    if (auto sub = m_fs.OpenDirectory(&dir, n, full)) {
                        m_seen.insert(entry->id);
                        Walk(*sub, full, entry->id.device);
                    }
                    // A stop inside the subtree ends this level too, before the folder's own
                    // entry is offered.
                    if (m_control.StopRequested())
                        return;
                }
            }
            OfferedFile offered;
            offered.mayStart = MayStartGroup(m_criteria, n, entry->attributes, entry->size);
            offered.comparable =
                entry->size != 0 && PassesCategory(m_criteria, n) && PassesThreshold(m_criteria, entry->size);
            if (!offered.mayStart && !offered.comparable)
                continue;  // it could neither start a group nor stay in one: nothing to decide
            offered.folder = &folder;
            offered.name = std::move(entry->name);
            offered.size = entry->size;
            offered.modified = entry->modified;
            offered.created = entry->created;
            offered.changed = entry->changed;
            offered.inode = entry->id.inode;
            m_batch.push_back(std::move(offered));
            if (m_batch.size() >= kBatch)
                m_matcher.Offer(m_batch);
        }
    }

    FileSystem& m_fs;
    const ScanCriteria m_criteria;
    ScanControl& m_control;
    const std::string m_systemFolder;
    std::unordered_set<FileId, FileIdHash> m_seen;  // folders walked and files of several names met
    std::deque<WalkedFolder> m_folders;  // every folder walked; offered files point into it
    std::vector<OfferedFile> m_batch;    // offered files not yet handed to the matcher
    ContentMatcher m_matcher;
};

Scanner::Scanner(FileSystem& fs, const ScanCriteria& criteria, ScanControl& control)
    : m_impl(std::make_unique<Impl>(fs, criteria, control))
{
}

Scanner::~Scanner() = default;

void Scanner::ScanFolder(const std::string& path)
{
    m_impl->ScanFolder(path);
}

ScanGroupList Scanner::Finish(GroupSelection selection)
{
    return m_impl->Finish(selection);
}

}  // namespace twinsift
