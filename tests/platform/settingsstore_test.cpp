/*
 * Runs a settings store against real JSON files in a temporary folder. Steps mostly build a new
 * store on the same path, so a value can get from a write to a later read only by way of the file.
 * The raw helpers go behind the store's back, planting bytes for it to meet or fetching what it
 * left. Together the tests pin down typed reads, writes that keep unrelated values, refusal to
 * touch foreign content, and replacement of the file as a whole.
 */
#include "settingsstore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace twinsift {
namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    // QFile does not create missing folders, so a test first writes once through the store. A
    // failed ASSERT here leaves only this helper, not the calling test.
    void WriteRaw(const QByteArray& text)
    {
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    QByteArray ReadRaw() const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    // Built from m_dir, so it must be declared after it. The folder in between does not exist yet:
    // the first write has to make it.
    QString m_path = m_dir.path() + "/Tarkeld Twinsift/settings.json";
};

TEST_F(SettingsStoreTest, MissingFileReadsAsEmpty)
{
    SettingsStore store(m_path);
    EXPECT_FALSE(store.ReadString("CheckUpdate"));
    EXPECT_FALSE(store.ReadInteger("OneScheduleOfWeek"));
    EXPECT_FALSE(store.Contains("CheckUpdate"));
}

TEST_F(SettingsStoreTest, ValuesKeepTheirTypesAcrossInstances)
{
    // Each temporary store is gone before the next one starts, so the second and third writes must
    // carry over what is already in the file.
    ASSERT_TRUE(SettingsStore(m_path).WriteString("CheckUpdate", "1"));
    ASSERT_TRUE(SettingsStore(m_path).WriteInteger("OneScheduleOfWeek", 3));
    ASSERT_TRUE(SettingsStore(m_path).WriteString("Version", "2009.1.10"));

    SettingsStore store(m_path);
    EXPECT_EQ(store.ReadString("CheckUpdate"), "1");
    EXPECT_EQ(store.ReadInteger("OneScheduleOfWeek"), 3);
    EXPECT_EQ(store.ReadString("Version"), "2009.1.10");
    // A value read as the other type counts as missing, yet it is there.
    EXPECT_FALSE(store.ReadInteger("CheckUpdate"));
    EXPECT_FALSE(store.ReadString("OneScheduleOfWeek"));
    EXPECT_TRUE(store.Contains("OneScheduleOfWeek"));
}

// A file that holds something other than settings is somebody's: it is read as empty, never
// written over, and said once.
TEST_F(SettingsStoreTest, FileThatIsNotSettingsIsLeftExactlyAsItIs)
{
    SettingsStore(m_path).WriteString("x", "y");  // creates the folder
    const char* const cases[] = {
        "{\"CheckUpdate\": \"1\", \"Version\": \"2.0\",}",  // a trailing comma
        "{\"CheckUpdate\": \"1\"",                          // cut short
        "not json at all",
        "[1, 2, 3]",
        "\"CheckUpdate\"",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        WriteRaw(text);
        // A new store for each case, so the message is due again each time.
        SettingsStore store(m_path);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(store.ReadString("CheckUpdate"));
        EXPECT_FALSE(store.ReadInteger("OneScheduleOfWeek"));
        EXPECT_FALSE(store.WriteInteger("OneScheduleOfWeek", 0));
        EXPECT_FALSE(store.WriteString("Version", "3.0"));
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(ReadRaw(), QByteArray(text));
        EXPECT_NE(said.find("leaving the file as it is"), std::string::npos) << said;
        // The first newline being the last character means one line for all four refused calls.
        // Empty output would pass too, since npos equals size_t(0) - 1; the check above rules that
        // out.
        EXPECT_EQ(said.find('\n'), said.size() - 1) << "said once: " << said;
    }
}

TEST_F(SettingsStoreTest, EveryValueSurvivesAWriteWhateverItsType)
{
    SettingsStore(m_path).WriteString("x", "y");
    WriteRaw("{\"CheckUpdate\": 1, \"OneScheduleOfWeek\": \"3\", \"Extra\": [1.5, {\"deep\": null}], \"Version\": \"1.0\"}");
    ASSERT_TRUE(SettingsStore(m_path).WriteString("Version", "2.0"));

    const QJsonObject object = QJsonDocument::fromJson(ReadRaw()).object();
    EXPECT_EQ(object.value("CheckUpdate").toInteger(), 1);
    EXPECT_EQ(object.value("OneScheduleOfWeek").toString(), "3");
    EXPECT_EQ(QJsonDocument(object.value("Extra").toArray()).toJson(QJsonDocument::Compact), "[1.5,{\"deep\":null}]");
    EXPECT_EQ(object.value("Version").toString(), "2.0");
    // WriteRaw truncated the file, so "x" is gone and just the four planted keys count.
    EXPECT_EQ(object.size(), 4);

    // A file with nothing in it holds nothing to lose: it becomes the settings.
    WriteRaw(" \n");
    EXPECT_TRUE(SettingsStore(m_path).WriteInteger("OneScheduleOfWeek", 0));
    EXPECT_EQ(SettingsStore(m_path).ReadInteger("OneScheduleOfWeek"), 0);
}

TEST_F(SettingsStoreTest, AWriteReplacesTheFileWholeRatherThanRewritingItInPlace)
{
    ASSERT_TRUE(SettingsStore(m_path).WriteString("Version", "1.0"));
    const QByteArray before = ReadRaw();
    // A second name for the same file: an in-place rewrite would change what it shows.
    const QString link = m_dir.path() + "/second-name.json";
    // A hard link shares the inode. Renaming a new file over m_path moves that name to another
    // inode and leaves this one with the old bytes.
    ASSERT_EQ(::link(m_path.toLocal8Bit().constData(), link.toLocal8Bit().constData()), 0);

    ASSERT_TRUE(SettingsStore(m_path).WriteString("Version", "2.0"));
    QFile old(link);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), before);
    EXPECT_EQ(SettingsStore(m_path).ReadString("Version"), "2.0");
}

TEST_F(SettingsStoreTest, UnwritableFolderReportsFailure)
{
    // Folders cannot be created in /proc even by root, so the failure does not depend on who runs
    // the test.
    SettingsStore store("/proc/twinsift-cannot-write-here/settings.json");
    EXPECT_FALSE(store.WriteString("Version", "1"));
}

}  // namespace
}  // namespace twinsift
