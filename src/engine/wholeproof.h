#pragma once

#include "filesystem.h"
#include "matchrecords.h"
#include "pagebuffer.h"
#include "scanstate.h"

#include <atomic>
#include <cstddef>
#include <span>
#include <vector>

namespace twinsift::matching {

// Tells a long read to give up: the scan was stopped, or the matcher is closing.
struct StopSignal {
    const std::atomic<bool>& closing;
    const ScanControl& control;
    bool operator()() const { return closing.load(std::memory_order_relaxed) || control.StopRequested(); }
};

// A file's whole key (see Stage), worked out by a proof that read the file through.
struct LearntWholeKey {
    const MatchFile* file = nullptr;
    ContentDigest whole;
};

struct ProofResult {
    int equal = -1;  // the first candidate whose whole content equals the file's, -1 for none
    bool cut = false;  // stopped before the answer: nothing is learnt
    bool ranShort = false;  // a file could not be opened for want of descriptors: nothing is learnt
    bool fileUnreadable = false;
    std::vector<bool> candidateUnreadable;  // by candidate: could not be read through at its size
    enum class Companion : std::uint8_t { Unknown, Equal, Unreadable };
    std::vector<Companion> companions;  // by companion: what the reading showed
    // When asked for: the whole keys of the files the proof read through (or nearly, and then
    // finished), each still as listed. They tell, in later scans, files of equal keys apart
    // without reading them again.
    std::vector<LearntWholeKey> wholeKeys;
};

// Compares the whole content of `file` with that of each candidate (all of the file's size),
// reading them side by side block by block: the bytes themselves decide, and a candidate is let
// go at its first difference. A file that cannot be read through at its listed size, or that
// changed since it was listed (StillAsListed after its last read), equals nothing: its bytes may
// have been read from two versions of it. `arena` is the caller's buffer space, kept between
// calls. With one candidate, each companion is compared with it in the same reading, which is
// read once for all of them.
// At most `atOnce` files are open at once (2 at least); the caller gives no more companions than
// that leaves room for. With `learnWholeKeys`, the whole keys of the files read are worked out
// along (ProofResult::wholeKeys).
ProofResult ProveEqual(FileSystem& fs, const MatchFile& file, std::span<MatchFile* const> candidates,
                       std::span<MatchFile* const> companions, PageBuffer& arena, const StopSignal& stopped,
                       std::size_t atOnce, bool learnWholeKeys = false);

// Opens an offered file through its folder's kept handle, when it still has the size it was
// listed with: one that grew or shrank since is not the content we sized, and equals nothing.
// So every read of it may stop at that size. `ranShort`, when given, tells whether it could not
// be opened only for want of descriptors: then it may well open later.
std::unique_ptr<FileReader> OpenOffered(FileSystem& fs, const MatchFile& file, bool* ranShort = nullptr);

// What OpenOffered makes of an open of `file` made elsewhere (a batch's, say): `reader`, or
// nothing when it was not opened, or not at its listed size; its error is noted with the file.
std::unique_ptr<FileReader> Offered(std::unique_ptr<FileReader> reader, const MatchFile& file, bool openRanShort,
                                    int openError, bool* ranShort);
// Queues `file` in a batch, named as OpenOffered names it.
void AddOffered(BatchReader& batch, const MatchFile& file, std::span<BatchReader::Part> parts);

// Whether the open file still has the size, last-write and change times the listing saw. Asked
// after the last read of it: every write moves the change time, so what was read between the
// listing and this look is one version of the file, the one that was listed.
bool StillAsListed(FileReader& reader, const MatchFile& file);

}  // namespace twinsift::matching
