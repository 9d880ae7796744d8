#include "scanner.h"

#include "category.h"
#include "contentdigest.h"
#include "datetime.h"
#include "walkrules.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace twinsift {
namespace {

// What reading a file gave: its digest, or why it has none.
struct DigestResult {
    enum class Kind { Digest, Unreadable, Stopped } kind = Kind::Unreadable;
    ContentDigest digest;
};

}  // namespace

class Scanner::Impl {
public:
    Impl(FileSystem& fs, const ScanCriteria& criteria, ScanControl& control)
        : m_fs(fs), m_criteria(criteria), m_control(control), m_systemFolder(AsciiLower(GetWindowsDir(fs)))
    {
    }

    void ScanFolder(const std::string& path)
    {
        if (m_control.StopRequested())
            return;
        const std::string p = NormaliseFolderPath(path);
        if (const auto status = m_fs.StatFile(p); status && !m_seen.insert(status->id).second)
            return;  // reached before, through another ticked folder
        if (auto dir = m_fs.OpenDirectory(nullptr, {}, p))
            Walk(*dir, p);
    }

    ScanGroupList Finish() { return std::move(m_groups); }

private:
    struct GroupState {
        std::string firstPath;
        std::optional<DigestResult> firstDigest;  // read once, when a file of its size first comes
    };

    enum class Outcome { Done, Stopped };

    void Walk(Directory& dir, const std::string& p)
    {
        while (auto entry = dir.Next()) {
            if (m_control.StopRequested())
                return;
            if (!m_seen.insert(entry->id).second)
                continue;  // a hard link or a folder met before: never grouped with itself
            const std::string& n = entry->name;
            if (IsPlainEntryWord(entry->attributes)) {
                const std::string full = p + n;
                m_control.SetMessage(full);
                if (n != "." && n != ".." && IsWalkableFolderWord(entry->attributes) &&
                    AsciiLower(full) != m_systemFolder) {
                    if (auto sub = m_fs.OpenDirectory(&dir, n, full + '/'))
                        Walk(*sub, full + '/');
                    // A stop inside the subtree ends this level too, before the folder's own
                    // entry is offered: what was done is then a prefix of the walk.
                    if (m_control.StopRequested())
                        return;
                }
            }
            bool pending = true;
            if (entry->size != 0 && MatchExistingGroups(pending, p, *entry, n) == Outcome::Stopped)
                return;
            if (!pending || !MayStartGroup(m_criteria, n, entry->attributes, entry->size))
                continue;
            StartGroup(p, n, *entry, std::move(m_lastDigest));
        }
    }

    // Offers the file to the groups of its size. At most one group of equal content exists for
    // any size, since a file equal to a group never starts one; that group's filters decide.
    Outcome MatchExistingGroups(bool& pending, const std::string& p, const DirEntry& entry, const std::string& n)
    {
        m_lastDigest.reset();
        const auto it = m_groupsBySize.find(entry.size);
        if (it == m_groupsBySize.end())
            return Outcome::Done;
        const std::string path = p + n;
        for (std::size_t index : it->second) {
            const auto same = SameContent(path, entry.size, index);
            if (same == Same::Stopped)
                return Outcome::Stopped;
            if (same == Same::No)
                continue;
            pending = false;
            TSearchStatBye& group = m_groups[index];
            if (!PassesCategory(m_criteria, n))
                return Outcome::Done;
            if (m_criteria.sameDate && FileTimeToLocalDateTime(entry.modified) != group.Modified)
                return Outcome::Done;
            if (!PassesThreshold(m_criteria, entry.size))
                return Outcome::Done;
            group.Items.push_back(MakeItem(p, n, entry));
            ++group.Count;
            if (group.Count == 2) {
                m_control.AddDuplicateGroup();
                m_control.AddFilesInDuplicateGroups(2);
            } else {
                m_control.AddFilesInDuplicateGroups(1);
            }
            return Outcome::Done;
        }
        return Outcome::Done;
    }

    enum class Same { Yes, No, Stopped };

    // Equal when both files were read through and their digests agree. Each file is read once:
    // the offered file's digest is kept for the group it may start, a group's for every later
    // comparison.
    Same SameContent(const std::string& path, std::uint64_t size, std::size_t groupIndex)
    {
        if (!m_lastDigest) {
            m_lastDigest = ReadDigest(path, size);
            if (m_lastDigest->kind == DigestResult::Kind::Stopped)
                return Same::Stopped;
        }
        if (m_lastDigest->kind != DigestResult::Kind::Digest)
            return Same::No;  // an unreadable file equals nothing; its partner need not be read
        GroupState& state = m_groupStates[groupIndex];
        if (!state.firstDigest) {
            state.firstDigest = ReadDigest(state.firstPath, size);
            if (state.firstDigest->kind == DigestResult::Kind::Stopped) {
                state.firstDigest.reset();
                return Same::Stopped;
            }
        }
        if (m_lastDigest->kind != DigestResult::Kind::Digest || state.firstDigest->kind != DigestResult::Kind::Digest)
            return Same::No;
        return m_lastDigest->digest == state.firstDigest->digest ? Same::Yes : Same::No;
    }

    DigestResult ReadDigest(const std::string& path, std::uint64_t size)
    {
        DigestResult result;
        auto reader = m_fs.OpenFile(path);
        if (!reader)
            return result;
        reader->AdviseSequential();
        m_buffer.resize(256 * 1024);
        DigestBuilder builder;
        std::uint64_t total = 0;
        for (;;) {
            if (m_control.StopRequested()) {
                result.kind = DigestResult::Kind::Stopped;
                return result;
            }
            const std::ptrdiff_t n = reader->Read(m_buffer);
            if (n < 0)
                return result;
            if (n == 0)
                break;
            total += static_cast<std::uint64_t>(n);
            builder.Add(std::span(m_buffer.data(), static_cast<std::size_t>(n)));
        }
        if (total != size)
            return result;  // changed since it was listed: its content is not the one we sized
        result.kind = DigestResult::Kind::Digest;
        result.digest = builder.Finish();
        return result;
    }

    static TScanResultBye MakeItem(const std::string& p, const std::string& n, const DirEntry& entry)
    {
        return TScanResultBye{n, p, entry.size, FileTimeToLocalDateTime(entry.modified),
                              FileTimeToLocalDateTime(entry.created)};
    }

    void StartGroup(const std::string& p, const std::string& n, const DirEntry& entry,
                    std::optional<DigestResult> digest)
    {
        TScanResultBye item = MakeItem(p, n, entry);
        TSearchStatBye group{n, p, entry.size, item.Modified, 1, {std::move(item)}};
        m_groupsBySize[entry.size].push_back(m_groups.size());
        m_groups.push_back(std::move(group));
        m_groupStates.push_back(GroupState{p + n, std::move(digest)});
    }

    FileSystem& m_fs;
    const ScanCriteria m_criteria;
    ScanControl& m_control;
    const std::string m_systemFolder;
    std::unordered_set<FileId, FileIdHash> m_seen;
    ScanGroupList m_groups;
    std::vector<GroupState> m_groupStates;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> m_groupsBySize;
    std::optional<DigestResult> m_lastDigest;  // the offered file's, while it is being placed
    std::vector<std::byte> m_buffer;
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

ScanGroupList Scanner::Finish()
{
    return m_impl->Finish();
}

}  // namespace twinsift
