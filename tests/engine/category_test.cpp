/*
 * Runs the file category test over a table of names, then checks PassesCategory, which puts the
 * same question through a ScanCriteria: one left at its defaults accepts even a name without an
 * extension, while one set to Music turns "x.doc" away.
 */
#include "category.h"

#include <gtest/gtest.h>

namespace twinsift {
namespace {

struct CategoryCase {
    int category;
    const char* name;
    bool expected;
};

TEST(IsFileOfCategory, ExtensionFromLastDotLowerCasedAtoZ)
{
    // The last name is written as two literals because a hex escape takes in the hex digits that
    // follow: in one piece, \x84AC would be a single escape too large for a char.
    const CategoryCase cases[] = {
        {0, "a.doc", true},         {0, "a.DOC", true},          {0, "a.rtf", false},
        {0, "a.rft", true},         {0, "report.final.doc", true}, {0, "doc", false},
        {0, "notes.", false},       {0, ".txt", true},           {0, "a.doc.bak", false},
        {1, "photo.JPEG", true},    {1, "x.tiif", true},         {1, "x.tiff", false},
        {2, "clip.mp4", true},      {3, "clip.mp4", true},       {2, "song.MP3PRO", true},
        {2, "tune.mp+", true},      {3, "movie.3GP2", true},     {3, "movie.mkv", false},
        {-1, "a.doc", false},       {4, "a.doc", false},         {1, "a.doc", false},
        {2, "a.\xC3\x84" "AC", false},  // only A to Z are lower-cased
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsFileOfCategory(c.category, c.name), c.expected) << c.category << " " << c.name;
}

TEST(IsFileOfCategory, AllFilesMeansNoTest)
{
    ScanCriteria all;
    EXPECT_TRUE(PassesCategory(all, "no-extension"));
    ScanCriteria music;
    music.category = Category::Music;
    EXPECT_TRUE(PassesCategory(music, "x.wav"));
    EXPECT_FALSE(PassesCategory(music, "x.doc"));
}

}  // namespace
}  // namespace twinsift
