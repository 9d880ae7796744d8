/*
 * Runs MakeKeyPair and PublishRelease on throwaway folders and judges them by the error text they
 * return, where an empty string means success, and by what is on disk afterwards. The accepting
 * tests read the written manifest back through ParseManifest, VerifyDetached and ReleaseProblem,
 * so the publisher is held to the updater's own view of a release. The refusing tests build a
 * folder that differs from an acceptable one in the point under test and expect an error. Several
 * also compare the folder or the output files to show that nothing was written. Signing uses the
 * fixture's run-time key, and folders are made per test or per case, so no case sees another's
 * files.
 */
#include "publisher.h"

#include "releasefixture.h"
#include "signature.h"
#include "updateconfig.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace twinsift::publish {
namespace {

// Has the host and path form that the publisher accepts, so a test that expects a refusal for some
// other cause is not stopped by its URL. It ends in a slash because file names are appended to it
// directly.
const QString kBase = QStringLiteral("http://127.0.0.1:8080/products/system-utility/tarkeld-twinsift/update/");

TEST(Publisher, KeysAreMadeOnceForTheirOwnerAlone)
{
    QTemporaryDir home;
    // The "keys" folder does not exist yet, so MakeKeyPair has to create it on the way.
    const QString secret = QDir(home.path()).filePath(QStringLiteral("keys/publisher.key"));
    ASSERT_EQ(MakeKeyPair(secret), QString());
    // Masking leaves just the two read bits in question; a key file of mode 0600 gives an empty
    // result, one of mode 0644 does not.
    EXPECT_EQ(QFile(secret).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions{});
    QString error;
    const std::optional<QByteArray> key = ReadSecretKey(secret, error);
    ASSERT_TRUE(key) << error.toStdString();
    QFile pub(secret + QStringLiteral(".pub"));
    ASSERT_TRUE(pub.open(QIODevice::ReadOnly));
    // The ".pub" file lies beside the secret one and must match the public half derived from the
    // secret key that was read back, which proves that the two files belong together. Trimming
    // allows for a line end in the file.
    EXPECT_EQ(pub.readAll().trimmed(), PublicKeyHex(*key));

    // The raw bytes are kept because the error from the second call would not by itself show that
    // the old key survived.
    const QByteArray before = [&] { QFile f(secret); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    EXPECT_NE(MakeKeyPair(secret), QString()) << "an existing key is never overwritten";
    QFile again(secret);
    again.open(QIODevice::ReadOnly);
    EXPECT_EQ(again.readAll(), before);
}

// Every entry below `root`, one a line, links not followed: a test sees anything written anywhere.
std::string Everything(const QString& root)
{
    QStringList entries;
    // Hidden is needed to list ".git", and System to list a link whose target is missing, such as
    // "outside/dangling". Without them the comparison would overlook such entries.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(QDir(root).relativeFilePath(it.next()));
    // Directory order is not defined, so two listings of an unchanged tree could differ without
    // the sort.
    entries.sort();
    return entries.join(u'\n').toStdString();
}

// A key is refused anywhere a Git working tree would take it in, whatever is still to be made on
// the way and whatever link leads there; the refusal writes nothing, not even the folders.
TEST(Publisher, KeysAreNeverWrittenInsideAGitWorkTree)
{
    struct Case {
        const char* what;
        const char* key;     // below the temporary home
        const char* reason;  // what the refusal says
    };
    const Case cases[] = {
        {"a folder of the work tree", "repo/keys/publisher.key", "Git working tree"},
        {"folders still to be made", "repo/a/b/publisher.key", "Git working tree"},
        {"through a linked folder", "outside/linked/publisher.key", "Git working tree"},
        {"through a linked folder, folders still to be made", "outside/linked/a/b/publisher.key", "Git working tree"},
        {"beside a .git file, as in a worktree", "worktree/publisher.key", "Git working tree"},
        {"below a .git file, folders still to be made", "worktree/a/b/publisher.key", "Git working tree"},
        {"through a link to a folder not made yet", "outside/dangling/publisher.key", "does not exist"},
    };
    for (const Case& c : cases) {
        // A new home for each case keeps anything written by one case out of the next one's
        // listing.
        QTemporaryDir home;
        const QDir root(home.path());
        // An empty ".git" folder is enough to mark a working tree here; no Git command is run.
        root.mkpath(QStringLiteral("repo/.git"));
        root.mkpath(QStringLiteral("repo/keys"));
        root.mkpath(QStringLiteral("outside"));
        root.mkpath(QStringLiteral("worktree"));
        QFile gitFile(root.filePath(QStringLiteral("worktree/.git")));
        ASSERT_TRUE(gitFile.open(QIODevice::WriteOnly));
        // A linked worktree has a ".git" file that points to the real store. The path named here
        // does not exist, so the refusal has to come from the presence of the file and not from a
        // usable repository.
        gitFile.write("gitdir: /elsewhere/.git/worktrees/worktree\n");
        gitFile.close();
        // The first argument is the target. "outside/linked/a/b/publisher.key" would therefore end
        // up in "repo/keys/a/b", although no part of the path as written names the repository.
        ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("repo/keys")), root.filePath(QStringLiteral("outside/linked"))));
        // "repo/later" is never made, so this link dangles. Its case expects "does not exist" as
        // the reason, not the Git message.
        ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("repo/later")), root.filePath(QStringLiteral("outside/dangling"))));
        // Has to come after all the staging above and before the call, so that any difference is
        // the work of MakeKeyPair.
        const std::string before = Everything(home.path());

        const QString error = MakeKeyPair(root.filePath(QString::fromLatin1(c.key)));
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << c.what << ": " << error.toStdString();
        EXPECT_EQ(Everything(home.path()), before) << c.what;
    }
}

TEST(Publisher, SignedReleaseListsEveryFileWithItsProof)
{
    QTemporaryDir release;
    const QDir root(release.path());
    root.mkpath(QStringLiteral("help"));
    // Adds the owner's execute bit to the permissions the file already has; the manifest's
    // executable flag is checked against it further down.
    const auto put = [&](const QString& name, const QByteArray& content, bool executable) {
        QFile file(root.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(content);
        file.close();
        if (executable)
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    };
    put(QStringLiteral("Twinsift"), "main program", true);
    put(QStringLiteral("help/index.html"), "<html>help</html>", false);

    ASSERT_EQ(PublishRelease(release.path(), "2026.2", kBase, update::testing::TestSecretKey()), QString());
    QFile manifestFile(root.filePath(QStringLiteral("Update.ini")));
    QFile signatureFile(root.filePath(QStringLiteral("Update.ini.sig")));
    ASSERT_TRUE(manifestFile.open(QIODevice::ReadOnly) && signatureFile.open(QIODevice::ReadOnly));
    const QByteArray manifest = manifestFile.readAll();
    // The signature is checked over the exact bytes read from disk, before any parsing, so a
    // single changed byte in the manifest would fail here.
    EXPECT_TRUE(update::VerifyDetached(manifest, signatureFile.readAll(), update::testing::TestPublicKey()));

    const update::Manifest parsed = update::ParseManifest(manifest, kBase);
    EXPECT_EQ(parsed.version, "2026.2");
    ASSERT_EQ(parsed.files.size(), 2u) << "the manifest and signature are not part of the release";
    // The indexes rely on order by character code, in which 'T' (0x54) comes before 'h' (0x68); an
    // order that ignores case would put "help/index.html" first.
    EXPECT_EQ(parsed.files[0].name, QStringLiteral("Twinsift"));
    EXPECT_EQ(parsed.files[0].url, kBase + QStringLiteral("Twinsift"));
    EXPECT_EQ(parsed.files[0].proof->sha256, update::testing::Sha256("main program"));
    EXPECT_TRUE(parsed.files[0].proof->executable);
    EXPECT_EQ(parsed.files[1].name, QStringLiteral("help/index.html"));
    EXPECT_FALSE(parsed.files[1].proof->executable);
    EXPECT_EQ(update::ReleaseProblem(parsed), QString());

    // Publishing again over its own output gives the same release.
    ASSERT_EQ(PublishRelease(release.path(), "2026.2", kBase, update::testing::TestSecretKey()), QString());
    manifestFile.seek(0);
    // Opened anew by path, so it reads what the name refers to after the second run, whether the
    // file was rewritten in place or replaced.
    QFile reread(root.filePath(QStringLiteral("Update.ini")));
    reread.open(QIODevice::ReadOnly);
    EXPECT_EQ(reread.readAll(), manifest);
}

// However the publisher names the release folder, the manifest names the files relative to it,
// and never lists its own earlier output.
TEST(Publisher, TheReleaseIsTheSameHoweverItsFolderIsNamed)
{
    QTemporaryDir work;
    const QDir root(work.path());
    root.mkpath(QStringLiteral("release/help"));
    for (const char* name : {"release/Twinsift", "release/help/index.html"}) {
        QFile file(root.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name);
    }
    // The current folder belongs to the whole process, so it has to be put back for later tests
    // and before the temporary folder is removed. The loop uses EXPECT, which does not leave the
    // function on failure, so the restoring call is still reached.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root.filePath(QStringLiteral("release/help"))));
    const QByteArray secret = update::testing::TestSecretKey();
    QStringList manifests;
    // All five name the same folder. From "release/help", ".." is "release", while "../../release"
    // climbs to the temporary root and comes down again; the last one adds "." parts at both ends.
    for (const QString& folder : {root.filePath(QStringLiteral("release")), QStringLiteral(".."), QStringLiteral("../"),
                                  QStringLiteral("../../release"), QStringLiteral("./../../release/.")}) {
        // From the second pass on, the folder already holds the previous pass's manifest and
        // signature. Equal manifests therefore also show that these two are left out.
        EXPECT_EQ(PublishRelease(folder, "2026.2", kBase, secret), QString()) << folder.toStdString();
        QFile manifest(root.filePath(QStringLiteral("release/Update.ini")));
        manifest.open(QIODevice::ReadOnly);
        manifests.append(QString::fromUtf8(manifest.readAll()));
    }
    QDir::setCurrent(previous);

    // Parsing the first manifest is enough, since the loop below requires the others to equal it.
    const update::Manifest parsed = update::ParseManifest(manifests[0].toUtf8(), kBase);
    ASSERT_EQ(parsed.files.size(), 2u);
    EXPECT_EQ(parsed.files[0].name, QStringLiteral("Twinsift"));
    EXPECT_EQ(parsed.files[1].name, QStringLiteral("help/index.html"));
    for (const QString& manifest : manifests)
        EXPECT_EQ(manifest, manifests[0]);
}

// Whatever hides in the release folder (a repository's store, an editor's leftovers) would be
// installed in every copy; the folder is refused, and nothing is signed.
TEST(Publisher, RefusesHiddenFilesAndFoldersAnywhereInTheRelease)
{
    // The cases cover a hidden file at the top and one level down, a plainly named file in a
    // hidden folder, a hidden name that is a file, a hidden folder with nothing in it, and a file
    // two levels below a hidden folder. A check of file names alone would miss some of them.
    for (const char* hidden : {".hidden", "help/.hidden", ".git/config", ".git", "help/.cache/", "help/.d/en/index.html"}) {
        QTemporaryDir release;
        const QDir root(release.path());
        const QString name = QString::fromLatin1(hidden);
        root.mkpath(QStringLiteral("help"));
        // These two files make the folder publishable by themselves, so the hidden entry is the
        // one thing left to object to.
        for (const QString& plain : {QStringLiteral("Twinsift"), QStringLiteral("help/index.html")}) {
            QFile file(root.filePath(plain));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        // A trailing slash in the case list stands for an empty folder; any other name becomes a
        // file, with its parent folders made first.
        if (name.endsWith(u'/')) {
            root.mkpath(name);
        } else {
            root.mkpath(QFileInfo(root.filePath(name)).path());
            QFile file(root.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        const QString error = PublishRelease(release.path(), "2.0", kBase, update::testing::TestSecretKey());
        EXPECT_TRUE(error.contains(QStringLiteral("hidden"))) << hidden << ": " << error.toStdString();
        EXPECT_FALSE(root.exists(QStringLiteral("Update.ini"))) << hidden;
        EXPECT_FALSE(root.exists(QStringLiteral("Update.ini.sig"))) << hidden;
    }
}

// Every client takes a release only from http://<its host>/<the update path>/ and refuses a
// manifest whose URLs lie anywhere else; signing for another URL would publish a release that
// no copy installs.
TEST(Publisher, SignsOnlyForTheUrlTheProgramsFetchFrom)
{
    const QString path = QStringLiteral("/products/system-utility/tarkeld-twinsift/update/");
    // Signs a one-file release for the given base and returns the error with the manifest's bytes.
    // The temporary folder vanishes on return, so the content has to be read here. After a refusal
    // there is no file to open and the bytes are empty, which callers take as "nothing written".
    const auto sign = [](const QString& base) {
        QTemporaryDir release;
        QFile file(QDir(release.path()).filePath(QStringLiteral("Twinsift")));
        file.open(QIODevice::WriteOnly);
        file.write("main program");
        file.close();
        const QString error = PublishRelease(release.path(), "2.0", base, update::testing::TestSecretKey());
        QFile manifest(QDir(release.path()).filePath(QStringLiteral("Update.ini")));
        manifest.open(QIODevice::ReadOnly);
        return std::make_pair(error, manifest.readAll());
    };
    // Several of these end in the right path and would pass a check of the ending alone: one has
    // "/mirror" in front of it, one has no host, and two push it into the query or the fragment.
    // The others have a wrong or shortened path, or a scheme other than lower-case "http".
    for (const QString& base : {QStringLiteral("http://updates.example.org/"), QStringLiteral("http://updates.example.org/update/"),
                                QStringLiteral("http://updates.example.org") + path.chopped(1),
                                QStringLiteral("http://updates.example.org/products/system-utility/tarkeld-twinsift/help/"),
                                QStringLiteral("http://updates.example.org/mirror") + path,
                                QStringLiteral("https://updates.example.org") + path, QStringLiteral("HTTP://updates.example.org") + path,
                                QStringLiteral("http://") + path, QStringLiteral("http://updates.example.org?") + path,
                                QStringLiteral("http://updates.example.org#") + path}) {
        const auto [error, manifest] = sign(base);
        // The message must quote the expected path, so that whoever publishes can see what the URL
        // should have been.
        EXPECT_TRUE(error.contains(path)) << base.toStdString() << ": " << error.toStdString();
        EXPECT_TRUE(manifest.isEmpty()) << base.toStdString();
    }
    // The host part may carry a port, as the second one does.
    for (const QString& host : {QStringLiteral("updates.example.org"), QStringLiteral("127.0.0.1:8080")}) {
        const auto [error, manifest] = sign(QStringLiteral("http://") + host + path);
        EXPECT_EQ(error, QString()) << host.toStdString();
        // What a build for that host reads from it.
        const update::Manifest read = update::ParseManifest(manifest, update::UpdateBaseUrl(host));
        EXPECT_EQ(update::ReleaseProblem(read), QString()) << host.toStdString();
        ASSERT_EQ(read.files.size(), 1u);
        EXPECT_EQ(read.files[0].name, QStringLiteral("Twinsift"));
    }
}

TEST(Publisher, RefusesWhatTheUpdaterCouldNotInstallAsSigned)
{
    // Runs one publication on a folder that `prepare` fills and returns its error. The default
    // version and base are acceptable, so a case overrides just the value it wants refused.
    const auto problem = [](const std::function<void(const QDir&)>& prepare, const QByteArray& version = "1.0",
                            const QString& base = kBase) {
        QTemporaryDir release;
        prepare(QDir(release.path()));
        return PublishRelease(release.path(), version, base, update::testing::TestSecretKey());
    };
    const auto file = [](const QDir& dir, const QString& name) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write("x");
    };
    EXPECT_NE(problem([&](const QDir& d) { file(d, QStringLiteral("with space")); }), QString());
    // The two names differ only in their extension.
    EXPECT_NE(problem([&](const QDir& d) { file(d, QStringLiteral("a.txt")); file(d, QStringLiteral("a.dat")); }), QString());
    EXPECT_NE(problem([&](const QDir& d) { QFile::link(QStringLiteral("/etc/hostname"), d.filePath(QStringLiteral("l"))); }),
              QString());
    // A line break in the version could add a line of its own, "Ver=9", to the manifest text.
    EXPECT_NE(problem([&](const QDir& d) { file(d, QStringLiteral("a")); }, "1.0\nVer=9"), QString());
    EXPECT_NE(problem([&](const QDir& d) { file(d, QStringLiteral("a")); }, "1.0", QStringLiteral("https://x/")), QString());
    EXPECT_NE(problem([](const QDir&) {}), QString()) << "an empty folder";
    EXPECT_NE(problem([](const QDir& d) { d.mkpath(QStringLiteral("help/en")); }), QString()) << "only empty folders";
    // Both names are left out of a release, so this folder counts as having no files, like the two
    // above.
    EXPECT_NE(problem([&](const QDir& d) { file(d, QStringLiteral("Update.ini")); file(d, QStringLiteral("Update.ini.sig")); }),
              QString())
        << "only an earlier signing's output";
    // The counterpart to the refusals: the same helpers with one ordinary file succeed, so the
    // errors above do not come from the setup.
    EXPECT_EQ(problem([&](const QDir& d) { file(d, QStringLiteral("a")); }), QString());
}

}  // namespace
}  // namespace twinsift::publish
