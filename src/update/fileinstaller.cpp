#include "fileinstaller.h"

#include "httpclient.h"
#include "releasenames.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sodium.h>

namespace twinsift::update {
namespace {

bool Exists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool IsInside(const QString& folder, const QString& path)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString inner = QFileInfo(path).canonicalFilePath();
    return !root.isEmpty() && !inner.isEmpty() && (inner == root || inner.startsWith(root + u'/'));
}

// The folder itself, or the closest of its parents that exists: what a new subfolder would be made in.
QString NearestExisting(QString path)
{
    while (!QFileInfo::exists(path) && QFileInfo(path).absolutePath() != path)
        path = QFileInfo(path).absolutePath();
    return path;
}

// SHA-256 of the downloaded file, read back from disk: what is checked is what will be installed.
QByteArray DigestOf(QFile& file)
{
    if (sodium_init() < 0 || !file.seek(0))
        return {};
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    while (!file.atEnd()) {
        const QByteArray block = file.read(256 * 1024);
        if (block.isEmpty())
            return {};
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(block.constData()),
                                  static_cast<unsigned long long>(block.size()));
    }
    QByteArray digest(crypto_hash_sha256_BYTES, '\0');
    crypto_hash_sha256_final(&state, reinterpret_cast<unsigned char*>(digest.data()));
    return digest;
}

}  // namespace

FileInstaller::FileInstaller(QString programFolder, HttpClient& http, DiscardOldBackup discardOldBackup)
    : m_folder(std::move(programFolder)), m_http(http), m_discardOldBackup(std::move(discardOldBackup))
{
}

FileInstaller::Result FileInstaller::Install(const ManifestEntry& entry)
{
    m_message.clear();
    Q_ASSERT_X(entry.proof && IsSafeRelativeName(entry.name), "FileInstaller::Install", "the release was checked before");
    const QDir folder(m_folder);
    const QString target = folder.filePath(entry.name);
    const QString backup = folder.filePath(BackupName(entry.name));
    const QString targetFolder = QFileInfo(target).absolutePath();

    // A name is checked as text before the run; here the folders it passes through are checked
    // too, so that a link inside the program folder cannot carry a file out of it.
    if (!IsInside(m_folder, NearestExisting(targetFolder)))
        return Result::Unsafe;
    if (!folder.mkpath(QFileInfo(entry.name).path())) {
        m_message = QStringLiteral("Cannot create folder \"%1\".").arg(QDir::toNativeSeparators(targetFolder));
        return Result::FileError;
    }
    if (!IsInside(m_folder, targetFolder))
        return Result::Unsafe;

    QTemporaryFile download(targetFolder + QStringLiteral("/.") + QFileInfo(target).fileName() + QStringLiteral(".XXXXXX.part"));
    if (!download.open()) {
        m_message = QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(target), download.errorString());
        return Result::FileError;
    }

    const FileProof& proof = *entry.proof;
    const HttpClient::Result fetched = m_http.Get(QUrl(entry.url), download, proof.size);
    if (fetched.outcome == HttpClient::Outcome::Cancelled)
        return Result::Cancelled;
    if (!fetched.Ok())
        return Result::DownloadFailed;
    if (!download.flush() || download.size() != proof.size || DigestOf(download) != proof.sha256)
        return Result::VerifyFailed;
    const QFileDevice::Permissions readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                              | QFileDevice::ReadOther;
    const QFileDevice::Permissions runnable = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    download.setPermissions(proof.executable ? readable | runnable : readable);

    const bool replacing = Exists(target);
    if (replacing) {
        if (Exists(backup) && !m_discardOldBackup(backup))
            return Result::BackupFailed;
        if (!QFile::rename(target, backup))
            return Result::BackupFailed;
    }
    if (!download.rename(target)) {
        m_message = QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(target), download.errorString());
        if (replacing)
            QFile::rename(backup, target);
        return Result::FileError;
    }
    // The download now is the installed file: it must outlive the temporary-file object.
    download.setAutoRemove(false);
    return Result::Installed;
}

}  // namespace twinsift::update
