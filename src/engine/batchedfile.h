#pragma once

// Key jobs read a batch at a time: the parts each job reads are planned before any is read, the
// batch reader (BatchReader) reads them all in one go, and the keys are then computed as if from
// the file itself, through a BatchedFile that answers from what the batch read.

#include "filesystem.h"
#include "matchrecords.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace twinsift::matching {

// Up to this size a file's keys are read in a batch: a head and its whole content, or a head
// and a tail. Larger whole contents are read block by block on their own.
inline constexpr std::uint64_t kBatchedFileBytes = kWholeWithoutTail;

// Where a key stage's bytes lie in a file of `size` bytes: the head its first 4 KiB (all of a
// smaller file), the tail its last 4 KiB, the whole content all of it.
struct KeyPart {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};
KeyPart KeyPartOf(Stage s, std::uint64_t size);

// The parts a key job at `stage` (with `also` read in the same opening) reads of a file; nothing
// when they are more than a batch takes per file.
struct ReadPlan {
    std::array<KeyPart, 2> parts;
    std::size_t count = 0;
    std::uint64_t bytes = 0;
};
std::optional<ReadPlan> PlanKeyReads(std::uint64_t size, Stage stage, Stage also);

// A file a batch opened and read, as a reader that answers from the parts read. A read of
// anything the batch did not read gives kNotCached: the file is then read again by a thread that
// may wait for the disk, so this one is never handed on.
class BatchedFile final : public FileReader {
public:
    BatchedFile(std::span<const BatchReader::Part> parts, const BatchReader::Outcome& outcome)
        : m_parts(parts), m_size(outcome.sizeWhenOpened), m_state(outcome.stateAfter)
    {
    }

    std::ptrdiff_t Read(std::span<std::byte> buffer) override;
    std::ptrdiff_t ReadAt(std::span<std::byte> buffer, std::uint64_t offset) override;
    std::ptrdiff_t ReadAtIfCached(std::span<std::byte> buffer, std::uint64_t offset) override;
    std::uint64_t SizeWhenOpened() const override { return m_size; }
    std::optional<State> StateNow() override { return m_state; }

private:
    std::span<const BatchReader::Part> m_parts;
    std::uint64_t m_size;
    std::optional<State> m_state;
    std::uint64_t m_position = 0;
};

}  // namespace twinsift::matching
