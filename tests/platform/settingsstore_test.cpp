#include "settingsstore.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace twinsift {
namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    void WriteRaw(const QByteArray& text)
    {
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir m_dir;
    QString m_path = m_dir.path() + "/Tarkeld Twinsift/settings.json";
};

TEST_F(SettingsStoreTest, MissingFileReadsAsEmpty)
{
    SettingsStore store(m_path);
    EXPECT_FALSE(store.ReadString("CheckUpdate"));
    EXPECT_FALSE(store.ReadInteger("OneScheduleOfWeek"));
}

TEST_F(SettingsStoreTest, ValuesKeepTheirTypesAcrossInstances)
{
    ASSERT_TRUE(SettingsStore(m_path).WriteString("CheckUpdate", "1"));
    ASSERT_TRUE(SettingsStore(m_path).WriteInteger("OneScheduleOfWeek", 3));
    ASSERT_TRUE(SettingsStore(m_path).WriteString("Version", "2009.1.10"));

    SettingsStore store(m_path);
    EXPECT_EQ(store.ReadString("CheckUpdate"), "1");
    EXPECT_EQ(store.ReadInteger("OneScheduleOfWeek"), 3);
    EXPECT_EQ(store.ReadString("Version"), "2009.1.10");
    // A value read as the other type counts as missing.
    EXPECT_FALSE(store.ReadInteger("CheckUpdate"));
    EXPECT_FALSE(store.ReadString("OneScheduleOfWeek"));
}

TEST_F(SettingsStoreTest, UnexpectedContentNeverStopsTheProgram)
{
    SettingsStore(m_path).WriteString("x", "y");  // creates the folder
    const struct {
        const char* text;
    } cases[] = {{"not json at all"}, {"[1, 2, 3]"}, {"{\"CheckUpdate\": 1, \"OneScheduleOfWeek\": 1.5}"},
                 {"{\"CheckUpdate\": null, \"OneScheduleOfWeek\": \"7\"}"}, {""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteRaw(c.text);
        SettingsStore store(m_path);
        EXPECT_FALSE(store.ReadString("CheckUpdate"));
        EXPECT_FALSE(store.ReadInteger("OneScheduleOfWeek"));
    }
    // Writing over a broken file starts a fresh object instead of failing.
    WriteRaw("garbage");
    EXPECT_TRUE(SettingsStore(m_path).WriteString("Version", "1.0"));
    EXPECT_EQ(SettingsStore(m_path).ReadString("Version"), "1.0");
}

TEST_F(SettingsStoreTest, UnwritableFolderReportsFailure)
{
    SettingsStore store("/proc/twinsift-cannot-write-here/settings.json");
    EXPECT_FALSE(store.WriteString("Version", "1"));
}

}  // namespace
}  // namespace twinsift
