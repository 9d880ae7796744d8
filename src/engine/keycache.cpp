#include "keycache.h"

#include "matcher.h"
#include "randombytes.h"
#include "wholeproof.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <tuple>

namespace twinsift::matching {
namespace {

ContentDigest AsKey(const CachedDigests::Digest& d)
{
    ContentDigest key;
    std::memcpy(key.bytes.data(), d.data(), d.size());
    return key;
}

CachedDigests::Digest AsDigest(const ContentDigest& key)
{
    CachedDigests::Digest d;
    std::memcpy(d.data(), key.bytes.data(), d.size());
    return d;
}

bool Marked(const MatchFile& f)
{
    return (f.remembered & KeyCache::HasMark) != 0;
}

}  // namespace

KeyCache::KeyCache(DigestCache& store, FileSystem& fs) : m_store(store), m_fs(fs)
{
    using namespace std::chrono;
    const auto now = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    m_trustedBefore = now - store.TrustMarginNanoseconds();
}

std::optional<CachedFolder> KeyCache::FolderKey(const WalkedFolder& folder)
{
    if (folder.inode == 0)  // the folder of a file named on its own, which was not walked
        return std::nullopt;
    auto it = m_volumes.find(folder.device);
    if (it == m_volumes.end())
        it = m_volumes.emplace(folder.device, m_fs.VolumeOf(folder.Path())).first;
    if (!it->second)
        return std::nullopt;
    return CachedFolder{*it->second, folder.inode};
}

void KeyCache::FindFolder(const WalkedFolder& folder, std::vector<CachedFile>& files)
{
    files.clear();
    if (const auto key = FolderKey(folder))
        m_store.FindFolder(*key, files);
}

const CachedDigests* KeyCache::Match(const std::vector<CachedFile>& files, const OfferedFile& file)
{
    const auto it = std::lower_bound(files.begin(), files.end(), file.inode,
                                     [](const CachedFile& f, std::uint64_t inode) { return f.inode < inode; });
    if (it == files.end() || it->inode != file.inode || it->size != file.size ||
        it->modified != PackedNanoseconds(file.modified) || it->changed != PackedNanoseconds(file.changed))
        return nullptr;
    return &it->digests;
}

void KeyCache::Preload(MatchFile& f, const CachedDigests& d)
{
    if (d.has & CachedDigests::Head) {
        f.head = AsKey(d.head);
        f.remembered |= Bit(Head);
    }
    if (!(d.has & (CachedDigests::Tail | CachedDigests::Whole | CachedDigests::Same)))
        return;
    f.later = std::make_unique<MatchFile::LaterKeys>();
    if (d.has & CachedDigests::Tail) {
        f.later->tail = AsKey(d.tail);
        f.remembered |= Bit(Tail);
    }
    if (d.has & CachedDigests::Whole) {
        f.later->whole = AsKey(d.whole);
        f.remembered |= Bit(Whole);
    }
    if (d.has & CachedDigests::Same) {
        f.later->same = AsKey(d.same);
        f.remembered |= HasMark;
    }
}

bool KeyCache::Prove(MatchFile& file, std::span<MatchFile* const> candidates, std::span<MatchFile* const> companions,
                     ProofResult& result)
{
    const bool mine = Marked(file);
    if (!mine && !(file.remembered & Bit(Whole)))
        return false;
    std::size_t excluded = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const MatchFile& c = *candidates[i];
        if (mine && Marked(c) && file.later->same == c.later->same) {
            result = ProofResult{};
            result.equal = static_cast<int>(i);
            file.remembered |= ProvenByMark;
            if (candidates.size() == 1) {
                result.companions.assign(companions.size(), ProofResult::Companion::Unknown);
                for (std::size_t k = 0; k < companions.size(); ++k) {
                    MatchFile& other = *companions[k];
                    if (Marked(other) && other.later->same == file.later->same) {
                        result.companions[k] = ProofResult::Companion::Equal;
                        other.remembered |= ProvenByMark;
                    }
                }
            }
            return true;
        }
        // Whole keys are a function of the content: different keys, different contents.
        if ((file.remembered & c.remembered & Bit(Whole)) && file.later->whole != c.later->whole)
            ++excluded;
    }
    if (excluded < candidates.size())
        return false;
    result = ProofResult{};
    return true;
}

void KeyCache::Learn(std::span<const LearntWholeKey> keys)
{
    for (const LearntWholeKey& k : keys) {
        auto& f = const_cast<MatchFile&>(*k.file);  // the proof had it read-only; the lock is held now
        if (f.unreadable || ((f.done | f.remembered) & Bit(Whole)) || (f.remembered & WholeLearnt))
            continue;
        if (!f.later)
            f.later = std::make_unique<MatchFile::LaterKeys>();
        f.later->whole = k.whole;
        f.remembered |= WholeLearnt;
    }
}

void KeyCache::KeepAll(const std::deque<MatchFile>& files, const std::deque<MatchGroup>& groups)
{
    // The mark of a group of files proven equal: its first file's, when it had one (every file
    // that joined was proven equal to that first, whose content the mark names), else a new one:
    // a random draw of this scan's, told apart from the scan's other new marks by the group's
    // number (one draw for them all: a draw is a call to the system). Worked out again for each
    // file, as that costs less than a table of the groups' marks.
    ContentDigest drawn;
    if (!DrawRandomBytes(drawn.bytes))
        return;  // marks that might repeat another scan's could call different files equal: none kept
    const auto markOf = [&](std::int32_t group) {
        const MatchFile& first = *groups[static_cast<std::size_t>(group)].first;
        if (Marked(first))
            return first.later->same;
        ContentDigest mark = drawn;
        const auto number = static_cast<std::uint64_t>(group);
        for (std::size_t b = 0; b < sizeof number; ++b)
            mark.bytes[b] ^= static_cast<std::uint8_t>(number >> (8 * b));
        return mark;
    };
    // What a file leaves in its folder's record: nothing when it could not be read (its old
    // record goes) or changed a moment ago (too recent to be trusted), else its keys and mark;
    // `isNew` tells whether that differs from what was kept.
    const auto entryOf = [&](const MatchFile& f, CachedFile& kept, bool& isNew) {
        const std::uint8_t learnt = (f.remembered & WholeLearnt) ? Bit(Whole) : 0;
        const std::uint8_t known = ((f.done | f.remembered) & 7) | learnt;
        const bool grouped = f.group >= 0 && groups[static_cast<std::size_t>(f.group)].count >= 2 && NeedsProof(f.size);
        const bool wasKept = (f.remembered & ~WholeLearnt) != 0;
        isNew = wasKept;  // a record kept before that goes
        // A file the cache knew was trusted then, under the same identity; a new one only once
        // its change time is settled.
        const bool settled = wasKept || f.changed < m_trustedBefore;
        if (f.unreadable || (known == 0 && !grouped) || !settled)
            return false;
        isNew = ((f.done | learnt) & ~f.remembered & 7) != 0;
        kept = CachedFile{f.inode, f.size, PackedNanoseconds(f.Modified()), f.changed, {}};
        CachedDigests& d = kept.digests;
        for (Stage s : {Head, Tail, Whole}) {
            if (!(known & Bit(s)))
                continue;
            const CachedDigests::Digest key = AsDigest(f.Key(s));
            (s == Head ? d.head : s == Tail ? d.tail : d.whole) = key;
            d.has |= s == Head ? CachedDigests::Head : s == Tail ? CachedDigests::Tail : CachedDigests::Whole;
        }
        if (grouped) {
            const ContentDigest mark = markOf(f.group);
            isNew = isNew || !Marked(f) || f.later->same != mark;
            d.same = AsDigest(mark);
            d.has |= CachedDigests::Same;
        } else if (Marked(f)) {  // its content is as it was when the mark was given
            d.same = AsDigest(f.later->same);
            d.has |= CachedDigests::Same;
        }
        return true;
    };
    // The folders where something was learnt or lost: only they are written, each whole. Their
    // files are gathered once those are known, so an unchanged tree costs one look at each file.
    // Each such folder's record, by its place in `records` once they are sorted.
    constexpr auto kNoRecord = std::numeric_limits<std::uint32_t>::max();
    std::unordered_map<const WalkedFolder*, std::uint32_t> changed;
    CachedFile entry;
    bool isNew = false;
    const WalkedFolder* lastChanged = nullptr;  // a folder's files mostly follow one another
    for (const MatchFile& f : files) {
        if (f.folder == lastChanged)
            continue;
        entryOf(f, entry, isNew);
        if (isNew) {
            changed.try_emplace(f.folder, kNoRecord);
            lastChanged = f.folder;
        }
    }
    // Written in the order of the records' keys: each page of the file is then filled once, where
    // records in the walk's order would touch pages all over it again and again.
    struct Record {
        CachedFolder key;
        const WalkedFolder* walked;
    };
    std::vector<Record> records;
    records.reserve(changed.size());
    for (const auto& [walked, index] : changed)
        if (const auto key = FolderKey(*walked))
            records.push_back(Record{*key, walked});
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        return std::tie(a.key.volume.type, a.key.volume.id, a.key.inode) <
               std::tie(b.key.volume.type, b.key.volume.id, b.key.inode);
    });
    for (std::size_t i = 0; i < records.size(); ++i)
        changed[records[i].walked] = static_cast<std::uint32_t>(i);
    // Each record's files, as the runs of one folder's files in the order they were offered: a
    // folder's files mostly follow one another, so there are about as many runs as folders.
    struct Run {
        std::uint32_t record;
        std::size_t begin;
        std::size_t end;
    };
    std::vector<Run> runs;
    for (std::size_t i = 0; i < files.size();) {
        const WalkedFolder* folder = files[i].folder;
        const std::size_t begin = i;
        while (i < files.size() && files[i].folder == folder)
            ++i;
        if (const auto it = changed.find(folder); it != changed.end() && it->second != kNoRecord)
            runs.push_back(Run{it->second, begin, i});
    }
    std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.record < b.record; });
    decltype(changed)().swap(changed);
    std::vector<CachedFile> list;
    std::vector<CachedFile> before;
    std::vector<std::uint64_t> seen;
    // A folder's files in the order of their inodes, the order of its record: sorted as
    // (inode, place) pairs, then made entries one by one, a file met under two names in one folder
    // (hard links) once.
    std::vector<std::pair<std::uint64_t, std::size_t>> order;
    for (auto run = runs.begin(); run != runs.end();) {
        const Record& record = records[run->record];
        const auto last = std::find_if(run, runs.end(), [&](const Run& r) { return r.record != run->record; });
        order.clear();
        for (; run != last; ++run)
            for (std::size_t i = run->begin; i < run->end; ++i)
                order.emplace_back(files[i].inode, i);
        std::sort(order.begin(), order.end());
        // Room for the folder's entries at once: grown by doubling, a folder of tens of thousands
        // of files would hold them twice over, at the scan's peak.
        list.clear();
        list.reserve(order.size());
        for (const auto& [inode, i] : order)
            if ((list.empty() || list.back().inode != inode) && entryOf(files[i], entry, isNew))
                list.push_back(entry);
        // Files the filters left out were not looked at: what was kept of them stays.
        if (record.walked->filtered && m_store.FindFolder(record.key, before)) {
            seen.clear();
            for (const auto& [inode, i] : order)
                if (files[i].comparable)
                    seen.push_back(inode);
            for (const CachedFile& old : before)
                if (!std::binary_search(seen.begin(), seen.end(), old.inode))
                    list.push_back(old);
            std::stable_sort(list.begin(), list.end(),
                             [](const CachedFile& a, const CachedFile& b) { return a.inode < b.inode; });
            list.erase(std::unique(list.begin(), list.end(),
                                   [](const CachedFile& a, const CachedFile& b) { return a.inode == b.inode; }),
                       list.end());
        }
        m_store.KeepFolder(record.key, list);
    }
    m_store.Commit();
}

}  // namespace twinsift::matching
