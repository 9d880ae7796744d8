#pragma once

#include <charconv>
#include <cstddef>
#include <ostream>
#include <string>

namespace twinsift {

// Text made in a buffer of its own and handed to a stream in pieces: a list of a hundred thousand
// files is written in a few milliseconds, not one stream call per field. A piece is well below
// what a pipe holds, so a reader gets the text as it is made.
class PieceWriter {
public:
    explicit PieceWriter(std::ostream& out) : m_out(out) { m_text.reserve(2 * kPiece); }
    ~PieceWriter() { Flush(); }
    PieceWriter(const PieceWriter&) = delete;
    PieceWriter& operator=(const PieceWriter&) = delete;

    // The text not yet handed over, to append to.
    std::string& Text() { return m_text; }

    template <typename Integer>
    void AppendNumber(Integer value)
    {
        char digits[24];
        m_text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    }

    // Hands a full piece over; called after each record.
    void EndRecord()
    {
        if (m_text.size() >= kPiece)
            Flush();
    }

    void Flush()
    {
        m_out.write(m_text.data(), static_cast<std::streamsize>(m_text.size()));
        m_text.clear();
    }

private:
    static constexpr std::size_t kPiece = 32 * 1024;
    std::ostream& m_out;
    std::string m_text;
};

}  // namespace twinsift
