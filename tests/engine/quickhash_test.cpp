#include "quickhash.h"
#include "wholekey.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <span>
#include <random>
#include <vector>

namespace twinsift::matching {
namespace {

// Every form this processor runs gives the hash the digest cache holds from earlier runs: XXH3's
// 128-bit hash, whose value for no bytes at all is fixed by its authors; and every form gives
// every other form's value for contents of every length around its block sizes, whole or
// streamed in pieces of any size.
TEST(QuickHashTest, EveryFormGivesTheSameHash)
{
    const QuickHashing* forms[2] = {};
    const int count = QuickHashingForms(forms);
    ASSERT_GE(count, 1);

    std::mt19937_64 random(42);
    std::vector<unsigned char> bytes(1 << 20);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(random());
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 2100; n += (n < 300 ? 1 : 7))
        lengths.push_back(n);
    lengths.push_back(bytes.size());

    for (int f = 0; f < count; ++f) {
        const QuickHashing& form = *forms[f];
        std::uint64_t h[2];
        form.hash(nullptr, 0, h);
        EXPECT_EQ(h[1], 0x99aa06d3014798d8u) << f;
        EXPECT_EQ(h[0], 0x6001c324468d497fu) << f;

        for (const std::size_t n : lengths) {
            std::uint64_t expected[2];
            forms[0]->hash(bytes.data(), n, expected);
            form.hash(bytes.data(), n, h);
            ASSERT_TRUE(h[0] == expected[0] && h[1] == expected[1]) << "form " << f << ", " << n << " bytes";

            alignas(kQuickStateAlign) unsigned char state[kQuickStateBytes];
            form.reset(state);
            for (std::size_t at = 0; at < n;) {
                const std::size_t piece = std::min<std::size_t>(n - at, 1 + random() % 5000);
                form.update(state, bytes.data() + at, piece);
                at += piece;
            }
            form.digest(state, h);
            ASSERT_TRUE(h[0] == expected[0] && h[1] == expected[1]) << "form " << f << ", streamed, " << n << " bytes";
        }
    }

    // The keys the matcher makes, in the form chosen here.
    const auto* all = reinterpret_cast<const std::byte*>(bytes.data());
    WholeKeyBuilder builder;
    builder.Add(std::span(all, 1000));
    builder.Add(std::span(all + 1000, bytes.size() - 1000));
    EXPECT_EQ(builder.Key(), QuickKey(std::span(all, bytes.size())));
    EXPECT_EQ(builder.Added(), bytes.size());
}

}  // namespace
}  // namespace twinsift::matching
