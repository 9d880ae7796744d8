/*
 * Runs whole updates through TMainForm against a test server and a temporary program folder, with
 * message boxes, desktop and trash replaced by recorders, and then checks what is left on disk. A
 * test typically puts installed files in place, records a version, calls Offer to publish and sign
 * a release, overrides single server answers and only then builds the form. One test lets the
 * shown window start the run by itself; the others call RunUpdate and check as soon as it returns.
 * The fixture's members carry the shared state in both directions, so tests that loop over cases
 * have to reset them by hand.
 */
#include "mainform.h"

#include "desktop.h"
#include "durablefiles.h"
#include "installjournal.h"
#include "gauge.h"
#include "releasefixture.h"
#include "scratchmount.h"
#include "settingsstore.h"
#include "signature.h"
#include "updatemessages.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace twinsift::update {
namespace {

using namespace std::chrono_literals;
using testing::ProgramFolder;
using twinsift::testing::ScratchMount;
using testing::Route;
using testing::TestFile;
using testing::TestServer;

const QString kManifest = QStringLiteral("Update.ini");
const QString kSignature = QStringLiteral("Update.ini.sig");

// Folder listings are compared with ==, where order counts, so an expected list is sorted before
// the comparison. The parameter is a copy, which lets a braced list be sorted right in the call.
QStringList Sorted(QStringList names)
{
    names.sort();
    return names;
}

// Members are built in declaration order and destroyed in reverse. settings keeps its file inside
// trash, so trash must stay declared before it. A form holds pointers to settings and desktop and
// callbacks that capture the fixture, so it must not outlive the test body that made it.
class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each box becomes one string, caption and text joined by a bar, so a test can compare all
        // that the user was told, in order. Only a question gets closeAnswer; other boxes are
        // answered with Ok, and no run waits for a click.
        SetBoxHook([this](const QString& caption, const QString& text, QMessageBox::Icon icon, QMessageBox::StandardButtons) {
            boxes.append(caption + u'|' + text);
            if (icon == QMessageBox::Question)
                return closeAnswer;
            return QMessageBox::Ok;
        });
    }
    // The hook captures this fixture. Left installed, it would append to a destroyed list if a box
    // came up after the test.
    void TearDown() override { SetBoxHook({}); }

    // The second value is the wait for the next bytes, the third the base time of a whole
    // download, and the fourth the bytes per second at which a file's size adds to that time. The
    // short 500 ms wait keeps a silent server from holding up a test.
    std::unique_ptr<TMainForm> MakeForm(Timeouts timeouts = Timeouts{10'000ms, 500ms, 10s, 0})
    {
        const auto discard = [this](const QString& path) {
            // Read at each call, not when the form is made, so a test may change it at any time. A
            // refusal comes before the file is opened: it stays where it is and nothing is
            // recorded.
            if (!discardWorks)
                return false;
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            // The content is recorded before the move, because the list's new length names the
            // file in the trash: the first becomes "1", the second "2". QFile::rename does not
            // overwrite, so clearing the list after a successful discard would make a number
            // repeat and the next move fail.
            discarded.append(file.readAll());
            file.close();
            return QFile::rename(path, QDir(trash.path()).filePath(QString::number(discarded.size())));
        };
        // builtVersion and steps are handed over here, so a test has to set them before it calls
        // MakeForm.
        return std::make_unique<TMainForm>(TMainForm::Environment{.programFolder = folder.Path(),
                                                                  .baseUrl = testing::BaseUrl(server),
                                                                  .publicKey = testing::TestPublicKey(),
                                                                  .builtVersion = builtVersion,
                                                                  .timeouts = timeouts,
                                                                  .settings = &settings,
                                                                  .desktop = &desktop,
                                                                  .discardOldBackup = discard,
                                                                  .requestQuit = [this] { ++quits; },
                                                                  .steps = steps});
    }

    // What the check leaves in the program folder before it starts the updater.
    void Offer(const QByteArray& version, const std::vector<TestFile>& files)
    {
        // Publishing comes first because the signature must cover exactly the manifest bytes that
        // are stored. A test that wants a bad answer for one file sets that route after this call,
        // so that it replaces the good one.
        const QByteArray manifest = testing::Publish(server, version, files);
        folder.Put(kManifest, manifest);
        folder.Put(kSignature, SignDetached(manifest, testing::TestSecretKey()));
    }

    void OfferSigned(const QByteArray& manifest)
    {
        folder.Put(kManifest, manifest);
        folder.Put(kSignature, SignDetached(manifest, testing::TestSecretKey()));
    }

    // What a run may leave only while it runs: downloads, and installed files stepped aside.
    QStringList LeftoverFiles() const
    {
        // filter matches anywhere in a name, so a download such as .Twinsift.Ab12Cd.part is found
        // whatever its middle part is. A release offered in these tests must not use either ending
        // in its own names.
        const QStringList files = folder.Files();
        return files.filter(QStringLiteral(".part")) + files.filter(QStringLiteral(".previous"));
    }

    TestServer server;
    ProgramFolder folder;
    QTemporaryDir trash;
    SettingsStore settings{QDir(trash.path()).filePath(QStringLiteral("settings.json"))};
    RecordingDesktop desktop;
    QStringList boxes;
    QList<QByteArray> discarded;
    bool discardWorks = true;
    QByteArray builtVersion;
    SwapSteps steps;
    QMessageBox::StandardButton closeAnswer = QMessageBox::Yes;
    // Counts the form's requests to end the program. The test process itself goes on, so a second
    // request would show up as 2.
    int quits = 0;
};

TEST_F(UpdaterTest, CompleteRunReplacesEveryFileKeepsBackupsRecordsTheVersionAndRestartsTwinsift)
{
    folder.Put(QStringLiteral("Twinsift"), "old main");
    folder.Put(QStringLiteral("Twinsift.BAK"), "backup of an earlier update");
    folder.Put(QStringLiteral("help/index.html"), "old help");
    // The two versions differ in a part that must be compared as a number: 10 is newer than 9,
    // while as text "2009.1.10" sorts before "2009.1.9" and the release would be refused as older.
    settings.WriteString("Version", "2009.1.9");
    Offer("2009.1.10", {{QStringLiteral("Twinsift"), "new main"},
                        {QStringLiteral("Update"), QByteArray(3000, 'u')},
                        {QStringLiteral("help/index.html"), "new help"}});
    // One answer without a length: the gauge cannot show a share, the cell still counts.
    server.SetRoute("/update/Update", Route{.body = QByteArray(3000, 'u'), .announceLength = false});

    auto form = MakeForm();
    // Neither LoadFileList nor RunUpdate is called in this test: showing and activating the window
    // has to fill the list at once and start the run from the event loop.
    form->show();
    form->activateWindow();
    ASSERT_EQ(form->FileListView->topLevelItemCount(), 3);
    EXPECT_EQ(form->FileListView->topLevelItem(2)->text(0), QStringLiteral("help/index.html"));
    QDeadlineTimer deadline(20s);
    // The run needs events to make progress, so the test pumps them itself. The deadline turns a
    // run that does not end into failed checks instead of a hang.
    while (quits == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    EXPECT_EQ(folder.Read(QStringLiteral("Twinsift")), "new main");
    EXPECT_EQ(folder.Read(QStringLiteral("Update")), QByteArray(3000, 'u'));
    EXPECT_EQ(folder.Read(QStringLiteral("help/index.html")), "new help");
    // The backup name replaces the extension, so the old Twinsift becomes Twinsift.BAK and takes
    // the place of the earlier backup, which must have gone to the trash before.
    EXPECT_EQ(folder.Read(QStringLiteral("Twinsift.BAK")), "old main");
    EXPECT_EQ(folder.Read(QStringLiteral("help/index.BAK")), "old help");
    EXPECT_FALSE(folder.Exists(QStringLiteral("Update.BAK"))) << "nothing was there to back up";
    EXPECT_EQ(discarded, QList<QByteArray>{"backup of an earlier update"}) << "the older backup goes to the trash";
    EXPECT_TRUE(LeftoverFiles().isEmpty());

    EXPECT_EQ(settings.ReadString("Version"), std::optional<std::string>("2009.1.10"));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Tarkeld Twinsift|") + TMainForm::CompletionText()});
    ASSERT_EQ(desktop.Requests().size(), 1u);
    EXPECT_EQ(desktop.Requests()[0].target, folder.FilePath(QStringLiteral("Twinsift")).toStdString());
    EXPECT_EQ(quits, 1);
    // The cell shows whole units of 1024 bytes, rounded down: 3000 / 1024 is 2.9, shown as 2 KB.
    // Row 1 is the file sent without a length, so the figure comes from the bytes received.
    EXPECT_EQ(form->FileListView->topLevelItem(1)->text(1), QStringLiteral("2 KB"));
    EXPECT_EQ(form->PB_Whole->MaxValue(), 8) << "the last file announced its 8 bytes";
    EXPECT_EQ(server.RequestsFor("/update/Update.ini"), 0) << "the updater reads the manifest the check stored";

    // Ending the program closes the window: no question about an unfinished download.
    boxes.clear();
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

// Every file is fetched and verified before any installed file is touched: a second file that
// fails leaves all three as they were, no folder made for the first, and the user told.
TEST_F(UpdaterTest, AFailedDownloadIsSaidChangesNothingAndUpdateTriesAgain)
{
    // The second of the three files gets the bad answer. That leaves one file already downloaded
    // and one not yet asked for at the moment of failure.
    struct Case {
        const char* what;
        Route second;
        const char* said;  // part of the message
    };
    const QByteArray fresh(40'000, 'n');
    // Each answer fails at a different check. The wrong content has the signed length, so only the
    // digest can tell; the overlong one announces no length, so the surplus shows only while bytes
    // arrive. The trickle sends 500 bytes every 100 ms and would need 8 s for 40,000 bytes,
    // against a limit of about 2.04 s.
    const std::vector<Case> cases{
        {"not found", Route{.status = 404, .body = "<html>gone</html>"}, "HTTP status 404"},
        {"server error page", Route{.status = 500, .body = "<html>oops</html>"}, "HTTP status 500"},
        {"redirect", Route{.status = 302, .body = "", .headers = {{"Location", "/update/b.dat"}}}, "HTTP status 302"},
        {"cut mid-body", Route{.body = fresh, .cutAfter = 10'000}, "broke off"},
        {"stops sending", Route{.body = fresh, .stallAfter = 10'000}, "stopped sending"},
        {"trickles past its time", Route{.body = fresh, .chunkBytes = 500, .chunkMs = 100}, "took longer"},
        {"other content", Route{.body = QByteArray(40'000, 'X')}, "checksum"},
        {"longer than signed", Route{.body = fresh + "tail", .announceLength = false}, "more than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolder caseFolder;
        // Swapping puts a new, empty folder into the fixture, so Offer, MakeForm and the checks
        // work on it unchanged. The swap at the end of the pass puts the fixture's own folder
        // back.
        std::swap(folder, caseFolder);
        for (const char* name : {"b.dat", "c.dat"})
            folder.Put(QString::fromLatin1(name), QByteArray("old ") + name);
        // The retry at the end of each pass records 2.0, so the next case has to start from 1.0
        // again.
        settings.WriteString("Version", "1.0");
        boxes.clear();
        Offer("2.0", {{QStringLiteral("fresh/a.dat"), "new a"}, {QStringLiteral("b.dat"), fresh}, {QStringLiteral("c.dat"), "new c"}});
        server.SetRoute("/update/b.dat", c.second);
        // The server is shared by all cases and its counts go on growing, since each retry fetches
        // c.dat. Only the difference from this value says whether the failing run asked for it.
        const int fetchesOfC = server.RequestsFor("/update/c.dat");

        // Each download may take 2 s plus its size at 1 MiB/s, and wait 1 s for its next bytes:
        // the trickle's pieces come well within the second, yet the whole outlasts its time.
        auto form = MakeForm(Timeouts{10s, 1s, 2s, 1024 * 1024});
        form->LoadFileList();
        form->RunUpdate();

        EXPECT_FALSE(folder.Exists(QStringLiteral("fresh"))) << "the folder this run made is gone again";
        EXPECT_EQ(folder.Read(QStringLiteral("b.dat")), "old b.dat");
        EXPECT_EQ(folder.Read(QStringLiteral("c.dat")), "old c.dat");
        // The manifest and its signature have to survive the failure, because pressing Update
        // again works from the stored pair.
        EXPECT_EQ(folder.Files(), Sorted({QStringLiteral("b.dat"), QStringLiteral("c.dat"), kManifest, kSignature}));
        EXPECT_EQ(server.RequestsFor("/update/c.dat"), fetchesOfC) << "the run stops at the failure";
        EXPECT_EQ(settings.ReadString("Version"), std::optional<std::string>("1.0"));
        ASSERT_EQ(boxes.size(), 1);
        // The message has three parts: which file failed, the reason that differs by case, and
        // what state the folder is in. Start, middle and end are checked apart so the wording of
        // the reason can vary.
        EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Tarkeld Update|The file \"b.dat\" could not be updated: ")))
            << boxes[0].toStdString();
        EXPECT_TRUE(boxes[0].contains(QString::fromLatin1(c.said))) << boxes[0].toStdString();
        EXPECT_TRUE(boxes[0].endsWith(QStringLiteral("\n\nNo file was changed."))) << boxes[0].toStdString();
        EXPECT_TRUE(desktop.Requests().empty());
        EXPECT_EQ(quits, 0);

        // Update can be pressed again, and with the server mended the run completes.
        ASSERT_TRUE(form->btn_Update->isEnabled());
        server.SetRoute("/update/b.dat", Route{.body = fresh});
        boxes.clear();
        // click() calls the connected slot directly, so the whole second run is over when it
        // returns and the checks can follow without pumping events.
        form->btn_Update->click();
        EXPECT_EQ(folder.Read(QStringLiteral("fresh/a.dat")), "new a");
        EXPECT_EQ(folder.Read(QStringLiteral("b.dat")), fresh);
        EXPECT_EQ(folder.Read(QStringLiteral("b.BAK")), "old b.dat");
        EXPECT_EQ(folder.Read(QStringLiteral("c.BAK")), "old c.dat");
        EXPECT_EQ(settings.ReadString("Version"), std::optional<std::string>("2.0"));
        EXPECT_EQ(boxes, QStringList{QStringLiteral("Tarkeld Twinsift|") + TMainForm::CompletionText()});
        EXPECT_EQ(quits, 1);
        // Counters and recorded requests belong to the fixture, so they are cleared here for the
        // next case.
        quits = 0;
        desktop.Clear();
        std::swap(folder, caseFolder);
    }
}

// Once every file is verified they are swapped in one after the other; when one swap fails,
// those already swapped are put back, and every older backup is untouched.
TEST_F(UpdaterTest, ASwapThatFailsPutsEveryFileBack)
{
    // One flag picks which of the two renames of b.dat fails: the installed file stepping aside,
    // or the verified download taking its name.
    struct Case {
        const char* what;
        bool failsMovingAside;  // else moving the new file in fails
    };
    for (const Case& c : {Case{"the installed file cannot step aside", true}, Case{"the new file cannot move in", false}}) {
        SCOPED_TRACE(c.what);
        ProgramFolder caseFolder;
        std::swap(folder, caseFolder);
        for (const char* name : {"a.dat", "b.dat", "c.dat"})
            folder.Put(QString::fromLatin1(name), QByteArray("old ") + name);
        // a.dat is swapped before b.dat fails, so this older backup survives only if backups are
        // left alone until every swap has succeeded.
        folder.Put(QStringLiteral("a.BAK"), "the genuine previous a");
        settings.WriteString("Version", "1.0");
        boxes.clear();
        discarded.clear();
        // The order covers each state a rollback can meet: x.dat was added with nothing before it
        // and must be removed, a.dat was replaced and must return, b.dat fails, and c.dat has not
        // been reached.
        Offer("2.0", {{QStringLiteral("new/x.dat"), "new x"},
                      {QStringLiteral("a.dat"), "new a"},
                      {QStringLiteral("b.dat"), "new b"},
                      {QStringLiteral("c.dat"), "new c"}});
        const QString b = folder.FilePath(QStringLiteral("b.dat"));
        steps.rename = [&](const QString& from, const QString& to) {
            // In the second case only a move from a .part name onto b.dat is refused. Refusing
            // every move onto b.dat would also block the rollback, which has to bring the file
            // that stepped aside back to that same name.
            if (c.failsMovingAside ? from == b : (to == b && from.endsWith(QStringLiteral(".part"))))
                return false;
            return ReleaseInstaller::ReplacingRename(from, to);
        };

        auto form = MakeForm();
        form->LoadFileList();
        form->RunUpdate();

        EXPECT_EQ(folder.Read(QStringLiteral("a.dat")), "old a.dat");
        EXPECT_EQ(folder.Read(QStringLiteral("b.dat")), "old b.dat");
        EXPECT_EQ(folder.Read(QStringLiteral("c.dat")), "old c.dat");
        EXPECT_EQ(folder.Read(QStringLiteral("a.BAK")), "the genuine previous a");
        EXPECT_TRUE(discarded.isEmpty());
        EXPECT_EQ(folder.Files(), Sorted({QStringLiteral("a.BAK"), QStringLiteral("a.dat"), QStringLiteral("b.dat"),
                                          QStringLiteral("c.dat"), kManifest, kSignature}));
        EXPECT_EQ(settings.ReadString("Version"), std::optional<std::string>("1.0"));
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Tarkeld Update|The file \"b.dat\" could not be updated: ")))
            << boxes[0].toStdString();
        // The closing sentence differs from that of a failed download: here installed files had
        // been moved, so the user is told they were restored.
        EXPECT_TRUE(boxes[0].endsWith(QStringLiteral("\n\nThe previous version is back in place."))) << boxes[0].toStdString();
        EXPECT_TRUE(desktop.Requests().empty());

        // Nothing is running: Close ends the updater without a question.
        boxes.clear();
        form->close();
        EXPECT_TRUE(boxes.isEmpty());
        EXPECT_EQ(quits, 1);
        quits = 0;
        // The rename step refers to this pass's b and c, so it is dropped before they go out of
        // scope.
        steps = {};
        std::swap(folder, caseFolder);
    }
}

// A file that already is the release's is neither fetched nor backed up, so running the same
// update again keeps the backups of the version before it.
TEST_F(UpdaterTest, ARepeatedRunKeepsTheGenuineBackups)
{
    folder.Put(QStringLiteral("Twinsift"), "old main");
    folder.Put(QStringLiteral("Update"), "old updater");
    settings.WriteString("Version", "1.0");
    Offer("2.0", {{QStringLiteral("Twinsift"), "new main"}, {QStringLiteral("Update"), "new updater"}});
    // The temporary form is destroyed at the end of this statement, so the next run starts with a
    // new form, as a restarted updater would.
    MakeForm()->RunUpdate();
    ASSERT_EQ(folder.Read(QStringLiteral("Twinsift.BAK")), "old main");
    ASSERT_EQ(server.RequestsFor("/update/Twinsift"), 1);

    // Run again, as after a second offer of the same release.
    boxes.clear();
    auto again = MakeForm();
    again->RunUpdate();
    EXPECT_EQ(server.RequestsFor("/update/Twinsift"), 1);
    EXPECT_EQ(server.RequestsFor("/update/Update"), 1);
    // Twinsift now holds "new main". Backing it up once more would have replaced the only copy of
    // "old main" with the new version.
    EXPECT_EQ(folder.Read(QStringLiteral("Twinsift.BAK")), "old main");
    EXPECT_EQ(folder.Read(QStringLiteral("Update.BAK")), "old updater");
    EXPECT_TRUE(discarded.isEmpty());
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Tarkeld Twinsift|") + TMainForm::CompletionText()});
    EXPECT_TRUE(LeftoverFiles().isEmpty());
}

// With nothing recorded, the version this build was made as still counts: an older signed
// release is refused, and the check does not even offer it.
TEST_F(UpdaterTest, AnOlderReleaseIsRefusedOnAFreshInstall)
{
    builtVersion = "2026.2";
    folder.Put(QStringLiteral("Twinsift"), "installed 2026.2");
    Offer("2026.1", {{QStringLiteral("Twinsift"), "older"}});
    MakeForm()->RunUpdate();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Tarkeld Update|The update (version 2026.1) is older than the installed "
                                                "version 2026.2.\n\nNo file was changed.")});
    EXPECT_EQ(folder.Read(QStringLiteral("Twinsift")), "installed 2026.2");
    EXPECT_TRUE(server.Requests().empty());
    // A refused release must not leave its version behind, or the older number would count as
    // installed next time.
    EXPECT_FALSE(settings.ReadString("Version"));
}

// Goes through releases with a bad signature, a bad name or an old version, and expects the same
// for all: one message, no request to the server, an unchanged folder and no restart.
TEST_F(UpdaterTest, ReleasesThatDoNotProveThemselvesTouchNothing)
{
    const QString base = testing::BaseUrl(server);
    const auto manifestWith = [&](const QByteArray& version, const QString& name) {
        return WriteManifest(version, base, {{name, testing::ProofOf("payload")}});
    };
    struct Case {
        const char* what;
        QByteArray manifest;
        QByteArray signature;  // empty: signed with the test key
    };
    const QByteArray good = manifestWith("2.0", QStringLiteral("Twinsift"));
    // Only the cases about the signature bring their own. The others are signed correctly with the
    // test key, so their content alone can be the reason for the refusal. The entry outside the
    // base URL is written by hand, because WriteManifest builds its entries from the base it is
    // given.
    const std::vector<Case> cases{
        {"tampered after signing", QByteArray(good).replace("2.0", "3.0"), SignDetached(good, testing::TestSecretKey())},
        {"signed by someone else", good, SignDetached(good, GenerateKeyPair().secretKey)},
        {"no manifest at all", "", "\n"},
        {"climbs out", manifestWith("2.0", QStringLiteral("../Twinsift")), {}},
        {"absolute", manifestWith("2.0", QStringLiteral("/tmp/Twinsift")), {}},
        {"not below the base URL",
         "[Version]\r\nVer=2.0\r\n[HTTP]\r\nF=http://elsewhere.example/Twinsift\r\n[Files]\r\nF=7 "
             + testing::Sha256("payload").toHex() + " 644\r\n",
         {}},
        {"older than installed", manifestWith("0.9", QStringLiteral("Twinsift")), {}},
        {"two files, one backup", WriteManifest("2.0", base, {{QStringLiteral("a.txt"), testing::ProofOf("1")},
                                                                {QStringLiteral("a.dat"), testing::ProofOf("2")}}),
         {}},
    };
    for (const Case& c : cases) {
        folder.Put(QStringLiteral("Twinsift"), "installed");
        settings.WriteString("Version", "1.0");
        boxes.clear();
        folder.Put(kManifest, c.manifest);
        folder.Put(kSignature, c.signature.isEmpty() ? SignDetached(c.manifest, testing::TestSecretKey()) : c.signature);
        // Taken after the manifest and signature are stored, so the two count as part of the
        // unchanged state.
        const QStringList before = folder.Files();

        auto form = MakeForm();
        form->LoadFileList();
        form->RunUpdate();

        EXPECT_EQ(boxes.size(), 1) << c.what << ": the refusal is said";
        // value(0) gives an empty string when no box was shown, so a missing message fails the
        // check instead of reading past the end of the list.
        EXPECT_TRUE(boxes.value(0).endsWith(QStringLiteral("No file was changed."))) << c.what;
        EXPECT_EQ(folder.Files(), before) << c.what;
        EXPECT_EQ(folder.Read(QStringLiteral("Twinsift")), "installed") << c.what;
        EXPECT_TRUE(server.Requests().empty()) << c.what << ": nothing is even fetched";
        EXPECT_EQ(settings.ReadString("Version"), std::optional<std::string>("1.0")) << c.what;
        EXPECT_TRUE(desktop.Requests().empty()) << c.what;
    }
    EXPECT_FALSE(QFile::exists(QDir(folder.Path()).filePath(QStringLiteral("../Twinsift"))));
}

TEST_F(UpdaterTest, ALinkInsideTheFolderCannotCarryAFileOut)
{
    QTemporaryDir outside;
    // plugins is a link to a folder elsewhere. The file's name is a plain relative one, so the way
    // out shows only in what lies on disk along its path.
    QFile::link(outside.path(), folder.FilePath(QStringLiteral("plugins")));
    Offer("2.0", {{QStringLiteral("plugins/deeper/evil.so"), "payload"}});
    auto form = MakeForm();
    form->LoadFileList();
    form->RunUpdate();
    // Hidden entries count as well, since downloads have names that start with a dot. Folders
    // count too, so not even "deeper" may be created on the far side.
    EXPECT_TRUE(QDir(outside.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_TRUE(desktop.Requests().empty());
}

TEST_F(UpdaterTest, ConfirmedCloseEndsASilentTransferAndKeepsTheInstalledFile)
{
    folder.Put(QStringLiteral("Twinsift"), "installed main");
    settings.WriteString("Version", "1.0");
    Offer("2.0", {{QStringLiteral("Twinsift"), QByteArray(100'000, 'n')}, {QStringLiteral("Update"), "u"}});
    // The server goes quiet after the first bytes; the read time-out is far away, so only the
    // confirmed close can end this transfer.
    server.SetRoute("/update/Twinsift", Route{.body = QByteArray(100'000, 'n'), .stallAfter = 5000});
    auto form = MakeForm(Timeouts{10'000ms, 600s});
    // The first sign of progress asks for the close. The zero timer puts it off until control is
    // back in the event loop, so the window does not close inside the client's own signal, and the
    // single-shot connection keeps later progress from asking again.
    QObject::connect(&form->IdHTTP1(), &HttpClient::work, form.get(),
                     [&] { QTimer::singleShot(0, form.get(), [&] { form->close(); }); }, Qt::SingleShotConnection);
    form->show();
    form->LoadFileList();
    form->RunUpdate();

    // The question is the only box: a transfer the user chose to end is not reported as a failure
    // as well.
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Tarkeld Update|") + TMainForm::CloseQuestionText()});
    EXPECT_EQ(folder.Read(QStringLiteral("Twinsift")), "installed main");
    EXPECT_FALSE(folder.Exists(QStringLiteral("Twinsift.BAK")));
    EXPECT_FALSE(folder.Exists(QStringLiteral("Update")));
    EXPECT_TRUE(LeftoverFiles().isEmpty());
    EXPECT_EQ(settings.ReadString("Version"), std::optional<std::string>("1.0"));
    EXPECT_TRUE(desktop.Requests().empty());
    EXPECT_EQ(quits, 1);
}

TEST_F(UpdaterTest, CloseAnsweredNoLetsTheRunFinish)
{
    closeAnswer = QMessageBox::No;
    Offer("2.0", {{QStringLiteral("Twinsift"), QByteArray(20'000, 'n')}});
    // The body comes in five pieces of 4,000 bytes, 10 ms apart, so the transfer is still going on
    // when the close request arrives.
    server.SetRoute("/update/Twinsift", Route{.body = QByteArray(20'000, 'n'), .chunkBytes = 4000, .chunkMs = 10});
    auto form = MakeForm();
    QObject::connect(&form->IdHTTP1(), &HttpClient::work, form.get(),
                     [&] { QTimer::singleShot(0, form.get(), [&] { form->close(); }); }, Qt::SingleShotConnection);
    form->show();
    form->LoadFileList();
    form->RunUpdate();
    EXPECT_EQ(folder.Read(QStringLiteral("Twinsift")), QByteArray(20'000, 'n'));
    // The first box is the close question, answered No, and the second the completion message. The
    // one quit below therefore comes from the finished run.
    EXPECT_EQ(boxes.size(), 2) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(boxes.value(1), QStringLiteral("Tarkeld Twinsift|") + TMainForm::CompletionText());
    EXPECT_EQ(quits, 1);
}

// A program folder on a full disk: the message says the disk is full, not "(Unknown error)".
TEST_F(UpdaterTest, AFullDiskIsSaidSo)
{
    ProgramFolder full;
    const ScratchMount disk = ScratchMount::Tmpfs(full.Path().toStdString(), "64k");
    // Stands before the swap, so a skipped test leaves the fixture's own folder in place.
    TWINSIFT_SKIP_UNLESS_MOUNTED(disk);
    std::swap(folder, full);
    // A guard instead of a plain swap at the end, because a failing ASSERT leaves the function
    // early. Being declared after disk and full, it is destroyed before them, so the fixture has
    // its own folder back by then.
    struct SwapBack {
        ProgramFolder& a;
        ProgramFolder& b;
        ~SwapBack() { std::swap(a, b); }
    } swapBack{folder, full};
    folder.Put(QStringLiteral("Twinsift"), "old main");
    settings.WriteString("Version", "1.0");
    // The file of 512 KiB cannot fit on the 64 KiB disk, while the old file, the manifest and the
    // signature do. The settings file lies in the trash folder, outside that disk.
    Offer("2.0", {{QStringLiteral("Twinsift"), QByteArray(512 * 1024, 'n')}});
    auto form = MakeForm();
    form->LoadFileList();
    form->RunUpdate();
    EXPECT_EQ(folder.Read(QStringLiteral("Twinsift")), "old main");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("could not be updated: the disk is full."))) << boxes[0].toStdString();
    EXPECT_FALSE(boxes[0].contains(QStringLiteral("Unknown error"))) << boxes[0].toStdString();
    EXPECT_TRUE(LeftoverFiles().isEmpty());
}

// One updater at a time: a second one, started while the first holds the folder, says so and
// ends, changing nothing (two used to install at once, their backups holding the new version).
TEST_F(UpdaterTest, ASecondUpdaterWhileOneRunsChangesNothingAndEnds)
{
    folder.Put(QStringLiteral("Twinsift"), "old main");
    settings.WriteString("Version", "1.0");
    Offer("2.0", {{QStringLiteral("Twinsift"), "new main"}});
    // The test takes the lock itself in place of a first updater. first must stay in scope until
    // the run is over, as letting it go would let the second updater in.
    const auto first = FileLock::TryTake(QFile::encodeName(LockPath(folder.Path())).toStdString());
    ASSERT_TRUE(first);

    auto second = MakeForm();
    second->LoadFileList();
    second->RunUpdate();
    EXPECT_EQ(folder.Read(QStringLiteral("Twinsift")), "old main");
    EXPECT_FALSE(folder.Exists(QStringLiteral("Twinsift.BAK")));
    EXPECT_EQ(settings.ReadString("Version"), std::optional<std::string>("1.0"));
    EXPECT_EQ(server.RequestsFor("/update/Twinsift"), 0);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("already running"))) << boxes[0].toStdString();
    // Unlike a failed download, which leaves the window open for another try, this run asks the
    // program to end.
    EXPECT_EQ(quits, 1);
}

// An update a crash cut short is put right before anything else, and the user told in one box.
TEST_F(UpdaterTest, AnUpdateCutShortIsFinishedFirstAndSaid)
{
    folder.Put(QStringLiteral("Twinsift"), "old main");
    folder.Put(QStringLiteral(".Twinsift.Ab12Cd.part"), "new main");
    settings.WriteString("Version", "1.0");
    // The journal entry gives the installed name, the waiting download, the name for stepping
    // aside, the backup name and the proof of the new content. No .previous file exists yet, so
    // the state is that of a crash before the first rename, and the run has to go forward from
    // there.
    InstallJournal journal{"2.0", {JournalFile{QStringLiteral("Twinsift"), QStringLiteral(".Twinsift.Ab12Cd.part"),
                                               QStringLiteral(".Twinsift.previous"), QStringLiteral("Twinsift.BAK"),
                                               testing::ProofOf("new main")}}, {}};
    ASSERT_TRUE(WriteJournal(folder.Path(), journal));
    Offer("2.0", {{QStringLiteral("Twinsift"), "new main"}});

    auto form = MakeForm();
    form->LoadFileList();
    form->RunUpdate();
    EXPECT_EQ(folder.Read(QStringLiteral("Twinsift")), "new main");
    EXPECT_EQ(folder.Read(QStringLiteral("Twinsift.BAK")), "old main");
    EXPECT_TRUE(LeftoverFiles().isEmpty());
    EXPECT_FALSE(folder.Exists(QStringLiteral(".Update.journal")));
    EXPECT_EQ(settings.ReadString("Version"), std::optional<std::string>("2.0"));
    // Only the first box is fixed. The normal run that follows the repair may add a message of its
    // own.
    ASSERT_GE(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("cut short. It has now been completed"))) << boxes[0].toStdString();
    EXPECT_EQ(server.RequestsFor("/update/Twinsift"), 0) << "the file is installed already";
}

// A program folder whose drive has no trash (a separate /opt) must still be updatable, and no
// backup is lost for it: the old one the trash refuses stays, and the new one takes a number.
TEST_F(UpdaterTest, AnOldBackupTheTrashRefusesStaysAndTheNewOneTakesANumber)
{
    folder.Put(QStringLiteral("Twinsift.BAK"), "a backup the trash refuses");
    discardWorks = false;
    Offer("2.0", {{QStringLiteral("Twinsift"), "new main"}});
    // The second run must get past the backups the first one left, just the same.
    const struct {
        QByteArray installed;
        QString backup;
    } runs[] = {{"installed main", QStringLiteral("Twinsift.2.BAK")}, {"installed again", QStringLiteral("Twinsift.3.BAK")}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.installed.toStdString());
        // Fresh content makes the file differ from the release again. Without it the second run
        // would find the file up to date and make no backup. The first run takes number 2, as the
        // plain name is occupied; the second finds 2 taken as well and uses 3.
        folder.Put(QStringLiteral("Twinsift"), run.installed);
        boxes.clear();
        auto form = MakeForm();
        form->LoadFileList();
        form->RunUpdate();
        EXPECT_EQ(boxes, QStringList{QStringLiteral("Tarkeld Twinsift|") + TMainForm::CompletionText()});
        EXPECT_EQ(folder.Read(QStringLiteral("Twinsift")), "new main");
        EXPECT_EQ(folder.Read(QStringLiteral("Twinsift.BAK")), "a backup the trash refuses");
        EXPECT_EQ(folder.Read(run.backup), run.installed);
        EXPECT_TRUE(LeftoverFiles().isEmpty());
        EXPECT_EQ(settings.ReadString("Version"), std::optional<std::string>("2.0"));
    }
}

}  // namespace
}  // namespace twinsift::update
