#pragma once

// The records the matcher's stages share: one offered file, one group, the key stages. Private
// to the matcher (see matcher.cpp for how the stages meet).

#include "contentdigest.h"
#include "filetypes.h"
#include "records.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace twinsift {

struct WalkedFolder;

namespace matching {

inline constexpr std::uint64_t kHeadBytes = 4096;
inline constexpr std::uint64_t kTailBytes = 4096;
inline constexpr std::uint64_t kWholeWithoutTail = 64 * 1024;  // up to this size, head then whole

// The keys that tell candidates apart before the whole contents are compared. Head: the first
// 4 KiB (for a file no larger, its whole content: then the key is the proof). Tail: the last
// 4 KiB, for files past kWholeWithoutTail. Whole: a fast hash of the whole content, asked for
// only where many groups share every earlier key (see SizeDecisions).
enum Stage : std::uint8_t { Head = 0, Tail = 1, Whole = 2, NoStage = 3 };

// Whether equality at the last key stage still needs the whole contents compared.
inline bool NeedsProof(std::uint64_t size)
{
    return size > kHeadBytes;
}

inline Stage NextStage(Stage s, std::uint64_t size)
{
    switch (s) {
    case Head: return size > kWholeWithoutTail ? Tail : NeedsProof(size) ? Whole : NoStage;
    case Tail: return Whole;
    default: return NoStage;
    }
}

inline Stage PreviousStage(Stage s, std::uint64_t size)
{
    switch (s) {
    case Tail: return Head;
    case Whole: return size > kWholeWithoutTail ? Tail : Head;
    default: return NoStage;
    }
}

inline std::uint8_t Bit(Stage s)
{
    return static_cast<std::uint8_t>(1u << s);
}

// One offered file. There may be millions, so the record is kept small: the name lives in a
// NameStore, the times are packed, and the later keys are allocated for the few files that reach
// them.
struct MatchFile {
    std::uint64_t seq = 0;
    std::uint64_t size = 0;
    const WalkedFolder* folder = nullptr;
    const char* name = nullptr;  // in the NameStore, zero-terminated
    std::int64_t modifiedSeconds = 0;
    std::int64_t createdSeconds = 0;
    std::int32_t modifiedNanoseconds = 0;
    std::int32_t createdNanoseconds = 0;
    std::uint64_t inode = 0;   // on the folder's device
    std::int64_t changed = 0;  // PackedNanoseconds
    // The rest changes under the matcher's lock.
    MatchFile* nextInGroup = nullptr;
    ContentDigest head;
    struct LaterKeys {
        ContentDigest tail;
        ContentDigest whole;
        ContentDigest same;  // a mark of proven content, from the digest cache (see KeyCache)
    };
    std::unique_ptr<LaterKeys> later;
    std::int32_t group = -1;
    std::int32_t provenGroup = -1;  // before its turn: the group its whole content proved equal to
    bool mayStart = false;
    bool unreadable = false;
    std::uint8_t requested = 0;
    std::uint8_t done = 0;
    std::uint8_t remembered = 0;  // what the digest cache gave: Bit(stage) for keys, KeyCache's bits
    bool comparable = false;      // past the filters: it may be compared with others (OfferedFile)
    // Why the file last failed to open, the system's error number: written by whichever reader
    // opens it, outside the lock (it fits in the record's padding: error numbers are small).
    mutable std::atomic<std::int16_t> openError{0};

    FileTime Modified() const { return FileTime{modifiedSeconds, modifiedNanoseconds}; }
    FileTime Created() const { return FileTime{createdSeconds, createdNanoseconds}; }
    bool Has(Stage s) const { return (done & Bit(s)) != 0; }
    const ContentDigest& Key(Stage s) const { return s == Head ? head : s == Tail ? later->tail : later->whole; }
    void SetKey(Stage s, const ContentDigest& key)
    {
        if (s == Head) {
            head = key;
            return;
        }
        if (!later)
            later = std::make_unique<LaterKeys>();
        (s == Tail ? later->tail : later->whole) = key;
    }
};

// Members are chained through MatchFile::nextInGroup in offer order, so a group of one (most of
// them) costs no allocation of its own.
struct MatchGroup {
    MatchFile* first = nullptr;
    MatchFile* last = nullptr;
    std::int32_t count = 1;
    std::int32_t nextInBucket[3] = {-1, -1, -1};  // the next older group of its bucket, by stage
};

// Names kept side by side in large blocks, each ended by a zero byte: no allocation per name.
class NameStore {
public:
    const char* Add(const std::string& name)
    {
        const std::size_t need = name.size() + 1;
        if (m_free < need) {
            const std::size_t size = std::max(kBlock, need);
            m_blocks.push_back(std::make_unique<char[]>(size));
            m_next = m_blocks.back().get();
            m_free = size;
        }
        char* at = m_next;
        std::memcpy(at, name.c_str(), need);
        m_next += need;
        m_free -= need;
        return at;
    }

private:
    static constexpr std::size_t kBlock = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_next = nullptr;
    std::size_t m_free = 0;
};

}  // namespace matching
}  // namespace twinsift
