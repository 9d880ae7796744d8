#pragma once

#include "digestcache.h"
#include "filesystem.h"
#include "matchrecords.h"

#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>

namespace twinsift::matching {

struct ProofResult;

// What earlier scans learnt of the files' contents, in the matcher's terms. A file's keys are
// taken from the cache only while the file is exactly as it was when they were read (volume,
// inode, size, last-write and change times to the nanosecond). The keys narrow the candidates as
// keys read now would; equality itself is taken from the cache only where files carry the same
// mark, given in one scan to files whose whole contents were compared equal there, byte for
// byte (a small file's head key is its content's cryptographic digest already). So a scan with
// the cache decides exactly as one without it.
class KeyCache {
public:
    // Bits of MatchFile::remembered, beside Bit(stage) for each key that came from the cache.
    enum : std::uint8_t {
        ProvenByMark = 16,  // it joined its group by the mark it shares with the group's first
        SeenLongAgo = 32,   // the cache has not been told of it for a while
    };

    KeyCache(DigestCache& store, FileSystem& fs);

    // The file's remembered keys at `stage` and `also` (NoStage for none), when the cache has
    // both; with the bits for MatchFile::remembered. Any thread.
    bool FindKeys(const MatchFile& f, Stage stage, Stage also, ContentDigest& key, ContentDigest& alsoKey,
                  std::uint8_t& remembered);
    // Whether the cache decides the proof of `file` against `candidates` (group firsts of its
    // size sharing its keys): by the marks of equal content, or by whole keys that differ from
    // every candidate's. Companions found equal by mark are told so. Any thread.
    bool Prove(const MatchFile& file, std::span<MatchFile* const> candidates, std::span<MatchFile* const> companions,
               ProofResult& result);

    // Once every file is decided: keeps the keys read in this scan, and marks the groups of
    // files proven equal, for the next scans. Under the matcher's lock, or with the threads gone.
    void KeepAll(const std::deque<MatchFile>& files, const std::deque<MatchGroup>& groups);

private:
    bool Identity(const MatchFile& f, CachedIdentity& id);
    bool Find(const MatchFile& f, CachedDigests& out);

    DigestCache& m_store;
    FileSystem& m_fs;
    // Change times from this one on are too recent to be trusted (DigestCache's margin).
    std::int64_t m_trustedBefore = 0;
    std::int32_t m_today = 0;
    std::mutex m_mutex;
    std::unordered_map<std::uint64_t, std::optional<VolumeId>> m_volumes;  // by device
};

}  // namespace twinsift::matching
