#pragma once

#include "digestcache.h"
#include "filesystem.h"
#include "matchrecords.h"

#include <deque>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace twinsift {

struct OfferedFile;

namespace matching {

struct ProofResult;
struct LearntWholeKey;

// What earlier scans learnt of the files' contents, in the matcher's terms. A file's keys are
// taken from the cache only while the file is exactly as it was when they were read (volume,
// inode, size, last-write and change times to the nanosecond). Those keys narrow the candidates
// as keys read now would; equality itself is taken from the cache only where files carry the same
// mark, given in one scan to files whose whole contents were compared equal there, byte for
// byte (a small file's head key is its content's cryptographic digest already). So a scan with
// the cache decides exactly as one without it.
//
// The walk asks for a folder's files once, as it enters the folder, and each offered file takes
// its remembered digests along into its MatchFile; the decisions then take them as answers to their
// requests, without reading (SizeDecisions::Request, Proven).
class KeyCache {
public:
    // Bits of MatchFile::remembered, beside Bit(stage) for each remembered key.
    enum : std::uint8_t {
        HasMark = 8,        // MatchFile::later->same holds its mark of proven content
        ProvenByMark = 16,  // it joined its group by the mark it shares with the group's first
        WholeLearnt = 32,   // a proof read it through: MatchFile::later->whole holds its whole key
    };

    KeyCache(DigestCache& store, FileSystem& fs);

    // The walk's thread: the files kept for a folder it enters, ordered by inode.
    void FindFolder(const WalkedFolder& folder, std::vector<CachedFile>& files);
    // The digests kept for an offered file among its folder's, when it is exactly as it was
    // then; nothing else.
    static const CachedDigests* Match(const std::vector<CachedFile>& files, const OfferedFile& file);

    // Under the matcher's lock, as the file is added: what the walk found for it.
    static void Preload(MatchFile& f, const CachedDigests& digests);
    // Under the matcher's lock: whether the proof of `file` against `candidates` (group firsts of
    // its size sharing its keys) is decided by the marks of equal content, or by whole keys that
    // differ from every candidate's. Companions found equal by mark are told so.
    static bool Prove(MatchFile& file, std::span<MatchFile* const> candidates, std::span<MatchFile* const> companions,
                      ProofResult& result);
    // Under the matcher's lock: keeps the whole keys a proof worked out as it read the files, for
    // the next scans only (this scan decides as it would without them).
    static void Learn(std::span<const LearntWholeKey> keys);

    // Once every file is decided: keeps, folder by folder, the keys read in this scan and the
    // marks of the groups of files proven equal, for the next scans. Folders where nothing new
    // was learnt are not written. With the threads gone.
    void KeepAll(const std::deque<MatchFile>& files, const std::deque<MatchGroup>& groups);

private:
    std::optional<CachedFolder> FolderKey(const WalkedFolder& folder);

    DigestCache& m_store;
    FileSystem& m_fs;
    // Change times from this one on are too recent to be trusted (DigestCache's margin).
    std::int64_t m_trustedBefore = 0;
    std::unordered_map<std::uint64_t, std::optional<VolumeId>> m_volumes;  // by device
};

}  // namespace matching
}  // namespace twinsift
