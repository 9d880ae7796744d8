/*
 * Checks the rules for release names, the manifest format and the detached signature without a
 * window or a server. A manifest goes from WriteManifest or hand-written text through
 * ParseManifest, which reads leniently and keeps doubtful entries, to ReleaseProblem, which
 * returns a reason for refusal or an empty string. The signature tests work on raw bytes and do
 * not depend on what the manifest says.
 */
#include "manifest.h"
#include "releasefixture.h"
#include "releasenames.h"
#include "signature.h"

#include <gtest/gtest.h>

namespace twinsift::update {
namespace {

// The base ends with a slash, so what follows it in an entry's URL is the file's relative name.
const QString kBase = QStringLiteral("http://updates.example/products/system-utility/tarkeld-twinsift/update/");

TEST(ReleaseNames, OnlyPlainRelativeNamesAreSafe)
{
    for (const char* name : {"Twinsift", "help/index.html", "a.b.c", "Tarkeld Twinsift.html"})
        EXPECT_TRUE(IsSafeRelativeName(QString::fromUtf8(name))) << name;
    // Refused are absolute paths, dot components anywhere, empty components as in "a//b" or "a/",
    // and any name with a colon, a backslash or a line break, even where the system running the
    // test would accept it as a file name.
    for (const char* name : {"", "/etc/passwd", "../outside", "a/../../b", "a/..", "..", "./a", "a//b", "a/",
                             "C:evil", "http://elsewhere/x", "a\\..\\b", "\\root", "line\nbreak"})
        EXPECT_FALSE(IsSafeRelativeName(QString::fromUtf8(name))) << name;
}

TEST(ReleaseNames, BackupReplacesTheExtensionOfTheLastComponent)
{
    // This name and the next give the same backup, which is why a release may not hold both.
    EXPECT_EQ(BackupName(QStringLiteral("Twinsift.exe")), QStringLiteral("Twinsift.BAK"));
    EXPECT_EQ(BackupName(QStringLiteral("Twinsift")), QStringLiteral("Twinsift.BAK"));
    EXPECT_EQ(BackupName(QStringLiteral("a.tar.gz")), QStringLiteral("a.tar.BAK"));
    // A dot in a folder name is not the file's extension.
    EXPECT_EQ(BackupName(QStringLiteral("help.d/index")), QStringLiteral("help.d/index.BAK"));
}

TEST(Manifest, ReadsEntriesInOrderWithTheirProofs)
{
    // The text mixes what a hand-edited file may contain: a byte order mark, a comment, spaces
    // around the key and value, and section names and keys in differing case. The keys Z, a, b are
    // not in alphabetical order of letters' codes by accident of sorting: the result has to follow
    // the order of the [Http] lines.
    const QByteArray text = "\xEF\xBB\xBF; published by hand\r\n"
                            "[version]\r\n ver = 2026.2 \r\n"
                            "[Http]\r\n"
                            "Z=" + kBase.toUtf8() + "Twinsift\r\n"
                            "a=" + kBase.toUtf8() + "help/index.html\r\n"
                            "b=http://elsewhere.example/evil\r\n"
                            "not an entry\r\n"
                            "[FILES]\r\n"
                            "z=12 " + QByteArray(64, 'a') + " 755\r\n"
                            "A=3 " + QByteArray(64, 'b') + " 644\r\n"
                            "B=3 nothex 644\r\n"
                            "[HTTP]\r\nlater=ignored, the first section of a name counts\r\n";
    const Manifest manifest = ParseManifest(text, kBase);
    EXPECT_EQ(manifest.version, "2026.2");
    // The line without an equals sign and the second [HTTP] section add nothing, so three entries
    // remain.
    ASSERT_EQ(manifest.files.size(), 3u);
    EXPECT_EQ(manifest.files[0].name, QStringLiteral("Twinsift"));
    EXPECT_EQ(manifest.files[0].Line(), QStringLiteral("Z=") + kBase + QStringLiteral("Twinsift"));
    ASSERT_TRUE(manifest.files[0].proof);
    EXPECT_EQ(manifest.files[0].proof->size, 12);
    EXPECT_TRUE(manifest.files[0].proof->executable);
    EXPECT_EQ(manifest.files[1].name, QStringLiteral("help/index.html"));
    ASSERT_TRUE(manifest.files[1].proof);
    EXPECT_FALSE(manifest.files[1].proof->executable);
    // An address outside the base is kept whole as the name. It is not dropped, so the later name
    // check can refuse the entire release because of it.
    EXPECT_EQ(manifest.files[2].name, QStringLiteral("http://elsewhere.example/evil"));
    EXPECT_FALSE(manifest.files[2].proof) << "a malformed digest is no proof";

    EXPECT_TRUE(ParseManifest("", kBase).files.empty());
    EXPECT_EQ(ParseManifest("[HTTP]\nF=x\n", kBase).version, "");
}

TEST(Manifest, WrittenReleaseReadsBackAndPassesTheChecks)
{
    // One file is executable and the other is not, so a flag lost or fixed on the way through the
    // text would be noticed.
    const std::vector<ReleaseFile> files{{QStringLiteral("Twinsift"), testing::ProofOf("one", true)},
                                         {QStringLiteral("help/index.html"), testing::ProofOf("two")}};
    const Manifest manifest = ParseManifest(WriteManifest("2026.3", kBase, files), kBase);
    EXPECT_EQ(manifest.version, "2026.3");
    ASSERT_EQ(manifest.files.size(), 2u);
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(manifest.files[i].name, files[i].name);
        ASSERT_TRUE(manifest.files[i].proof);
        EXPECT_EQ(manifest.files[i].proof->sha256, files[i].proof.sha256);
        EXPECT_EQ(manifest.files[i].proof->size, files[i].proof.size);
        EXPECT_EQ(manifest.files[i].proof->executable, files[i].proof.executable);
    }
    EXPECT_EQ(ReleaseProblem(manifest), QString());
}

TEST(Manifest, ReleasesThatCannotBeInstalledSafelyAreRefused)
{
    // Writes and parses the list before checking it, so a name is judged in the form the updater
    // would read it.
    const auto problemOf = [](const std::vector<QString>& names) {
        std::vector<ReleaseFile> files;
        for (const QString& name : names)
            files.push_back({name, testing::ProofOf("x")});
        return ReleaseProblem(ParseManifest(WriteManifest("1", kBase, files), kBase));
    };
    EXPECT_FALSE(problemOf({QStringLiteral("../Twinsift")}).isEmpty());
    EXPECT_FALSE(problemOf({QStringLiteral("/usr/bin/Twinsift")}).isEmpty());
    EXPECT_FALSE(problemOf({QStringLiteral("a.txt"), QStringLiteral("a.dat")}).isEmpty()) << "one backup name for two";
    // The backup of a.txt would be a.BAK, the very name of the other file in the release.
    EXPECT_FALSE(problemOf({QStringLiteral("a.txt"), QStringLiteral("a.BAK")}).isEmpty()) << "a file named like a backup";
    EXPECT_FALSE(problemOf({QStringLiteral("a"), QStringLiteral("a")}).isEmpty());
    // Signed by the publisher or not, a release without files would only record its version.
    EXPECT_FALSE(problemOf({}).isEmpty()) << "no files";
    // The updater's own names (journal, lock, downloads) and a Git folder are never a release's.
    for (const char* hidden : {".Update.journal", ".git/config", "help/.cache"})
        EXPECT_FALSE(problemOf({QStringLiteral("Twinsift"), QString::fromLatin1(hidden)}).isEmpty()) << hidden;
    // A plain list passes, which shows that the refusals come from the names and not from how
    // problemOf builds its manifest.
    EXPECT_TRUE(problemOf({QStringLiteral("Twinsift"), QStringLiteral("help/index.html")}).isEmpty());
    EXPECT_FALSE(ReleaseProblem(ParseManifest("[Version]\r\nVer=2.0\r\n", kBase)).isEmpty()) << "no [HTTP] section";

    // The entry is well placed below the base but has no [Files] line, so nothing says what its
    // content should be.
    Manifest noProof = ParseManifest("[HTTP]\nF=" + kBase.toUtf8() + "Twinsift\n", kBase);
    EXPECT_FALSE(ReleaseProblem(noProof).isEmpty());
}

TEST(Signature, OnlyTheExactSignedBytesVerify)
{
    const QByteArray manifest = "[Version]\r\nVer=2026.2\r\n";
    const QByteArray signature = SignDetached(manifest, testing::TestSecretKey());
    ASSERT_FALSE(signature.isEmpty());
    EXPECT_TRUE(VerifyDetached(manifest, signature, testing::TestPublicKey()));

    EXPECT_FALSE(VerifyDetached(manifest + " ", signature, testing::TestPublicKey()));
    EXPECT_FALSE(VerifyDetached(manifest, signature, GenerateKeyPair().publicKey)) << "someone else's key";
    QByteArray flipped = signature;
    // The first character becomes 1 if it was 0 and 0 otherwise, so the changed signature differs
    // from the real one whatever it starts with.
    flipped[0] = flipped[0] == '0' ? '1' : '0';
    EXPECT_FALSE(VerifyDetached(manifest, flipped, testing::TestPublicKey()));
    EXPECT_FALSE(VerifyDetached(manifest, "", testing::TestPublicKey()));
    // Keeps the first 64 characters and fills up with letters that are not hex digits, so a good
    // beginning must not be enough.
    EXPECT_FALSE(VerifyDetached(manifest, signature.left(64) + QByteArray(64, 'z'), testing::TestPublicKey()));
    EXPECT_FALSE(VerifyDetached(manifest, signature, QByteArray()));
}

}  // namespace
}  // namespace twinsift::update
