/*
 * Provides the update tests with a signing key pair, file proofs, a release served over HTTP and a
 * temporary program folder. Publish ties the first three together: it hashes the files, lists them
 * in a manifest for the server's URL, signs that text and sets a route for each part. A client
 * under test has to trust TestPublicKey, since the signature is made with the matching secret.
 */
#include "releasefixture.h"

#include "signature.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace twinsift::update::testing {
namespace {

// Made afresh by every test program: no key that signs releases is ever stored anywhere.
const KeyPair& TestKeys()
{
    // Initialised once, at the first call, so the secret and public halves fetched by separate
    // calls belong to the same pair.
    static const KeyPair keys = GenerateKeyPair();
    return keys;
}

}  // namespace

QByteArray TestSecretKey()
{
    return TestKeys().secretKey;
}

QByteArray TestPublicKey()
{
    return TestKeys().publicKey;
}

QByteArray Sha256(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

FileProof ProofOf(const QByteArray& content, bool executable)
{
    return FileProof{content.size(), Sha256(content), executable};
}

QString BaseUrl(const TestServer& server)
{
    return QString::fromLatin1(server.Origin()) + QStringLiteral("/update/");
}

// A second call replaces the manifest, the signature and files of the same name, but routes of
// files that only the earlier release had stay in place.
QByteArray Publish(TestServer& server, const QByteArray& version, const std::vector<TestFile>& files)
{
    std::vector<ReleaseFile> listed;
    for (const TestFile& file : files) {
        // The executable flag keeps its default, false, for files published here.
        listed.push_back({file.name, ProofOf(file.content)});
        server.SetRoute("/update/" + file.name.toUtf8(), Route{.body = file.content});
    }
    const QByteArray manifest = WriteManifest(version, BaseUrl(server), listed);
    server.SetRoute("/update/Update.ini", Route{.body = manifest});
    server.SetRoute("/update/Update.ini.sig", Route{.body = SignDetached(manifest, TestSecretKey())});
    return manifest;
}

ProgramFolder::ProgramFolder() = default;

QString ProgramFolder::FilePath(const QString& name) const
{
    return QDir(m_dir.path()).filePath(name);
}

void ProgramFolder::Put(const QString& name, const QByteArray& content) const
{
    const QString path = FilePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
}

// An empty file gives the same result as a missing one; Exists tells them apart.
QByteArray ProgramFolder::Read(const QString& name) const
{
    QFile file(FilePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool ProgramFolder::Exists(const QString& name) const
{
    return QFileInfo::exists(FilePath(name));
}

QStringList ProgramFolder::Files() const
{
    QStringList names;
    // Folders are not listed, so an empty folder left behind does not show in the result.
    QDirIterator it(m_dir.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    const QDir root(m_dir.path());
    while (it.hasNext())
        names.append(root.relativeFilePath(it.next()));
    // The updater's lock file stays once made, empty: it says nothing about the folder's state.
    names.removeAll(QStringLiteral(".Update.lock"));
    names.sort();
    return names;
}

}  // namespace twinsift::update::testing
