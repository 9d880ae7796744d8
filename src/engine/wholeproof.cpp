#include "wholeproof.h"

#include "matcher.h"
#include "pagebuffer.h"
#include "readerthreads.h"
#include "wholekey.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace twinsift::matching {
namespace {

// Blocks small enough that both sides of a comparison stay in the core's cache between the
// kernel's copy and the comparison: with 1 MiB blocks a warm proof ran at memory speed, twice as
// slow.
constexpr std::size_t kBlockBytes = 128 << 10;
constexpr std::uint64_t kAdviseFrom = 1 << 20;  // read-ahead hints for files this large
constexpr std::size_t kMaxSideBySide = 64;      // files open side by side at most
// A file a proof let go this close to its end is read to the end, for its whole key.
constexpr std::uint64_t kFinishWholeKeyBytes = 1 << 20;

bool ReadFully(FileReader& reader, std::span<std::byte> buffer, std::uint64_t offset)
{
    std::size_t got = 0;
    while (got < buffer.size()) {
        const std::ptrdiff_t n = WhileWaiting([&] { return reader.ReadAt(buffer.subspan(got), offset + got); });
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// The whole key of a file read from its start up to `key.Added()`, once the rest is read too, when
// little is left; nothing when much is, or it cannot be read to its size.
std::optional<ContentDigest> FinishWholeKey(FileReader& reader, std::uint64_t size, WholeKeyBuilder& key,
                                            std::span<std::byte> block)
{
    if (size - key.Added() > kFinishWholeKeyBytes)
        return std::nullopt;
    while (key.Added() < size) {
        const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - key.Added()));
        if (!ReadFully(reader, block.first(length), key.Added()))
            return std::nullopt;
        key.Add(block.first(length));
    }
    return key.Key();
}

// A builder for a file's whole key fed as a proof reads it, when keys are learnt and the file is
// large, whose reading again would cost. A small file's key is worked out afterwards, and only
// for a file found to differ (LearntKey): one found equal is remembered by its mark, and most
// files a proof reads are equal.
std::unique_ptr<WholeKeyBuilder> KeyAlong(bool learn, std::uint64_t size)
{
    return learn && size > kFinishWholeKeyBytes ? std::make_unique<WholeKeyBuilder>() : nullptr;
}

// The whole key a proof learns of a file it read: finished from what `along` was fed, or, with
// nothing fed along, read from the file's start when `wanted`.
std::optional<ContentDigest> LearntKey(FileReader& reader, std::uint64_t size, WholeKeyBuilder* along, bool wanted,
                                       std::span<std::byte> block)
{
    if (along)
        return FinishWholeKey(reader, size, *along, block);
    if (!wanted)
        return std::nullopt;
    WholeKeyBuilder fromStart;
    return FinishWholeKey(reader, size, fromStart, block);
}

// Room in `arena` for two blocks of a file of `size`, each starting on a page: the block's size,
// and where the second one starts (the first at arena.data()).
std::pair<std::size_t, std::byte*> TwoBlocks(PageBuffer& arena, std::uint64_t size)
{
    const auto block = static_cast<std::size_t>(std::min<std::uint64_t>(size, kBlockBytes));
    const std::size_t stride = (block + PageBuffer::kPage - 1) / PageBuffer::kPage * PageBuffer::kPage;
    arena.Reserve(2 * stride);
    return {block, arena.data() + stride};
}

// One round of ProveEqual, with few enough candidates to read them all side by side.
// With `learn`, the candidates' whole keys are worked out along, and the file's into `fileKey`
// when it is given.
ProofResult CompareSideBySide(FileSystem& fs, FileReader& file, std::uint64_t size,
                              std::span<MatchFile* const> candidates, PageBuffer& arena,
                              const StopSignal& stopped, bool learn, std::optional<ContentDigest>* fileKey)
{
    ProofResult r;
    r.candidateUnreadable.assign(candidates.size(), false);
    struct Open {
        std::size_t index;
        std::unique_ptr<FileReader> reader;
        bool alive = true;  // equal so far
        std::unique_ptr<WholeKeyBuilder> key;
    };
    std::vector<Open> opened;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (auto reader = OpenOffered(fs, *candidates[i], &r.ranShort)) {
            if (size >= kAdviseFrom)
                reader->AdviseSequential();
            opened.push_back(Open{i, std::move(reader), true, KeyAlong(learn, size)});
        } else if (r.ranShort) {
            return r;
        } else {
            r.candidateUnreadable[i] = true;
        }
    }
    std::size_t alive = opened.size();
    std::unique_ptr<WholeKeyBuilder> mine = KeyAlong(fileKey != nullptr, size);
    // The file's block, and one more for each candidate's in turn.
    const auto [block, theirs] = TwoBlocks(arena, size);
    for (std::uint64_t offset = 0; offset < size && alive > 0; offset += block) {
        if (stopped()) {
            r.cut = true;
            return r;
        }
        const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(block, size - offset));
        if (!ReadFully(file, std::span(arena.data(), length), offset)) {
            r.fileUnreadable = true;
            return r;
        }
        if (mine)
            mine->Add(std::span(arena.data(), length));
        for (Open& c : opened) {
            if (!c.alive)
                continue;
            if (!ReadFully(*c.reader, std::span(theirs, length), offset)) {
                r.candidateUnreadable[c.index] = true;
                c.alive = false;
            } else {
                if (c.key)
                    c.key->Add(std::span(theirs, length));
                c.alive = std::memcmp(arena.data(), theirs, length) == 0;
            }
            alive -= c.alive ? 0 : 1;
        }
    }
    if (mine)
        *fileKey = FinishWholeKey(file, size, *mine, std::span(arena.data(), block));
    // A candidate written to while it was read was compared with no one version of itself.
    for (Open& c : opened) {
        std::optional<ContentDigest> key;
        if (!r.candidateUnreadable[c.index])
            key = LearntKey(*c.reader, size, c.key.get(), learn && !c.alive, std::span(theirs, block));
        if (!r.candidateUnreadable[c.index] && !StillAsListed(*c.reader, *candidates[c.index]))
            r.candidateUnreadable[c.index] = true;
        if (key && !r.candidateUnreadable[c.index])
            r.wholeKeys.push_back(LearntWholeKey{candidates[c.index], *key});
        if (c.alive && !r.candidateUnreadable[c.index] && r.equal < 0)
            r.equal = static_cast<int>(c.index);
    }
    return r;
}

// The file and its companions against one candidate: the candidate's block is read once, then
// each member's block in turn; a member is let go at its first difference. Outcomes by member,
// the file first; nothing is learnt of any member when the candidate cannot be read through, or
// changed while it was read.
enum class Outcome : std::uint8_t { Equal, Differs, Unreadable };

bool CompareWithOne(FileSystem& fs, const MatchFile& candidate, std::span<const MatchFile* const> members,
                    PageBuffer& arena, const StopSignal& stopped, std::vector<Outcome>& outcomes, bool& cut,
                    bool& ranShort, std::vector<LearntWholeKey>* learnt)
{
    const std::uint64_t size = candidate.size;
    outcomes.assign(members.size(), Outcome::Equal);
    auto theirs = OpenOffered(fs, candidate, &ranShort);
    if (!theirs)
        return ranShort;  // when short, nothing is learnt of the candidate either
    struct Open {
        std::size_t index;
        std::unique_ptr<FileReader> reader;
        std::unique_ptr<WholeKeyBuilder> key;
    };
    std::vector<Open> opened;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (auto reader = OpenOffered(fs, *members[i], &ranShort))
            opened.push_back(Open{i, std::move(reader), KeyAlong(learnt != nullptr, size)});
        else if (ranShort)
            return true;
        else
            outcomes[i] = Outcome::Unreadable;
    }
    if (size >= kAdviseFrom) {
        theirs->AdviseSequential();
        for (Open& m : opened)
            m.reader->AdviseSequential();
    }
    std::size_t alive = opened.size();
    std::unique_ptr<WholeKeyBuilder> candidateKey = KeyAlong(learnt != nullptr, size);
    const auto [block, mine] = TwoBlocks(arena, size);
    for (std::uint64_t offset = 0; offset < size && alive > 0; offset += block) {
        if (stopped()) {
            cut = true;
            return true;
        }
        const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(block, size - offset));
        if (!ReadFully(*theirs, std::span(arena.data(), length), offset))
            return false;
        if (candidateKey)
            candidateKey->Add(std::span(arena.data(), length));
        for (Open& m : opened) {
            if (outcomes[m.index] != Outcome::Equal)
                continue;
            if (!ReadFully(*m.reader, std::span(mine, length), offset)) {
                outcomes[m.index] = Outcome::Unreadable;
            } else {
                if (m.key)
                    m.key->Add(std::span(mine, length));
                if (std::memcmp(arena.data(), mine, length) != 0)
                    outcomes[m.index] = Outcome::Differs;
            }
            alive -= outcomes[m.index] == Outcome::Equal ? 0 : 1;
        }
    }
    // Unless some member differs, every member is marked equal to the candidate.
    const bool someDiffer = std::find(outcomes.begin(), outcomes.end(), Outcome::Differs) != outcomes.end();
    std::optional<ContentDigest> key =
        LearntKey(*theirs, size, candidateKey.get(), learnt && someDiffer, std::span(arena.data(), block));
    if (!StillAsListed(*theirs, candidate))
        return false;
    if (key)
        learnt->push_back(LearntWholeKey{&candidate, *key});
    // A member written to while it was read may have seemed equal, or different, by accident.
    for (Open& m : opened) {
        key.reset();
        if (outcomes[m.index] != Outcome::Unreadable)
            key = LearntKey(*m.reader, size, m.key.get(), learnt && outcomes[m.index] == Outcome::Differs,
                            std::span(mine, block));
        if (!StillAsListed(*m.reader, *members[m.index]))
            outcomes[m.index] = Outcome::Unreadable;
        else if (key)
            learnt->push_back(LearntWholeKey{members[m.index], *key});
    }
    return true;
}

// The folder path OpenFileIn is given for `file`: none when its folder's handle is kept.
std::string FolderPathToOpen(const MatchFile& file)
{
    return file.folder->handle ? std::string() : file.folder->Path();
}

}  // namespace

std::unique_ptr<FileReader> Offered(std::unique_ptr<FileReader> reader, const MatchFile& file, bool openRanShort,
                                    int openError, bool* ranShort)
{
    if (ranShort)
        *ranShort = !reader && openRanShort;
    file.openError.store(static_cast<std::int16_t>(reader ? 0 : openError), std::memory_order_relaxed);
    if (reader && reader->SizeWhenOpened() != file.size)
        return nullptr;
    return reader;
}

void AddOffered(BatchReader& batch, const MatchFile& file, std::span<BatchReader::Part> parts)
{
    batch.Add(file.folder->handle.get(), FolderPathToOpen(file), file.name, parts);
}

std::unique_ptr<FileReader> OpenOffered(FileSystem& fs, const MatchFile& file, bool* ranShort)
{
    // Not a wait a stop may leave behind: the open reads the folder's handle, which the walk owns.
    auto reader = fs.OpenFileIn(file.folder->handle.get(), FolderPathToOpen(file), file.name);
    const bool openRanShort = !reader && fs.LastOpenRanShort();
    const int openError = reader ? 0 : fs.LastOpenError();
    return Offered(std::move(reader), file, openRanShort, openError, ranShort);
}

bool StillAsListed(FileReader& reader, const MatchFile& file)
{
    const std::optional<FileReader::State> now = WhileWaiting([&] { return reader.StateNow(); });
    return !now || (now->size == file.size && now->modified == file.Modified() &&
                    PackedNanoseconds(now->changed) == file.changed);
}

ProofResult ProveEqual(FileSystem& fs, const MatchFile& file, std::span<MatchFile* const> candidates,
                       std::span<MatchFile* const> companions, PageBuffer& arena, const StopSignal& stopped,
                       std::size_t atOnce, bool learnWholeKeys)
{
    ProofResult r;
    r.candidateUnreadable.assign(candidates.size(), false);
    r.companions.assign(companions.size(), ProofResult::Companion::Unknown);
    if (stopped()) {
        r.cut = true;
        return r;
    }
    if (candidates.size() == 1 && !companions.empty()) {
        std::vector<const MatchFile*> members{&file};
        members.insert(members.end(), companions.begin(), companions.end());
        std::vector<Outcome> outcomes;
        if (!CompareWithOne(fs, *candidates[0], members, arena, stopped, outcomes, r.cut, r.ranShort,
                            learnWholeKeys ? &r.wholeKeys : nullptr)) {
            r.candidateUnreadable[0] = true;
            return r;
        }
        if (r.cut || r.ranShort)
            return r;
        r.fileUnreadable = outcomes[0] == Outcome::Unreadable;
        r.equal = outcomes[0] == Outcome::Equal ? 0 : -1;
        for (std::size_t i = 0; i < companions.size(); ++i)
            r.companions[i] = outcomes[i + 1] == Outcome::Equal        ? ProofResult::Companion::Equal
                              : outcomes[i + 1] == Outcome::Unreadable ? ProofResult::Companion::Unreadable
                                                                       : ProofResult::Companion::Unknown;
        return r;
    }
    auto reader = OpenOffered(fs, file, &r.ranShort);
    if (!reader) {
        r.fileUnreadable = !r.ranShort;
        return r;
    }
    if (file.size >= kAdviseFrom)
        reader->AdviseSequential();
    // Candidates sharing every key with the file yet differing from it are rare: more than a
    // round's worth only comes from files built alike, and is read round after round.
    const std::size_t perRound = std::max<std::size_t>(1, std::min(kMaxSideBySide, atOnce) - 1);
    std::optional<ContentDigest> fileKey;
    for (std::size_t from = 0; from < candidates.size(); from += perRound) {
        const auto round = candidates.subspan(from, std::min(perRound, candidates.size() - from));
        ProofResult part = CompareSideBySide(fs, *reader, file.size, round, arena, stopped, learnWholeKeys,
                                             learnWholeKeys && from == 0 ? &fileKey : nullptr);
        r.wholeKeys.insert(r.wholeKeys.end(), part.wholeKeys.begin(), part.wholeKeys.end());
        std::copy(part.candidateUnreadable.begin(), part.candidateUnreadable.end(),
                  r.candidateUnreadable.begin() + static_cast<std::ptrdiff_t>(from));
        r.cut = part.cut;
        r.ranShort = part.ranShort;
        r.fileUnreadable = part.fileUnreadable;
        if (part.equal >= 0)
            r.equal = static_cast<int>(from) + part.equal;
        if (r.cut || r.ranShort || r.fileUnreadable || r.equal >= 0)
            break;
    }
    // A file equal to none is told apart from them by its key in later scans.
    if (learnWholeKeys && !fileKey && !r.cut && !r.ranShort && !r.fileUnreadable && r.equal < 0)
        fileKey = LearntKey(*reader, file.size, nullptr, true, std::span(arena.data(), TwoBlocks(arena, file.size).first));
    if (!r.cut && !r.ranShort && !r.fileUnreadable && !StillAsListed(*reader, file)) {
        r.fileUnreadable = true;
        r.equal = -1;
    }
    if (fileKey && !r.cut && !r.ranShort && !r.fileUnreadable)
        r.wholeKeys.push_back(LearntWholeKey{&file, *fileKey});
    return r;
}

}  // namespace twinsift::matching
