#include "version.h"

#include <gtest/gtest.h>

#include <ostream>

namespace twinsift::update {
namespace {

struct Case {
    const char* remote;
    const char* installed;
    int order;  // sign of CompareVersions(remote, installed)
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << '"' << c.remote << "\" vs \"" << c.installed << '"';
}

class VersionOrder : public ::testing::TestWithParam<Case> {};

TEST_P(VersionOrder, ComparesByRuns)
{
    const Case& c = GetParam();
    const int order = CompareVersions(c.remote, c.installed);
    EXPECT_EQ((order > 0) - (order < 0), c.order) << c.remote << " vs " << c.installed;
    const int reverse = CompareVersions(c.installed, c.remote);
    EXPECT_EQ((reverse > 0) - (reverse < 0), -c.order) << "the order must be antisymmetric";
    EXPECT_EQ(IsNewerVersion(c.remote, c.installed), c.order > 0);
}

INSTANTIATE_TEST_SUITE_P(Table, VersionOrder,
                         ::testing::Values(Case{"2009.1.10", "2009.1.9", 1},   // numbers, not text
                                           Case{"2009.1.9", "2009.1.10", -1},
                                           Case{"1.0a", "1.0", 1},             // longer with equal prefix
                                           Case{"1.0", "1.0a", -1},
                                           Case{"1.0", "1.0", 0},              // equal is not newer
                                           Case{"2026.2", "", 1},              // nothing installed yet
                                           Case{"", "", 0},
                                           Case{"", "1.0", -1},                // an empty manifest version
                                           Case{"1.0a", "1.0B", 1},            // case by byte value: 'a' > 'B'
                                           Case{"1.0A", "1.0b", -1},
                                           Case{"1.10", "1.9a", 1},
                                           Case{"2.0", "10.0", -1},
                                           Case{"1.1", "1.01", 1},             // same value: bytes decide
                                           Case{"99999999999999999999999", "99999999999999999999998", 1},
                                           Case{"1.\xE9", "1.z", 1},           // bytes compare unsigned
                                           Case{"v2", "v10", -1}));

TEST(InstalledVersion, IsTheNewerOfTheBuildsAndTheRecordedOne)
{
    EXPECT_EQ(InstalledVersion("2026.2", ""), "2026.2") << "a fresh install: nothing recorded";
    EXPECT_EQ(InstalledVersion("2026.2", "2026.10"), "2026.10");
    EXPECT_EQ(InstalledVersion("2026.10", "2026.2"), "2026.10") << "a record older than the programs";
    EXPECT_EQ(InstalledVersion("", "1.0"), "1.0");
}

}  // namespace
}  // namespace twinsift::update
