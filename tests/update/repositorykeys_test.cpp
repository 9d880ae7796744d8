// No file of the repository may hold a private signing key: whoever holds the key that a build
// trusts can make that build install any program. The test publishers' keys are made at run time.

#include "signature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace twinsift::update {
namespace {

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whether 64 bytes are an Ed25519 secret key as libsodium keeps it (seed, then its public key):
// it signs, and the signature holds under the public half it carries.
bool IsSecretKey(const QByteArray& bytes)
{
    const QByteArray probe = "twinsift key probe";
    return bytes.size() == 64 && VerifyDetached(probe, SignDetached(probe, bytes), bytes.right(32));
}

// A private key in any form the tools write or a person would paste: hex (as
// "twinsift-publish keygen" writes it, alone or inside other text), the raw bytes, or a PEM block.
bool HoldsPrivateKey(const QByteArray& content)
{
    if (content.contains(QByteArray("PRIVATE") + " KEY-----"))
        return true;
    if (IsSecretKey(content) || IsSecretKey(content.trimmed()))
        return true;
    qsizetype run = 0;
    for (qsizetype i = 0; i <= content.size(); ++i) {
        if (i < content.size() && IsHexDigit(content[i])) {
            ++run;
            continue;
        }
        // Every even-aligned stretch of 128 digits in the run, so that a key glued to other hex
        // is found too.
        for (qsizetype start = i - run; start + 128 <= i; start += 2) {
            if (IsSecretKey(QByteArray::fromHex(content.mid(start, 128))))
                return true;
        }
        run = 0;
    }
    return false;
}

TEST(RepositoryKeys, TheSearchFindsAKeyInEveryForm)
{
    const KeyPair keys = GenerateKeyPair();
    const QByteArray hex = keys.secretKey.toHex();
    EXPECT_TRUE(HoldsPrivateKey(hex + '\n'));
    EXPECT_TRUE(HoldsPrivateKey("const char* key = \"" + hex.toUpper() + "\";"));
    EXPECT_TRUE(HoldsPrivateKey("ab" + hex + "cd"));
    EXPECT_TRUE(HoldsPrivateKey(keys.secretKey));
    EXPECT_TRUE(HoldsPrivateKey("-----BEGIN OPENSSH " + QByteArray("PRIVATE") + " KEY-----\nb3Blbn==\n"));

    EXPECT_FALSE(HoldsPrivateKey(keys.publicKey.toHex() + '\n')) << "a public key is fine anywhere";
    EXPECT_FALSE(HoldsPrivateKey(keys.publicKey.toHex() + GenerateKeyPair().publicKey.toHex()))
        << "two public keys side by side";
    EXPECT_FALSE(HoldsPrivateKey(SignDetached("a manifest", keys.secretKey))) << "a signature";
}

TEST(RepositoryKeys, NoFileOfTheRepositoryHoldsAPrivateKey)
{
    const QString root = QStringLiteral(TWINSIFT_SOURCE_DIR);
    ASSERT_TRUE(QFileInfo(root).isDir()) << root.toStdString();
    QStringList offenders;
    int searched = 0;
    QStringList folders{root};
    while (!folders.isEmpty()) {
        const QDir folder(folders.takeLast());
        const QFileInfoList entries =
            folder.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries) {
            if (entry.isSymLink())
                continue;
            if (entry.isDir()) {
                // Git's own store and build folders are not the repository's files.
                if (entry.fileName() != u".git" && !QFileInfo::exists(entry.filePath() + QStringLiteral("/CMakeCache.txt")))
                    folders.append(entry.filePath());
                continue;
            }
            QFile file(entry.filePath());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            ++searched;
            if (HoldsPrivateKey(file.read(16 * 1024 * 1024)))
                offenders.append(QDir(root).relativeFilePath(entry.filePath()));
        }
    }
    EXPECT_GT(searched, 50) << "the search must have seen the repository";
    EXPECT_TRUE(offenders.isEmpty()) << "private keys in: " << offenders.join(QStringLiteral(", ")).toStdString();
}

// What the build's guard says of `key`: "former=TRUE" when it would clear it. Asked of the
// guard's own CMake function, with the CMake that runs the build.
QByteArray AskTheGuard(const QByteArray& key)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("guard.cmake"));
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return "cannot write " + path.toUtf8();
    script.write("cmake_minimum_required(VERSION 3.25)\n"
                 "include(\"" TWINSIFT_SOURCE_DIR "/cmake/UpdateKeys.cmake\")\n"
                 "twinsift_is_former_update_key(\"" + key + "\" former)\n"
                 "message(\"former=${former}\")\n");
    script.close();
    QProcess cmake;
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.start(QStringLiteral(TWINSIFT_CMAKE_COMMAND), {QStringLiteral("-P"), path});
    cmake.waitForFinished(30'000);
    return cmake.readAll().trimmed();
}

// The former test publisher's private key is in the repository's history, so a build folder that
// still names its public half must lose it, however the hex was written.
TEST(RepositoryKeys, TheBuildClearsTheFormerTestKeyHoweverItIsWritten)
{
    const QByteArray former = "9d69f20edd3abc68923d6502b92e8b77eba0d48b25fd7f12f6446d0c614060c3";
    QByteArray oneDigitOff = former;
    oneDigitOff[0] = '8';
    const struct {
        const char* what;
        QByteArray key;
        bool cleared;
    } cases[] = {
        {"as it was", former, true},
        {"in capitals", former.toUpper(), true},
        {"in mixed case", former.left(32).toUpper() + former.mid(32), true},
        {"with blanks around it", "  " + former.toUpper() + "\n\t", true},
        {"another key", GenerateKeyPair().publicKey.toHex(), false},
        {"one digit off", oneDigitOff, false},
        {"no key", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AskTheGuard(c.key), c.cleared ? "former=TRUE" : "former=FALSE") << c.what;
}

}  // namespace
}  // namespace twinsift::update
