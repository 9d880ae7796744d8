#include "scanner.h"

#include "category.h"
#include "keycache.h"
#include "matcher.h"
#include "walkrules.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <deque>
#include <optional>
#include <unordered_set>
#include <vector>

namespace twinsift {
namespace {

// Whether `path` lower-cased (A to Z only) is `lower`, without copying a path that may be long.
bool EqualsAsciiLower(std::string_view path, std::string_view lower)
{
    if (path.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i] >= 'A' && path[i] <= 'Z' ? static_cast<char>(path[i] - 'A' + 'a') : path[i];
        if (c != lower[i])
            return false;
    }
    return true;
}

// Folders listed at once with their descriptors open; the folders above them let theirs go until
// the walk comes back, so a chain of any depth needs no more descriptors than this. Fewer when
// descriptors run short (see OpenListing).
constexpr std::size_t kOpenLevels = 256;

// How long the walk waits, at most, for a descriptor to open a folder with, and how often it
// tries meanwhile.
constexpr auto kWaitForDescriptors = std::chrono::seconds(5);
constexpr auto kDescriptorsPause = std::chrono::milliseconds(2);

}  // namespace

std::string WalkedFolder::Path() const
{
    std::vector<const WalkedFolder*> chain;
    std::size_t length = 0;
    for (const WalkedFolder* f = this; f; f = f->parent) {
        chain.push_back(f);
        length += f->name.size();
    }
    std::string path;
    path.reserve(length);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        path += (*it)->name;
    return path;
}

// The walk: depth-first, in listing order, with a stack of its own for the open folders (so depth
// is limited by nothing but memory, which grows with it linearly). Every entry is offered to the
// matcher in the walk's order; a folder's own entry comes after everything below it, which is
// what makes a stopped scan a prefix of it.
class Scanner::Impl {
public:
    Impl(FileSystem& fs, const ScanCriteria& criteria, ScanControl& control, DigestCache* cache)
        : m_fs(fs),
          m_criteria(criteria),
          m_control(control),
          m_systemFolder(AsciiLower(GetWindowsDir(fs))),
          m_keyCache(cache ? std::make_unique<matching::KeyCache>(*cache, fs) : nullptr),
          m_matcher(fs, criteria, control, m_keyCache.get())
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
        int error = 0;
        auto dir = OpenListing(nullptr, {}, p, error);
        if (!dir) {
            AddUnreadableFolder(p, error);
            return;
        }
        if (status) {
            m_seen.insert(status->id);
            m_roots.push_back(ScanRoot{p, status->id.device, status->id.inode});
        }
        m_path = p;
        m_shown = 0;
        Enter(std::move(dir), nullptr, p, status ? status->id : FileId{}, std::nullopt);
        Walk();
    }

    void ScanNamed(const std::string& path)
    {
        if (m_control.StopRequested())
            return;
        FileSystem::NamedPlace place = m_fs.ExamineNamed(path);
        switch (place.kind) {
        case FileSystem::NamedPlace::Kind::Folder:
        case FileSystem::NamedPlace::Kind::Missing:  // counted as a folder that cannot be read
            ScanFolder(path);
            break;
        case FileSystem::NamedPlace::Kind::File:
            TakeFile(std::move(place));
            break;
        case FileSystem::NamedPlace::Kind::Other:  // never listed by a walk either
            break;
        }
    }

    const std::vector<ScanRoot>& Roots() const { return m_roots; }

    std::size_t DuplicateGroups() const { return static_cast<std::size_t>(m_control.DuplicateGroups()); }

    void Finish(GroupSelection selection, const GroupSink& take)
    {
        m_matcher.Offer(m_batch);
        m_matcher.Finish(selection, take);
    }

    void HandOverWhileScanning(HandOverSink take, std::chrono::milliseconds every)
    {
        m_matcher.HandOverWhileScanning(std::move(take), every);
    }

    void FinishHandingOver()
    {
        m_matcher.Offer(m_batch);
        m_matcher.FinishHandingOver();
    }

private:
    static constexpr std::size_t kBatch = 256;  // files handed to the matcher at a time, at most

    // A folder being listed.
    struct Level {
        std::unique_ptr<Directory> dir;
        WalkedFolder* folder = nullptr;
        std::optional<DirEntry> ownEntry;  // its entry in the folder above, offered once it is done
        std::vector<CachedFile> remembered;  // its files as the digest cache knows them
    };

    // A file named on its own is offered as the walk would offer it from its folder, unless it
    // was met already: in a folder walked before, named before, or by another of its names. A
    // folder walked after it passes it over (Visit).
    void TakeFile(FileSystem::NamedPlace place)
    {
        DirEntry& e = place.entry;
        std::string folderPath = place.filePath.substr(0, place.filePath.size() - e.name.size());
        const auto folder = m_fs.StatFile(folderPath.empty() ? "./" : folderPath);
        if ((folder && m_seen.contains(folder->id)) || !m_namedFiles.insert(e.id).second)
            return;
        if (e.links != 1 && !m_seen.insert(e.id).second)
            return;
        m_control.SetMessage(place.filePath);
        m_shown = 0;
        const std::uint64_t device = e.id.device;
        const WalkedFolder& walked = m_folders.emplace_back(WalkedFolder{nullptr, std::move(folderPath), nullptr, device});
        Offer(std::move(e), walked);
        m_matcher.Offer(m_batch);
    }

    void Walk()
    {
        while (!m_levels.empty()) {
            if (m_control.StopRequested()) {
                // Nothing more of any level is offered, the entries of the folders open included.
                m_levels.clear();
                return;
            }
            if (auto entry = m_levels.back().dir->Next())
                Visit(std::move(*entry));
            else
                Leave();
        }
    }

    void Visit(DirEntry entry)
    {
        // A hard link met before, or a folder walked before, is passed over: no file is grouped
        // with itself. A file of one name can only be met again through a folder met again. Only
        // folders walked count as met: a drive mounted here is passed over by this walk and
        // walked in its own turn when it is ticked.
        const bool isFolder = (entry.attributes & Attr::Directory) != 0;
        if (isFolder ? m_seen.contains(entry.id) : entry.links != 1 && !m_seen.insert(entry.id).second)
            return;
        if (!isFolder && !m_namedFiles.empty() && m_namedFiles.contains(entry.id))
            return;
        const std::string& n = entry.name;
        if (IsPlainEntryWord(entry.attributes)) {
            const std::size_t folderLength = m_path.size();
            m_path.append(n);
            // The message shares its start with the last one: only the rest is copied, so the
            // entries of a deep folder do not copy its long path one by one.
            m_control.SetMessage(m_path, m_shown);
            m_shown = m_path.size();
            if (n != "." && n != ".." && IsWalkableFolderWord(entry.attributes) &&
                !EqualsAsciiLower(m_path, m_systemFolder)) {
                m_path.push_back('/');
                int error = 0;
                if (auto sub = OpenListing(m_levels.back().dir.get(), n, m_path, error)) {
                    m_seen.insert(entry.id);
                    std::string name = n + '/';
                    const FileId id = entry.id;
                    Enter(std::move(sub), m_levels.back().folder, std::move(name), id, std::move(entry));
                    return;  // its entry is offered when the walk comes back from it
                }
                AddUnreadableFolder(m_path, error);
            }
            CutPath(folderLength);
        }
        Offer(std::move(entry), *m_levels.back().folder);
    }

    // Opens a folder to list. When descriptors run short even once the file system let its kept
    // folders go, the walk keeps half as many listings open as before, down to the one it lists
    // (whose descriptor opens the folders in it), and tries again; a low limit then costs a
    // reopened listing now and then instead of the folder. Nothing when it cannot be opened even
    // with every other listing parked.
    std::unique_ptr<Directory> OpenListing(const Directory* parent, std::string_view name, const std::string& path,
                                           int& error)
    {
        // The readers hold descriptors for moments at a time: once the walk has parked all it
        // can, it waits for theirs, for a while.
        auto waited = std::chrono::milliseconds(0);
        for (;;) {
            FileSystem::OpenedFolder opened = m_fs.OpenDirectory(parent, name, path);
            error = opened.error;
            if (opened.listing || !opened.outOfDescriptors)
                return std::move(opened.listing);
            const std::size_t open = std::min(m_openLevels, m_levels.size());
            if (open <= 1) {
                if (waited >= kWaitForDescriptors || m_control.StopRequested())
                    return nullptr;
                std::this_thread::sleep_for(kDescriptorsPause);
                waited += kDescriptorsPause;
                continue;
            }
            m_openLevels = open / 2;
            for (std::size_t i = m_levels.size() - open; i + m_openLevels < m_levels.size(); ++i)
                m_levels[i].dir->Park();
        }
    }

    void Enter(std::unique_ptr<Directory> dir, const WalkedFolder* parent, std::string name, FileId id,
               std::optional<DirEntry> ownEntry)
    {
        WalkedFolder& folder = m_folders.emplace_back(WalkedFolder{parent, std::move(name), nullptr, id.device, id.inode});
        folder.handle = dir->KeepOpen([&folder] { return folder.Path(); });
        Level& level = m_levels.emplace_back(Level{std::move(dir), &folder, std::move(ownEntry)});
        if (m_keyCache)
            m_keyCache->FindFolder(folder, level.remembered);
        if (m_levels.size() > m_openLevels)
            m_levels[m_levels.size() - m_openLevels - 1].dir->Park();
    }

    void Leave()
    {
        Level done = std::move(m_levels.back());
        m_levels.pop_back();
        // The folder's files go to the matcher once it is listed, so the counters keep moving.
        m_matcher.Offer(m_batch);
        if (m_levels.empty())
            return;
        Level& parent = m_levels.back();
        parent.dir->Resume(*done.dir);
        CutPath(m_path.size() - done.folder->name.size());
        if (done.ownEntry)
            Offer(std::move(*done.ownEntry), *parent.folder);
    }

    void AddUnreadableFolder(const std::string& path, int error)
    {
        if (m_control.KeepsUnreadablePlaces())
            m_control.AddUnreadable(UnreadablePlace{path, true, error});
        else
            m_control.AddUnreadableFolder();
    }

    void CutPath(std::size_t length)
    {
        m_path.resize(length);
        m_shown = std::min(m_shown, length);
    }

    void Offer(DirEntry entry, const WalkedFolder& folder)
    {
        OfferedFile offered;
        offered.mayStart = MayStartGroup(m_criteria, entry.name, entry.attributes, entry.size);
        offered.comparable = entry.size != 0 && PassesCategory(m_criteria, entry.name) &&
                             PassesThreshold(m_criteria, entry.size);
        if (!offered.comparable && entry.size != 0 && !(entry.attributes & Attr::Directory) && !m_levels.empty() &&
            m_levels.back().folder == &folder)
            m_levels.back().folder->filtered = true;
        if (!offered.mayStart && !offered.comparable)
            return;  // it could neither start a group nor stay in one: nothing to decide
        offered.folder = &folder;
        offered.name = std::move(entry.name);
        offered.size = entry.size;
        offered.modified = entry.modified;
        offered.created = entry.created;
        offered.changed = entry.changed;
        offered.inode = entry.id.inode;
        // A file named on its own is not in a walked folder: the cache, kept by folder, is not asked.
        if (m_keyCache && offered.comparable && !m_levels.empty() && m_levels.back().folder == &folder) {
            if (const CachedDigests* known = matching::KeyCache::Match(m_levels.back().remembered, offered))
                offered.remembered = *known;
        }
        m_batch.push_back(std::move(offered));
        if (m_batch.size() >= kBatch)
            m_matcher.Offer(m_batch);
    }

    FileSystem& m_fs;
    const ScanCriteria m_criteria;
    ScanControl& m_control;
    const std::string m_systemFolder;
    std::unordered_set<FileId, FileIdHash> m_seen;  // folders walked and files of several names met
    std::unordered_set<FileId, FileIdHash> m_namedFiles;  // files named on their own
    std::vector<ScanRoot> m_roots;                   // the folders given, as walked
    std::deque<WalkedFolder> m_folders;  // every folder walked; offered files point into it
    std::vector<Level> m_levels;         // the open folders, the deepest last
    std::size_t m_openLevels = kOpenLevels;  // the deepest ones listed with their descriptors
    std::string m_path;                  // the deepest open folder's full path
    std::size_t m_shown = 0;             // how much of it starts the message the walk last set
    std::vector<OfferedFile> m_batch;    // offered files not yet handed to the matcher
    std::unique_ptr<matching::KeyCache> m_keyCache;
    ContentMatcher m_matcher;
};

Scanner::Scanner(FileSystem& fs, const ScanCriteria& criteria, ScanControl& control, DigestCache* cache)
    : m_impl(std::make_unique<Impl>(fs, criteria, control, cache))
{
}

Scanner::~Scanner() = default;

void Scanner::ScanFolder(const std::string& path)
{
    m_impl->ScanFolder(path);
}

void Scanner::ScanNamed(const std::string& path)
{
    m_impl->ScanNamed(path);
}

const std::vector<ScanRoot>& Scanner::Roots() const
{
    return m_impl->Roots();
}

ScanGroupList Scanner::Finish(GroupSelection selection)
{
    ScanGroupList groups;
    m_impl->Finish(selection, [&](TSearchStatBye group) {
        // Once the groups come, the counters are final: they count them all, for two or more.
        if (groups.empty())
            groups.reserve(m_impl->DuplicateGroups());
        groups.push_back(std::move(group));
    });
    return groups;
}

void Scanner::Finish(GroupSelection selection, const GroupSink& take)
{
    m_impl->Finish(selection, take);
}

void Scanner::HandOverWhileScanning(HandOverSink take, std::chrono::milliseconds every)
{
    m_impl->HandOverWhileScanning(std::move(take), every);
}

void Scanner::FinishHandingOver()
{
    m_impl->FinishHandingOver();
}

}  // namespace twinsift
