// Start-up settings and the data module's update hook.

#include "appsettings.h"
#include "datamodule.h"
#include "settingsstore.h"
#include "tempdir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace twinsift {
namespace {

TEST(Settings, FirstStartCreatesTheScheduleAndLeavesTheCheckOff)
{
    testing::TempDir dir;
    SettingsStore store(QString::fromStdString(dir.Path("Tarkeld Twinsift/settings.json")));
    const TMyRegistryInfo info = LoadSettings(store);
    EXPECT_EQ(info.OneScheduleOfWeek, 0);
    EXPECT_FALSE(info.CheckUpdate);
    // Read from the store and not from info, to see what loading left there.
    EXPECT_EQ(store.ReadInteger("OneScheduleOfWeek"), 0);
}

// The text is compared as it stands, with no trimming: a space before or after the 1 leaves the
// check off.
TEST(Settings, CheckUpdateOnlyForExactlyOne)
{
    const std::pair<const char*, bool> cases[] = {{"1", true}, {"0", false}, {"", false}, {"yes", false}, {" 1", false}, {"1 ", false}};
    for (const auto& [value, on] : cases) {
        // A folder for each case, so that no value is left over from the one before.
        testing::TempDir dir;
        SettingsStore store(QString::fromStdString(dir.Path("settings.json")));
        ASSERT_TRUE(store.WriteString("CheckUpdate", value));
        EXPECT_EQ(LoadSettings(store).CheckUpdate, on) << '"' << value << '"';
    }
    testing::TempDir dir;
    SettingsStore store(QString::fromStdString(dir.Path("settings.json")));
    ASSERT_TRUE(store.WriteInteger("CheckUpdate", 1));  // a number is not the text "1"
    EXPECT_FALSE(LoadSettings(store).CheckUpdate);
}

// A value of the wrong kind or size counts as 0 in the loaded settings only. Writing that 0 back
// would destroy what the user's file holds.
TEST(Settings, AnExistingScheduleIsKeptWhateverItHolds)
{
    testing::TempDir dir;
    SettingsStore store(QString::fromStdString(dir.Path("settings.json")));
    ASSERT_TRUE(store.WriteInteger("OneScheduleOfWeek", 7));
    EXPECT_EQ(LoadSettings(store).OneScheduleOfWeek, 7);
    EXPECT_EQ(store.ReadInteger("OneScheduleOfWeek"), 7);

    for (const char* text : {"3", "weekly"}) {
        ASSERT_TRUE(store.WriteString("OneScheduleOfWeek", text));
        EXPECT_EQ(LoadSettings(store).OneScheduleOfWeek, 0);
        EXPECT_EQ(store.ReadString("OneScheduleOfWeek"), text) << "a text stays a text";
    }
    // 2 to the power of 40 is 1,099,511,627,776, too large for a 32-bit int: the loaded value is 0
    // while the stored number stays whole.
    ASSERT_TRUE(store.WriteInteger("OneScheduleOfWeek", 1LL << 40));
    EXPECT_EQ(LoadSettings(store).OneScheduleOfWeek, 0);
    EXPECT_EQ(store.ReadInteger("OneScheduleOfWeek"), 1LL << 40);
}

TEST(Settings, AFileThatIsNotSettingsGivesDefaultsAndStaysAsItIs)
{
    testing::TempDir dir;
    const std::string path = dir.Path("settings.json");
    // The comma before the closing brace makes this invalid JSON, though each value would be fine
    // by itself. Nothing may be taken from it, not even the "1", and the missing schedule must not
    // be created, since saving it would overwrite the text.
    const QByteArray text = "{\"CheckUpdate\": \"1\", \"Version\": \"2026.1\", \"OneScheduleOfWeek\": 3,}";
    {
        // The inner block closes the file, and so flushes it, before the store reads it.
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    SettingsStore store(QString::fromStdString(path));
    const TMyRegistryInfo info = LoadSettings(store);
    EXPECT_FALSE(info.CheckUpdate);
    EXPECT_EQ(info.OneScheduleOfWeek, 0);
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), text);
}

// The end is requested only if the setting is on and the check returns true. With the setting off
// the check is not even called, and an empty check counts as no request.
TEST(DataModule, RunsTheUpdateCheckOnlyWhenTheSettingAsks)
{
    int calls = 0;
    const UpdateCheck handsOver = [&calls](QWidget*) { ++calls; return true; };
    EXPECT_FALSE(TDM(TMyRegistryInfo{0, false}, handsOver, nullptr).EndRequested());
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(TDM(TMyRegistryInfo{0, true}, handsOver, nullptr).EndRequested());
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(TDM(TMyRegistryInfo{0, true}, UpdateCheck{}, nullptr).EndRequested());
}

}  // namespace
}  // namespace twinsift
