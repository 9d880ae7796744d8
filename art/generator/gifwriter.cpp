/*
 * Turns a list of images into one GIF89a byte stream in memory, then writes it to disk in a single
 * call. The palette stands ahead of the first frame in the stream, so the frames are walked twice:
 * once to count their colours, once to turn pixels into palette indices. Median cut reduces the
 * counts to at most 256 colours, the mapper finds the nearest one for each pixel, and the LZW
 * encoder packs the indices through the code writer. The mapper and its cache serve all frames,
 * while each frame gets a fresh LZW table.
 */
#include "gifwriter.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace art {
namespace {

// One distinct colour and the number of pixels that have it, summed over all frames. The count is
// the colour's weight when boxes are scored, split and averaged.
struct ColourCount {
    QRgb rgb;
    std::uint32_t count;
};

int channel(QRgb colour, int which)
{
    switch (which) {
    case 0: return qRed(colour);
    case 1: return qGreen(colour);
    default: return qBlue(colour);
    }
}

// Median cut: keep splitting the box whose colours spread furthest (weighted by how many
// pixels it covers) at the pixel-weighted median of its widest channel.
std::vector<QRgb> medianCut(std::vector<ColourCount> colours, std::size_t maxColours)
{
    // A half-open range of indices into colours. The boxes always partition the whole vector, so
    // sorting inside one box leaves the others untouched.
    struct Box {
        std::size_t begin;
        std::size_t end;
    };
    std::vector<Box> boxes{{0, colours.size()}};

    const auto spread = [&colours](const Box &box, int which) {
        int low = 255;
        int high = 0;
        for (std::size_t i = box.begin; i < box.end; ++i) {
            low = std::min(low, channel(colours[i].rgb, which));
            high = std::max(high, channel(colours[i].rgb, which));
        }
        return high - low;
    };

    while (boxes.size() < maxColours) {
        double bestScore = 0;
        std::size_t bestBox = 0;
        int bestChannel = 0;
        for (std::size_t b = 0; b < boxes.size(); ++b) {
            // A box of one colour cannot be split. Skipping it here guarantees that both halves of
            // a later split hold at least one colour.
            if (boxes[b].end - boxes[b].begin < 2)
                continue;
            std::uint64_t population = 0;
            for (std::size_t i = boxes[b].begin; i < boxes[b].end; ++i)
                population += colours[i].count;
            for (int which = 0; which < 3; ++which) {
                // The square root damps the pixel count, so a wide box with few pixels can still
                // compete. A spread of 100 over 400 pixels scores 2000, a spread of 40 over 10000
                // pixels scores 4000 and is split first.
                const double score = spread(boxes[b], which) * std::sqrt(double(population));
                if (score > bestScore) {
                    bestScore = score;
                    bestBox = b;
                    bestChannel = which;
                }
            }
        }
        // No box has two different colours left. Images with up to 256 distinct colours therefore
        // end with one box per colour and keep their colours exactly.
        if (bestScore <= 0)
            break;

        // A copy, because the entry in boxes is shortened below while the second half still needs
        // the old end.
        const Box box = boxes[bestBox];
        const auto first = colours.begin() + std::ptrdiff_t(box.begin);
        const auto last = colours.begin() + std::ptrdiff_t(box.end);
        std::sort(first, last, [bestChannel](const ColourCount &a, const ColourCount &b) {
            return channel(a.rgb, bestChannel) < channel(b.rgb, bestChannel);
        });
        std::uint64_t total = 0;
        for (auto it = first; it != last; ++it)
            total += it->count;
        std::uint64_t running = 0;
        // Counts of 10, 30, 50 and 10 run to 10, 40 and 90, and 90 is the first to reach half of
        // 100, so the split falls after the third colour. The loop stops short of the last colour,
        // which keeps the right half from being empty: counts of 5, 1 and 94 split before the 94.
        std::size_t split = box.begin + 1;
        for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
            running += colours[i].count;
            split = i + 1;
            if (running * 2 >= total)
                break;
        }
        boxes[bestBox] = {box.begin, split};
        boxes.push_back({split, box.end});
    }

    std::vector<QRgb> palette;
    for (const Box &box : boxes) {
        // Sums are 64 bits wide, since a channel value times a 32-bit count can exceed 32 bits.
        std::uint64_t r = 0, g = 0, b = 0, n = 0;
        for (std::size_t i = box.begin; i < box.end; ++i) {
            r += std::uint64_t(qRed(colours[i].rgb)) * colours[i].count;
            g += std::uint64_t(qGreen(colours[i].rgb)) * colours[i].count;
            b += std::uint64_t(qBlue(colours[i].rgb)) * colours[i].count;
            n += colours[i].count;
        }
        // Adding half of n rounds to the nearest value: a sum of 5 over 2 pixels gives (5 + 1) / 2
        // = 3 instead of 2.
        palette.push_back(qRgb(int((r + n / 2) / n), int((g + n / 2) / n), int((b + n / 2) / n)));
    }
    return palette;
}

// Finds the palette entry nearest to a colour and remembers the answer. The cache stays valid
// because the palette never changes after construction, and the palette may hold at most 256
// entries for an index to fit one byte.
class PaletteMapper {
public:
    explicit PaletteMapper(std::vector<QRgb> palette) : m_palette(std::move(palette)) {}

    std::uint8_t indexOf(QRgb colour)
    {
        const auto known = m_cache.find(colour);
        if (known != m_cache.end())
            return known->second;
        int best = 0;
        int bestDistance = INT32_MAX;
        for (std::size_t i = 0; i < m_palette.size(); ++i) {
            const int dr = qRed(colour) - qRed(m_palette[i]);
            const int dg = qGreen(colour) - qGreen(m_palette[i]);
            const int db = qBlue(colour) - qBlue(m_palette[i]);
            // Green differences weigh most and blue least: 10 steps of green cost 400, 10 steps of
            // blue 200. The largest possible sum is 9 * 255 * 255 = 585225, so int is ample.
            const int distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            // The strict comparison lets the lowest index win a tie, so repeated entries further
            // back are not chosen.
            if (distance < bestDistance) {
                bestDistance = distance;
                best = int(i);
            }
        }
        m_cache.emplace(colour, std::uint8_t(best));
        return std::uint8_t(best);
    }

private:
    std::vector<QRgb> m_palette;
    std::unordered_map<QRgb, std::uint8_t> m_cache;
};

// Packs variable-width codes least significant bit first into 255-byte sub-blocks.
class CodeWriter {
public:
    // The code must fit in width bits. Writing 256 in 9 bits emits 0x00 and keeps one set bit; a
    // following 5 in 9 bits lands above it as 11, emits 0x0B and leaves two zero bits waiting.
    void write(unsigned code, int width)
    {
        m_bits |= std::uint64_t(code) << m_bitCount;
        m_bitCount += width;
        while (m_bitCount >= 8) {
            pushByte(std::uint8_t(m_bits & 0xFF));
            m_bits >>= 8;
            m_bitCount -= 8;
        }
    }

    // Pads the last byte with zero bits, flushes the partial block and closes the data. It does
    // not clear m_out, so each stream needs its own writer.
    QByteArray finish()
    {
        if (m_bitCount > 0)
            pushByte(std::uint8_t(m_bits & 0xFF));
        m_bits = 0;
        m_bitCount = 0;
        flushBlock();
        m_out.append(char(0)); // block terminator
        return m_out;
    }

private:
    void pushByte(std::uint8_t byte)
    {
        m_block.append(char(byte));
        if (m_block.size() == 255)
            flushBlock();
    }

    void flushBlock()
    {
        // A length byte of zero would read as the block terminator, so an empty block must not be
        // written when the data ends exactly on a full one.
        if (m_block.isEmpty())
            return;
        m_out.append(char(m_block.size()));
        m_out.append(m_block);
        m_block.clear();
    }

    std::uint64_t m_bits = 0;
    int m_bitCount = 0;
    QByteArray m_block;
    QByteArray m_out;
};

// Needs at least one pixel, because the first one starts the current string. That string grows
// while the table knows it; once a pixel breaks it, its code goes out and the longer string gets
// the next free code, starting at 258.
QByteArray lzwEncode(const std::vector<std::uint8_t> &pixels)
{
    constexpr int kMinCodeSize = 8;
    constexpr unsigned kClear = 1u << kMinCodeSize;
    constexpr unsigned kEnd = kClear + 1;

    CodeWriter writer;
    std::unordered_map<std::uint32_t, unsigned> table;
    int codeSize = kMinCodeSize + 1;
    unsigned lastCode = kEnd; // highest code in use
    writer.write(kClear, codeSize);

    unsigned current = pixels.front();
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        // A code has at most 12 bits, so shifting it by 8 leaves room for the pixel and each pair
        // of string and pixel has its own key.
        const std::uint32_t key = (current << 8) | pixels[i];
        const auto found = table.find(key);
        if (found != table.end()) {
            current = found->second;
            continue;
        }
        writer.write(current, codeSize);
        table.emplace(key, ++lastCode);
        // The decoder adds each entry one code later than this side. Adding entry 512 is thus the
        // moment to go from 9 to 10 bits, starting with the next code.
        if (lastCode >= (1u << codeSize))
            ++codeSize;
        // 4095 is the highest code that fits GIF's limit of 12 bits. The clear code must go out in
        // the old width, before the width drops back to 9.
        if (lastCode == 4095) {
            // The table is full: start afresh, as the decoder will on the clear code.
            writer.write(kClear, codeSize);
            table.clear();
            codeSize = kMinCodeSize + 1;
            lastCode = kEnd;
        }
        current = pixels[i];
    }
    // The loop writes a string only when the next pixel breaks it, so the last one is still
    // pending here.
    writer.write(current, codeSize);
    writer.write(kEnd, codeSize);

    QByteArray out;
    out.append(char(kMinCodeSize));
    out.append(writer.finish());
    return out;
}

// Low byte first, as GIF stores its numbers: 300 is 0x012C and becomes 0x2C, 0x01. Only the low 16
// bits are kept.
void appendWord(QByteArray &out, int value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

} // namespace

// Each failure sets *error before returning false, so error must point to a string. Frames are
// checked before the file is opened, so rejected input leaves an existing file as it was.
bool writeLoopingGif(const QString &fileName, const std::vector<QImage> &frames, int delayMs, QString *error)
{
    if (frames.empty()) {
        *error = QStringLiteral("no frames to write");
        return false;
    }
    const QSize size = frames.front().size();
    std::vector<QImage> opaque;
    std::unordered_map<QRgb, std::uint32_t> histogram;
    for (const QImage &frame : frames) {
        if (frame.size() != size) {
            *error = QStringLiteral("frames differ in size");
            return false;
        }
        // The converted copies are kept for the second walk, which then sees exactly the pixels
        // that were counted.
        opaque.push_back(frame.convertToFormat(QImage::Format_RGB32));
        const QImage &image = opaque.back();
        for (int y = 0; y < size.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            // Forcing the alpha byte to 0xFF makes equal colours share one key. The mapping loop
            // below does the same.
            for (int x = 0; x < size.width(); ++x)
                ++histogram[line[x] | 0xFF000000u];
        }
    }

    std::vector<ColourCount> colours;
    colours.reserve(histogram.size());
    for (const auto &[rgb, count] : histogram)
        colours.push_back({rgb, count});
    // A fixed order keeps the output identical from run to run.
    std::sort(colours.begin(), colours.end(), [](const ColourCount &a, const ColourCount &b) { return a.rgb < b.rgb; });
    std::vector<QRgb> palette = medianCut(std::move(colours), 256);
    // The header promises 256 entries, so a shorter palette is filled up with black. It is short
    // only when every colour has its own exact entry, so the filling is never picked for a pixel.
    palette.resize(256, qRgb(0, 0, 0));

    QByteArray gif("GIF89a");
    appendWord(gif, size.width());
    appendWord(gif, size.height());
    gif.append(char(0xF7)); // global colour table of 256 entries, 8 bits per primary
    gif.append(char(0));    // background colour index
    gif.append(char(0));    // square pixels
    for (QRgb colour : palette) {
        gif.append(char(qRed(colour)));
        gif.append(char(qGreen(colour)));
        gif.append(char(qBlue(colour)));
    }
    // NETSCAPE2.0 extension: loop for ever.
    gif.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
    // A loop count of zero means repeat without end.
    appendWord(gif, 0);
    gif.append(char(0));

    PaletteMapper mapper(palette);
    // GIF counts delays in hundredths of a second. Adding 5 rounds to the nearest: 44 ms becomes
    // 4, 45 ms becomes 5.
    const int delay = (delayMs + 5) / 10;
    for (const QImage &image : opaque) {
        gif.append("\x21\xF9\x04", 3);
        gif.append(char(0x04)); // disposal: leave the frame in place, no transparency
        appendWord(gif, delay);
        gif.append(char(0));
        gif.append(char(0));

        gif.append(char(0x2C));
        appendWord(gif, 0);
        appendWord(gif, 0);
        appendWord(gif, size.width());
        appendWord(gif, size.height());
        gif.append(char(0)); // no local colour table, not interlaced

        std::vector<std::uint8_t> indices;
        indices.reserve(std::size_t(size.width()) * std::size_t(size.height()));
        for (int y = 0; y < size.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < size.width(); ++x)
                indices.push_back(mapper.indexOf(line[x] | 0xFF000000u));
        }
        gif.append(lzwEncode(indices));
    }
    gif.append(char(0x3B));

    QFile file(fileName);
    // The whole stream goes out in one call, and a short write counts as failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(gif) != gif.size()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace art
