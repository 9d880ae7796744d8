#include "updatecheck.h"

#include "releasefixture.h"
#include "settingsstore.h"
#include "signature.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace twinsift::update {
namespace {

using namespace std::chrono_literals;
using testing::ProgramFolder;
using testing::Publish;
using testing::Route;
using testing::TestServer;

class RecordingHost final : public CheckHost {
public:
    void Inform(const QString& caption, const QString& text) override { informed.append(caption + u'|' + text); }
    bool AskYesNo(const QString& caption, const QString& text) override
    {
        asked.append(caption + u'|' + text);
        return answerYes;
    }
    void ShowError(const QString& caption, const QString& text) override { errors.append(caption + u'|' + text); }
    bool StartProgram(const QString& path) override
    {
        started.append(path);
        return startWorks;
    }
    void RequestQuit() override { ++quitRequests; }

    bool answerYes = false;
    bool startWorks = true;
    QStringList informed;
    QStringList asked;
    QStringList errors;
    QStringList started;
    int quitRequests = 0;
};

UpdateCheck::Config ConfigFor(const QString& folder, const TestServer& server, QByteArray builtVersion = {})
{
    return {.programFolder = folder,
            .baseUrl = testing::BaseUrl(server),
            .publicKey = testing::TestPublicKey(),
            .builtVersion = std::move(builtVersion),
            .timeouts = Timeouts{10'000ms, 500ms, 10s, 0}};
}

class UpdateCheckTest : public ::testing::Test {
protected:
    UpdateCheck MakeCheck() { return UpdateCheck(ConfigFor(folder.Path(), server), settings, host); }

    TestServer server;
    ProgramFolder folder;
    SettingsStore settings{folder.FilePath(QStringLiteral("settings/settings.json"))};
    RecordingHost host;
};

TEST_F(UpdateCheckTest, NewerReleaseIsOfferedAndYesHandsOverToTheUpdater)
{
    const QByteArray manifest = Publish(server, "2009.1.10", {{QStringLiteral("Twinsift"), "new"}});
    settings.WriteString("Version", "2009.1.9");
    host.answerYes = true;
    UpdateCheck check = MakeCheck();
    check.CheckForUpdate();

    EXPECT_EQ(host.informed, QStringList{QStringLiteral("Tarkeld Twinsift|2009.1.10,2009.1.9")});
    EXPECT_EQ(host.asked, QStringList{QStringLiteral("Tarkeld Twinsift|") + UpdateCheck::QuestionText()});
    EXPECT_EQ(host.started, QStringList{folder.FilePath(QStringLiteral("Update"))});
    EXPECT_EQ(host.quitRequests, 1);
    EXPECT_EQ(folder.Read(QStringLiteral("Update.ini")), manifest);
    EXPECT_TRUE(VerifyDetached(folder.Read(QStringLiteral("Update.ini")), folder.Read(QStringLiteral("Update.ini.sig")),
                               testing::TestPublicKey()))
        << "the updater finds the signature beside the manifest";
}

// Yes with the updater missing (or not runnable) must not end the program: there would be no
// program left at all, at every start.
TEST_F(UpdateCheckTest, YesWithTheUpdaterMissingSaysSoAndTwinsiftStaysOpen)
{
    Publish(server, "2.0", {{QStringLiteral("Twinsift"), "new"}});
    settings.WriteString("Version", "1.0");
    host.answerYes = true;
    host.startWorks = false;
    UpdateCheck check = MakeCheck();
    check.CheckForUpdate();

    const QString updater = folder.FilePath(QStringLiteral("Update"));
    EXPECT_EQ(host.started, QStringList{updater});
    EXPECT_EQ(host.errors, QStringList{QStringLiteral("Tarkeld Twinsift|") + UpdateCheck::UpdaterMissingText(updater)});
    EXPECT_TRUE(UpdateCheck::UpdaterMissingText(updater).contains(QStringLiteral("stays open")));
    EXPECT_EQ(host.quitRequests, 0);
}

// A newer release the updater would refuse is never offered: the user would answer Yes for
// nothing, at every start.
TEST_F(UpdateCheckTest, AReleaseTheUpdaterWouldRefuseIsNotOffered)
{
    Publish(server, "2.0", {});
    settings.WriteString("Version", "1.0");
    host.answerYes = true;
    UpdateCheck check = MakeCheck();
    check.CheckForUpdate();
    EXPECT_TRUE(host.asked.isEmpty());
    EXPECT_TRUE(host.started.isEmpty());
    EXPECT_EQ(host.quitRequests, 0);
}

TEST_F(UpdateCheckTest, VersionsDecideWhetherToAsk)
{
    struct Case {
        QByteArray remote;
        std::optional<std::string> installed;
        QByteArray built;  // the version the running build was made as
        QString shown;
        bool asks;
    };
    const std::vector<Case> cases{
        {"2026.1", std::nullopt, "", QStringLiteral("2026.1,"), true},
        {"2026.1", "2026.1", "", QStringLiteral("2026.1,2026.1"), false},
        {"2009.1.9", "2009.1.10", "", QStringLiteral("2009.1.9,2009.1.10"), false},
        {"", "1.0", "", QStringLiteral(",1.0"), false},
        // Nothing recorded (a fresh install): the build's own version is the installed one.
        {"2026.1", std::nullopt, "2026.2", QStringLiteral("2026.1,2026.2"), false},
        {"2026.3", std::nullopt, "2026.2", QStringLiteral("2026.3,2026.2"), true},
        // The newer of the two counts, whichever it is.
        {"2026.2", "2026.1", "2026.2", QStringLiteral("2026.2,2026.2"), false},
        {"2026.2", "2026.3", "2026.1", QStringLiteral("2026.2,2026.3"), false},
    };
    int index = 0;
    for (const Case& c : cases) {
        Publish(server, c.remote, {{QStringLiteral("Twinsift"), "new"}});
        SettingsStore fresh(folder.FilePath(QStringLiteral("settings-%1.json").arg(++index)));
        if (c.installed)
            fresh.WriteString("Version", *c.installed);
        RecordingHost caseHost;
        caseHost.answerYes = false;
        UpdateCheck check(ConfigFor(folder.Path(), server, c.built), fresh, caseHost);
        check.CheckForUpdate();
        EXPECT_EQ(caseHost.informed, QStringList{QStringLiteral("Tarkeld Twinsift|") + c.shown}) << c.remote.data();
        EXPECT_EQ(caseHost.asked.size(), c.asks ? 1 : 0) << c.remote.data();
        EXPECT_TRUE(caseHost.started.isEmpty());
        EXPECT_EQ(caseHost.quitRequests, 0) << "No keeps the program going";
    }
}

// The manifest in the program folder is replaced whole or not at all.
TEST_F(UpdateCheckTest, FailedOrUnprovenManifestLeavesThePreviousOneExactly)
{
    const QByteArray previous = "[Version]\r\nVer=1.0\r\n; a long older manifest " + QByteArray(4000, '.') + "\r\n";
    const QByteArray published = Publish(server, "2.0", {{QStringLiteral("Twinsift"), "new"}});
    const QByteArray goodSignature = SignDetached(published, testing::TestSecretKey());

    struct Case {
        const char* what;
        Route manifest;
        Route signature;
    };
    const std::vector<Case> cases{
        {"not found", Route{.status = 404, .body = "<html>404</html>"}, Route{.body = goodSignature}},
        {"redirect", Route{.status = 301, .body = "", .headers = {{"Location", "/elsewhere"}}}, Route{.body = goodSignature}},
        {"cut mid-body", Route{.body = published, .cutAfter = 20}, Route{.body = goodSignature}},
        {"stops sending", Route{.body = published, .stallAfter = 20}, Route{.body = goodSignature}},
        {"tampered", Route{.body = QByteArray(published).replace("2.0", "9.0")}, Route{.body = goodSignature}},
        {"no signature", Route{.body = published}, Route{.status = 404, .body = "no"}},
        {"foreign signature", Route{.body = published}, Route{.body = SignDetached(published, GenerateKeyPair().secretKey)}},
    };
    for (const Case& c : cases) {
        folder.Put(QStringLiteral("Update.ini"), previous);
        folder.Put(QStringLiteral("Update.ini.sig"), "old signature\n");
        server.SetRoute("/update/Update.ini", c.manifest);
        server.SetRoute("/update/Update.ini.sig", c.signature);
        RecordingHost caseHost;
        UpdateCheck check(ConfigFor(folder.Path(), server), settings, caseHost);
        EXPECT_FALSE(check.IsNewerVersionAvailable()) << c.what;
        EXPECT_EQ(folder.Read(QStringLiteral("Update.ini")), previous) << c.what;
        EXPECT_EQ(folder.Read(QStringLiteral("Update.ini.sig")), "old signature\n") << c.what;
        EXPECT_TRUE(caseHost.informed.isEmpty()) << c.what << ": a failed check says nothing";
        EXPECT_EQ(folder.Files(), (QStringList{QStringLiteral("Update.ini"), QStringLiteral("Update.ini.sig")}))
            << c.what << ": no stray temporary file";
    }

    // And a good one replaces the longer older file exactly, with no stale tail.
    server.SetRoute("/update/Update.ini", Route{.body = published});
    server.SetRoute("/update/Update.ini.sig", Route{.body = goodSignature});
    UpdateCheck check = MakeCheck();
    EXPECT_TRUE(check.IsNewerVersionAvailable());
    EXPECT_EQ(folder.Read(QStringLiteral("Update.ini")), published);
}

// The check holds the splash window, so it gives up once its time is spent, however steadily a
// server trickles: the signature and the manifest share one deadline.
TEST_F(UpdateCheckTest, ATricklingServerCannotHoldStartUp)
{
    const QByteArray published = Publish(server, "2.0", {});
    const QByteArray signature = SignDetached(published, testing::TestSecretKey());
    struct Case {
        const char* what;
        Route signature;
        Route manifest;
    };
    // Each piece comes well within the read time-out; whole, each transfer below outlasts the
    // deadline, or (the last case) the two together do.
    const std::vector<Case> cases{
        {"signature a byte at a time", Route{.body = signature, .chunkBytes = 1, .chunkMs = 100}, Route{.body = published}},
        {"manifest a byte at a time", Route{.body = signature}, Route{.body = published, .chunkBytes = 1, .chunkMs = 100}},
        {"each slow, together too slow", Route{.body = signature, .chunkBytes = static_cast<int>(signature.size() / 2 + 1), .chunkMs = 250},
         Route{.body = published, .chunkBytes = static_cast<int>(published.size() / 2 + 1), .chunkMs = 250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.SetRoute("/update/Update.ini.sig", c.signature);
        server.SetRoute("/update/Update.ini", c.manifest);
        RecordingHost caseHost;
        UpdateCheck::Config config = ConfigFor(folder.Path(), server);
        config.timeouts = Timeouts{5s, 5s, 800ms, 0};
        UpdateCheck check(config, settings, caseHost);
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(check.IsNewerVersionAvailable());
        // Generous: a loaded machine is slow, but not ten times slow. (Without the deadline the
        // first trickle takes 13 s; the others would even succeed.)
        EXPECT_LT(clock.elapsed(), 8000);
        EXPECT_TRUE(caseHost.informed.isEmpty());
        EXPECT_FALSE(folder.Exists(QStringLiteral("Update.ini")));
    }
}

TEST_F(UpdateCheckTest, UnwritableProgramFolderIsShownAndStartUpGoesOn)
{
    Publish(server, "2.0", {});
    UpdateCheck check(ConfigFor(folder.FilePath(QStringLiteral("missing/folder")), server), settings, host);
    check.CheckForUpdate();
    ASSERT_EQ(host.errors.size(), 1);
    EXPECT_TRUE(host.errors[0].startsWith(QStringLiteral("Tarkeld Twinsift|")));
    EXPECT_TRUE(host.asked.isEmpty());
    EXPECT_EQ(host.quitRequests, 0);
}

}  // namespace
}  // namespace twinsift::update
