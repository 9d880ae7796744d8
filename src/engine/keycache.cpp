#include "keycache.h"

#include "matcher.h"
#include "wholeproof.h"

#include <sodium.h>

#include <chrono>
#include <cstring>

namespace twinsift::matching {
namespace {

// How often a file the cache knows is written again only to say it was met.
constexpr std::int32_t kSeenRefreshDays = 30;

const CachedDigests::Digest& Part(const CachedDigests& d, Stage s)
{
    return s == Head ? d.head : s == Tail ? d.tail : d.whole;
}

std::uint8_t PartBit(Stage s)
{
    return s == Head ? CachedDigests::Head : s == Tail ? CachedDigests::Tail : CachedDigests::Whole;
}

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

}  // namespace

KeyCache::KeyCache(DigestCache& store, FileSystem& fs) : m_store(store), m_fs(fs), m_today(DigestCache::Today())
{
    using namespace std::chrono;
    const auto now = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    m_trustedBefore = now - store.TrustMarginNanoseconds();
}

bool KeyCache::Identity(const MatchFile& f, CachedIdentity& id)
{
    std::optional<VolumeId> volume;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_volumes.find(f.folder->device);
        if (it == m_volumes.end())
            it = m_volumes.emplace(f.folder->device, m_fs.VolumeOf(f.folder->Path())).first;
        volume = it->second;
    }
    if (!volume)
        return false;
    id = CachedIdentity{*volume, f.inode, f.size, PackedNanoseconds(f.Modified()), f.changed};
    return true;
}

bool KeyCache::Find(const MatchFile& f, CachedDigests& out)
{
    CachedIdentity id;
    return Identity(f, id) && m_store.Find(id, out);
}

bool KeyCache::FindKeys(const MatchFile& f, Stage stage, Stage also, ContentDigest& key, ContentDigest& alsoKey,
                        std::uint8_t& remembered)
{
    CachedDigests d;
    if (!Find(f, d))
        return false;
    const std::uint8_t wanted = PartBit(stage) | (also != NoStage ? PartBit(also) : 0);
    if ((d.has & wanted) != wanted)
        return false;
    key = AsKey(Part(d, stage));
    remembered = Bit(stage);
    if (also != NoStage) {
        alsoKey = AsKey(Part(d, also));
        remembered |= Bit(also);
    }
    if (d.seenDay < m_today - kSeenRefreshDays)
        remembered |= SeenLongAgo;
    return true;
}

bool KeyCache::Prove(const MatchFile& file, std::span<MatchFile* const> candidates,
                     std::span<MatchFile* const> companions, ProofResult& result)
{
    CachedDigests mine;
    if (!Find(file, mine) || !(mine.has & (CachedDigests::Same | CachedDigests::Whole)))
        return false;
    std::size_t excluded = 0;
    CachedDigests theirs;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!Find(*candidates[i], theirs))
            continue;
        if ((mine.has & theirs.has & CachedDigests::Same) && mine.same == theirs.same) {
            result = ProofResult{};
            result.equal = static_cast<int>(i);
            if (candidates.size() == 1) {
                result.companions.assign(companions.size(), ProofResult::Companion::Unknown);
                CachedDigests other;
                for (std::size_t c = 0; c < companions.size(); ++c)
                    if (Find(*companions[c], other) && (other.has & CachedDigests::Same) && other.same == mine.same)
                        result.companions[c] = ProofResult::Companion::Equal;
            }
            return true;
        }
        // Whole keys are a function of the content: different keys, different contents.
        if ((mine.has & theirs.has & CachedDigests::Whole) && mine.whole != theirs.whole)
            ++excluded;
    }
    if (excluded < candidates.size())
        return false;
    result = ProofResult{};
    return true;
}

void KeyCache::KeepAll(const std::deque<MatchFile>& files, const std::deque<MatchGroup>& groups)
{
    // The mark of a group of files proven equal: its first file's, when the cache had one for
    // it (every file that joined was proven equal to that first, whose content the mark names),
    // else a new random one.
    std::unordered_map<std::int32_t, CachedDigests::Digest> marks;
    const auto markOf = [&](std::int32_t group) {
        auto it = marks.find(group);
        if (it != marks.end())
            return it->second;
        CachedDigests first;
        CachedDigests::Digest mark;
        if (Find(*groups[static_cast<std::size_t>(group)].first, first) && (first.has & CachedDigests::Same))
            mark = first.same;
        else
            randombytes_buf(mark.data(), mark.size());
        return marks.emplace(group, mark).first->second;
    };
    CachedIdentity id;
    for (const MatchFile& f : files) {
        if (f.unreadable || (f.done & 7) == 0 || f.changed >= m_trustedBefore || !Identity(f, id))
            continue;
        const bool grouped = f.group >= 0 && groups[static_cast<std::size_t>(f.group)].count >= 2 && NeedsProof(f.size);
        bool write = (f.done & ~f.remembered & 7) != 0 || (f.remembered & SeenLongAgo);
        CachedDigests kept;
        const bool known = (f.remembered & 7) != 0 && m_store.Find(id, kept);
        if (grouped) {
            const CachedDigests::Digest mark = markOf(f.group);
            // A first keeps the mark it had; a file that joined by that mark has it already.
            write = write || !known || !(kept.has & CachedDigests::Same) || kept.same != mark;
            kept.same = mark;
            kept.has |= CachedDigests::Same;
        }
        if (!write)
            continue;
        for (Stage s : {Head, Tail, Whole}) {
            if (!f.Has(s))
                continue;
            const CachedDigests::Digest d = AsDigest(f.Key(s));
            (s == Head ? kept.head : s == Tail ? kept.tail : kept.whole) = d;
            kept.has |= PartBit(s);
        }
        kept.seenDay = m_today;
        m_store.Keep(id, kept);
    }
    m_store.Commit();
}

}  // namespace twinsift::matching
