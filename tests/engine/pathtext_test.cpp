/*
 * Checks how EscapedPathText turns the raw bytes of a path into text that can be shown. One test
 * compares exact output for a table of byte strings, the other feeds in names that are easily
 * confused and requires a different text for each.
 */
#include "pathtext.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace twinsift {
namespace {

// Bytes that form no valid UTF-8 are escaped one by one, as a backslash, x and two uppercase hex
// digits. Valid controls and some invisible characters are escaped too, and so is the backslash
// itself: a name that literally spells \xE9 becomes \x5CxE9 and cannot pass for the byte E9.
TEST(PathText, ShowsValidUtf8AsItIsAndEveryOtherByteEscaped)
{
    const struct {
        const char* what;
        // A literal is split where a hex digit follows an escape, since "\x85b" would be read as
        // one longer escape. The zero byte needs an explicit length, or the string would end
        // there.
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"plain", "/home/ann/notes.txt", "/home/ann/notes.txt"},
        {"two- to four-byte characters", "/caf\xC3\xA9/\xE2\x82\xAC/\xF0\x9F\x98\x80", "/caf\xC3\xA9/\xE2\x82\xAC/\xF0\x9F\x98\x80"},
        {"a Latin-1 byte", "caf\xE9.txt", "caf\\xE9.txt"},
        {"a backslash", "caf\\xE9.txt", "caf\\x5CxE9.txt"},
        {"line break, tab, escape, delete", "a\nb\tc\x1B[31md\x7F", "a\\x0Ab\\x09c\\x1B[31md\\x7F"},
        {"a C1 control and the line separators", "a\xC2\x85" "b\xE2\x80\xA8" "c\xE2\x80\xA9", "a\\xC2\\x85b\\xE2\\x80\\xA8c\\xE2\\x80\\xA9"},
        {"a sequence cut short", "x\xE2\x82", "x\\xE2\\x82"},
        {"a sequence cut short by a valid character", "\xE2\x82y\xC3\xA9", "\\xE2\\x82y\xC3\xA9"},
        {"a stray continuation byte", "\x80\xBF", "\\x80\\xBF"},
        {"overlong forms", "\xC0\xAF\xE0\x80\xAF", "\\xC0\\xAF\\xE0\\x80\\xAF"},
        {"a surrogate code point", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"beyond U+10FFFF and bytes that lead nothing", "\xF4\x90\x80\x80\xF8\xFF", "\\xF4\\x90\\x80\\x80\\xF8\\xFF"},
        {"the last code points of each length", "\x7E\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF", "\x7E\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF"},
        {"a zero byte", std::string("a\0b", 3), "a\\x00b"},
        {"a right-to-left override", "bidi\xE2\x80\xAEtxt.exe", "bidi\\xE2\\x80\\xAEtxt.exe"},
        {"the other bidirectional controls", "\xD8\x9C\xE2\x80\x8E\xE2\x80\x8F\xE2\x80\xAA\xE2\x81\xA6\xE2\x81\xA9",
         "\\xD8\\x9C\\xE2\\x80\\x8E\\xE2\\x80\\x8F\\xE2\\x80\\xAA\\xE2\\x81\\xA6\\xE2\\x81\\xA9"},
        {"zero width space, word joiner, byte order mark", "a\xE2\x80\x8B" "b\xE2\x81\xA0" "c\xEF\xBB\xBF",
         "a\\xE2\\x80\\x8Bb\\xE2\\x81\\xA0c\\xEF\\xBB\\xBF"},
        {"joiners that spell words and emoji stay", "\xD9\x85\xE2\x80\x8C\xD9\x8A/\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB",
         "\xD9\x85\xE2\x80\x8C\xD9\x8A/\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB"},
        {"their neighbours stay", "\xE2\x80\xA9x\xE2\x80\xAF\xE2\x81\xA5\xEF\xBB\xBE",
         "\\xE2\\x80\\xA9x\xE2\x80\xAF\xE2\x81\xA5\xEF\xBB\xBE"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapedPathText(c.bytes), c.shown) << c.what;
}

// Names that differ only in how a byte is written never read alike.
TEST(PathText, DifferentNamesNeverLookAlike)
{
    // The third name is what the first is shown as, and the fifth is what the third is shown as.
    const std::string names[] = {"caf\xE9.txt", "caf\xE8.txt", "caf\\xE9.txt", "caf\xC3\xA9.txt", "caf\\x5CxE9.txt",
                                 "caf\\\\xE9.txt", "caf\xC3.txt", "bidi\xE2\x80\xAEtxt.exe", "bidiexe.txt",
                                 "bidi\\xE2\\x80\\xAEtxt.exe"};
    std::set<std::string> shown;
    // The insert fails if any earlier name gave the same text, so every pair is compared.
    for (const std::string& name : names)
        EXPECT_TRUE(shown.insert(EscapedPathText(name)).second) << EscapedPathText(name);
}

}  // namespace
}  // namespace twinsift
