/*
 * Orders two version texts by walking them side by side, with digit runs taken as one number where
 * both have a digit and single bytes elsewhere. The first difference decides. Without one, a text
 * with something left over is greater, and a byte comparison settles the rest.
 */
#include "version.h"

#include <cstddef>

namespace twinsift::update {
namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::size_t RunEnd(std::string_view text, std::size_t start)
{
    while (start < text.size() && IsDigit(text[start]))
        ++start;
    return start;
}

// Compares two runs of digits by their value without converting them, so a run of any length
// (a date stamp, a build number) can never overflow.
int CompareNumbers(std::string_view left, std::string_view right)
{
    // The last digit stays, so "000" becomes "0" and equals it.
    while (left.size() > 1 && left.front() == '0')
        left.remove_prefix(1);
    while (right.size() > 1 && right.front() == '0')
        right.remove_prefix(1);
    // With leading zeros gone, the longer run is the larger number: "10" beats "9". At equal
    // length, byte order is numeric order.
    if (left.size() != right.size())
        return left.size() < right.size() ? -1 : 1;
    const int order = left.compare(right);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int CompareBytes(std::string_view left, std::string_view right)
{
    const std::size_t common = left.size() < right.size() ? left.size() : right.size();
    for (std::size_t i = 0; i < common; ++i) {
        // Plain char may be signed, which would sort bytes from 0x80 up before ASCII.
        const auto l = static_cast<unsigned char>(left[i]);
        const auto r = static_cast<unsigned char>(right[i]);
        if (l != r)
            return l < r ? -1 : 1;
    }
    if (left.size() == right.size())
        return 0;
    return left.size() < right.size() ? -1 : 1;
}

}  // namespace

int CompareVersions(std::string_view left, std::string_view right)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < left.size() && j < right.size()) {
        if (IsDigit(left[i]) && IsDigit(right[j])) {
            const std::size_t leftEnd = RunEnd(left, i);
            const std::size_t rightEnd = RunEnd(right, j);
            const int order = CompareNumbers(left.substr(i, leftEnd - i), right.substr(j, rightEnd - j));
            if (order != 0)
                return order;
            // The runs may differ in length: "01" against "1" moves i by two and j by one.
            i = leftEnd;
            j = rightEnd;
            continue;
        }
        const auto l = static_cast<unsigned char>(left[i]);
        const auto r = static_cast<unsigned char>(right[j]);
        if (l != r)
            return l < r ? -1 : 1;
        ++i;
        ++j;
    }
    const bool leftLeft = i < left.size();
    const bool rightLeft = j < right.size();
    if (leftLeft != rightLeft)
        return leftLeft ? 1 : -1;
    // "1.01" and "1.1" both end here; '0' is below '1', so the result is -1.
    return CompareBytes(left, right);
}

}  // namespace twinsift::update
