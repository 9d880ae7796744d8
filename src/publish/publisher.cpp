#include "publisher.h"

#include "releasenames.h"
#include "signature.h"
#include "updateconfig.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace twinsift::publish {
namespace {

// Why a key may not be written at `path`, or empty when it may: no part of a Git working tree,
// however the path reaches it. The folders that do not exist yet are passed over up to the
// nearest one that does, and that one is resolved through every link, since a link can lead into
// a work tree from anywhere. A ".git" file counts as much as the folder: worktrees and submodules
// have one.
QString GitWorkTreeProblem(const QString& path)
{
    QString existing = QDir::cleanPath(QFileInfo(path).absolutePath());
    while (!QFileInfo::exists(existing)) {
        // Making the folders would follow a link that leads nowhere yet, to a place that cannot
        // be looked at before it is made.
        if (QFileInfo(existing).isSymLink())
            return QStringLiteral("%1 is a link to a place that does not exist; make the key's folder first").arg(existing);
        existing = QFileInfo(existing).path();
    }
    QString folder = QFileInfo(existing).canonicalFilePath();
    if (folder.isEmpty())
        return QStringLiteral("cannot resolve %1").arg(existing);
    while (true) {
        const QFileInfo git(QDir(folder).filePath(QStringLiteral(".git")));
        if (git.exists() || git.isSymLink())
            return QStringLiteral("%1 lies inside the Git working tree %2; keep the private key elsewhere").arg(path, folder);
        if (QDir(folder).isRoot())
            return {};
        folder = QFileInfo(folder).path();
    }
}

QString WriteNewFile(const QString& path, const QByteArray& data, QFileDevice::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return QStringLiteral("cannot create %1: %2").arg(path, file.errorString());
    // Narrowed before a byte of the key is written.
    if (!file.setPermissions(permissions))
        return QStringLiteral("cannot restrict %1").arg(path);
    if (file.write(data) != data.size() || !file.flush())
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return {};
}

QString SaveFile(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return {};
}

}  // namespace

QString MakeKeyPair(const QString& secretKeyPath)
{
    const QString publicPath = secretKeyPath + QStringLiteral(".pub");
    if (QString problem = GitWorkTreeProblem(secretKeyPath); !problem.isEmpty())
        return problem;
    if (QFileInfo::exists(secretKeyPath) || QFileInfo::exists(publicPath))
        return QStringLiteral("%1 or its .pub already exists; not overwriting a key").arg(secretKeyPath);
    // A folder of its own for the keys is the usual place; made for its owner alone.
    const QString folder = QFileInfo(secretKeyPath).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder))
            return QStringLiteral("cannot create the folder %1").arg(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Looked at once more now that the folder is there: the links on the way may have
        // changed while it was being made.
        if (QString problem = GitWorkTreeProblem(secretKeyPath); !problem.isEmpty())
            return problem;
    }
    const update::KeyPair keys = update::GenerateKeyPair();
    if (keys.secretKey.isEmpty())
        return QStringLiteral("the cryptography library could not start");
    if (QString error = WriteNewFile(secretKeyPath, keys.secretKey.toHex() + '\n', QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        !error.isEmpty()) {
        QFile::remove(secretKeyPath);
        return error;
    }
    return WriteNewFile(publicPath, keys.publicKey.toHex() + '\n',
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

std::optional<QByteArray> ReadSecretKey(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    const QByteArray hex = file.readAll().trimmed();
    const QByteArray key = QByteArray::fromHex(hex);
    if (hex.size() != 128 || key.size() != 64 || key.toHex() != hex.toLower()) {
        error = QStringLiteral("%1 is not a secret key made by \"twinsift-publish keygen\"").arg(path);
        return std::nullopt;
    }
    return key;
}

QByteArray PublicKeyHex(const QByteArray& secretKey)
{
    // An Ed25519 secret key as libsodium keeps it ends with its public half.
    return secretKey.right(32).toHex();
}

std::optional<std::vector<update::ReleaseFile>> ListRelease(const QString& folder, QString& error)
{
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9._~+/-]+$"));
    // Names are taken relative to the folder itself, however the folder was named: "release",
    // "./release/" and its absolute path must give the same release.
    const QDir root(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    if (!root.exists()) {
        error = QStringLiteral("%1 is not a folder").arg(folder);
        return std::nullopt;
    }
    std::vector<update::ReleaseFile> files;
    QDirIterator it(root.path(), QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString name = root.relativeFilePath(info.absoluteFilePath());
        if (info.isSymLink()) {
            error = QStringLiteral("%1 is a link; publish the file itself").arg(name);
            return std::nullopt;
        }
        // A hidden name is a tool's leftover (".git", an editor's swap file), never meant to be
        // installed in every copy; refused rather than passed over, so the folder is seen to
        // hold exactly the release.
        if (info.fileName().startsWith(u'.')) {
            error = QStringLiteral("%1 is hidden; a release folder holds only the files to install").arg(name);
            return std::nullopt;
        }
        if (info.isDir())
            continue;
        // This tool's own output, from an earlier signing, is not part of the release.
        if (name == QLatin1String(update::kManifestName) || name == QLatin1String(update::kSignatureName))
            continue;
        if (!info.isFile() || !update::IsSafeRelativeName(name) || !plainName.match(name).hasMatch()) {
            error = QStringLiteral("%1: only regular files with letters, digits and . _ ~ + - in their names").arg(name);
            return std::nullopt;
        }
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("cannot read %1: %2").arg(name, file.errorString());
            return std::nullopt;
        }
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!hash.addData(&file)) {
            error = QStringLiteral("cannot read %1").arg(name);
            return std::nullopt;
        }
        const bool executable = info.permissions() & QFileDevice::ExeOwner;
        files.push_back({name, update::FileProof{info.size(), hash.result(), executable}});
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return files;
}

QString PublishRelease(const QString& folder, const QByteArray& version, const QString& baseUrl,
                       const QByteArray& secretKey)
{
    if (version.isEmpty() || version.contains('\n') || version.contains('\r') || version != version.trimmed())
        return QStringLiteral("the version must be one line without surrounding blanks");
    if (update::UpdateHostOf(baseUrl).isEmpty())
        return QStringLiteral("the base URL must be %1, the only place the programs fetch a release from")
            .arg(update::UpdateBaseUrl(QStringLiteral("<update host>")));
    QString error;
    const std::optional<std::vector<update::ReleaseFile>> files = ListRelease(folder, error);
    if (!files)
        return error;
    const QByteArray manifest = update::WriteManifest(version, baseUrl, *files);
    if (const QString problem = update::ReleaseProblem(update::ParseManifest(manifest, baseUrl)); !problem.isEmpty())
        return QStringLiteral("Update would refuse this release: %1").arg(problem);
    const QByteArray signature = update::SignDetached(manifest, secretKey);
    if (signature.isEmpty() || !update::VerifyDetached(manifest, signature, QByteArray::fromHex(PublicKeyHex(secretKey))))
        return QStringLiteral("the key does not sign; is it a secret key made by \"twinsift-publish keygen\"?");
    const QDir root(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    if (QString failed = SaveFile(root.filePath(QLatin1String(update::kManifestName)), manifest); !failed.isEmpty())
        return failed;
    return SaveFile(root.filePath(QLatin1String(update::kSignatureName)), signature);
}

}  // namespace twinsift::publish
