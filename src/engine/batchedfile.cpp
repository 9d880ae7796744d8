/*
 * Works out which byte ranges of a file its keys need, and answers reads from ranges that were
 * filled beforehand. Read goes through ReadAt to ReadAtIfCached, which finds the part holding the
 * offset; only Read moves m_position.
 */
#include "batchedfile.h"

#include <algorithm>
#include <cstring>

namespace twinsift::matching {

KeyPart KeyPartOf(Stage s, std::uint64_t size)
{
    switch (s) {
    case Head: return {0, std::min(size, kHeadBytes)};
    // Ask for a tail only when size is at least kTailBytes, since the unsigned subtraction would
    // wrap below that.
    case Tail: return {size - kTailBytes, kTailBytes};
    default: return {0, size};
    }
}

std::optional<ReadPlan> PlanKeyReads(std::uint64_t size, Stage stage, Stage also)
{
    ReadPlan plan;
    // A head read with the whole content is the start of it.
    const Stage first = stage == Head && also == Whole ? Whole : stage;
    // For Head with Whole, first is Whole and so differs from stage; the second pass is then
    // NoStage and the content is planned once.
    for (const Stage s : {first, first == stage ? also : NoStage}) {
        if (s == NoStage)
            continue;
        const KeyPart part = KeyPartOf(s, size);
        plan.bytes += part.length;
        if (part.length > 0)
            plan.parts[plan.count++] = part;
    }
    if (plan.bytes > kBatchedFileBytes)
        return std::nullopt;
    return plan;
}

std::ptrdiff_t BatchedFile::Read(std::span<std::byte> buffer)
{
    const std::ptrdiff_t n = ReadAt(buffer, m_position);
    if (n > 0)
        m_position += static_cast<std::uint64_t>(n);
    return n;
}

std::ptrdiff_t BatchedFile::ReadAt(std::span<std::byte> buffer, std::uint64_t offset)
{
    const std::ptrdiff_t n = ReadAtIfCached(buffer, offset);
    return n == kNotCached ? -1 : n;
}

std::ptrdiff_t BatchedFile::ReadAtIfCached(std::span<std::byte> buffer, std::uint64_t offset)
{
    for (const BatchReader::Part& part : m_parts) {
        if (offset < part.offset || offset - part.offset >= part.into.size())
            continue;
        if (part.got < 0)
            return part.got;
        // With a part at offset 8192 that got 1000 bytes, a read at 9000 skips 808 and yields at
        // most 192.
        const std::uint64_t skip = offset - part.offset;
        if (skip >= static_cast<std::uint64_t>(part.got))
            return 0;  // the file ended there
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), part.got - skip));
        std::memcpy(buffer.data(), part.into.data() + skip, n);
        return static_cast<std::ptrdiff_t>(n);
    }
    return kNotCached;
}

}  // namespace twinsift::matching
