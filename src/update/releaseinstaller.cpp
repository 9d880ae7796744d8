#include "releaseinstaller.h"

#include "httpclient.h"
#include "releasenames.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sodium.h>

#include <filesystem>
#include <system_error>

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

// SHA-256 of a file as it lies on disk: what is checked is what is (or will be) installed.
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

// Whether `path` already is the release's file, so that neither a download nor a backup is due.
bool IsInstalledAs(const QString& path, const FileProof& proof)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() != proof.size)
        return false;
    if (proof.executable && !(info.permissions() & QFileDevice::ExeOwner))
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && DigestOf(file) == proof.sha256;
}

// A free hidden name beside `target` for the installed file while the new one moves in.
QString AsideName(const QString& target)
{
    const QFileInfo info(target);
    const QString base = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".previous");
    QString name = base;
    for (int n = 2; Exists(name); ++n)
        name = base + u'-' + QString::number(n);
    return name;
}

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString DownloadProblem(const HttpClient::Result& result, const QString& writeError)
{
    switch (result.outcome) {
    case HttpClient::Outcome::ConnectFailed:
        return QStringLiteral("the update server could not be reached");
    case HttpClient::Outcome::TimedOut:
        return QStringLiteral("the server stopped sending it");
    case HttpClient::Outcome::TooSlow:
        return QStringLiteral("the download took longer than its size allows");
    case HttpClient::Outcome::BadStatus:
        return QStringLiteral("the server answered with HTTP status %1").arg(result.status);
    case HttpClient::Outcome::Broken:
        return QStringLiteral("the connection broke off before the whole file arrived");
    case HttpClient::Outcome::TooLarge:
        return QStringLiteral("the server sent more than the publisher's file holds");
    case HttpClient::Outcome::WriteFailed:
        return QStringLiteral("it could not be written to disk (%1)").arg(writeError);
    case HttpClient::Outcome::Ok:
    case HttpClient::Outcome::Cancelled:
        break;
    }
    return QStringLiteral("the download failed");
}

}  // namespace

struct ReleaseInstaller::Staged {
    QString name;
    QString target;
    std::unique_ptr<QTemporaryFile> download;
    QString aside;  // where the installed file stepped aside to; empty when there was none
    bool swapped = false;
};

bool ReleaseInstaller::ReplacingRename(const QString& from, const QString& to)
{
    std::error_code error;
    std::filesystem::rename(from.toStdString(), to.toStdString(), error);
    return !error;
}

ReleaseInstaller::ReleaseInstaller(QString programFolder, HttpClient& http, Timeouts timeouts,
                                   DiscardOldBackup discardOldBackup, Rename rename)
    : m_folder(std::move(programFolder)),
      m_http(http),
      m_timeouts(timeouts),
      m_discardOldBackup(std::move(discardOldBackup)),
      m_rename(rename ? std::move(rename) : Rename(&ReplacingRename))
{
}

ReleaseInstaller::~ReleaseInstaller()
{
    if (m_installed)
        return;
    m_staged.clear();  // the downloads remove themselves
    for (auto folder = m_createdFolders.crbegin(); folder != m_createdFolders.crend(); ++folder)
        QDir().rmdir(*folder);  // only while empty: never anything but what this run made
}

ReleaseInstaller::Outcome ReleaseInstaller::Fail(const QString& name, const QString& problem)
{
    m_failedFile = name;
    m_problem = problem;
    return Outcome::Failed;
}

bool ReleaseInstaller::MakeFolders(const QString& name)
{
    QString folder = m_folder;
    const QStringList parts = QFileInfo(name).path().split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (part == u".")
            continue;
        folder += u'/' + part;
        if (QFileInfo(folder).isDir())
            continue;
        if (!QDir().mkdir(folder))
            return false;
        m_createdFolders.append(folder);
    }
    return true;
}

ReleaseInstaller::Outcome ReleaseInstaller::Stage(const ManifestEntry& entry)
{
    Q_ASSERT_X(entry.proof && IsSafeRelativeName(entry.name), "ReleaseInstaller::Stage", "the release was checked before");
    const FileProof& proof = *entry.proof;
    const QString target = QDir(m_folder).filePath(entry.name);
    const QString targetFolder = QFileInfo(target).absolutePath();

    // A name is checked as text before the run; here the folders it passes through are checked
    // too, so that a link inside the program folder cannot carry a file out of it.
    if (!IsInside(m_folder, NearestExisting(targetFolder)))
        return Fail(entry.name, QStringLiteral("its folder leads outside the program folder"));
    if (IsInstalledAs(target, proof)) {
        m_upToDate.append(entry.name);
        return Outcome::Done;
    }
    if (!MakeFolders(entry.name))
        return Fail(entry.name, QStringLiteral("the folder \"%1\" could not be created").arg(Native(targetFolder)));
    if (!IsInside(m_folder, targetFolder))
        return Fail(entry.name, QStringLiteral("its folder leads outside the program folder"));

    auto staged = std::make_unique<Staged>();
    staged->name = entry.name;
    staged->target = target;
    staged->download = std::make_unique<QTemporaryFile>(targetFolder + QStringLiteral("/.") + QFileInfo(target).fileName()
                                                        + QStringLiteral(".XXXXXX.part"));
    QTemporaryFile& download = *staged->download;
    if (!download.open())
        return Fail(entry.name, QStringLiteral("it could not be written to disk (%1)").arg(download.errorString()));

    const QDeadlineTimer deadline(m_timeouts.AllowedFor(proof.size));
    const HttpClient::Result fetched = m_http.Get(QUrl(entry.url), download, proof.size, QEventLoop::AllEvents, deadline);
    if (fetched.outcome == HttpClient::Outcome::Cancelled)
        return Outcome::Cancelled;
    if (!fetched.Ok())
        return Fail(entry.name, DownloadProblem(fetched, download.errorString()));
    if (!download.flush())
        return Fail(entry.name, QStringLiteral("it could not be written to disk (%1)").arg(download.errorString()));
    if (download.size() != proof.size || DigestOf(download) != proof.sha256)
        return Fail(entry.name, QStringLiteral("what arrived is not the publisher's file (its checksum differs)"));
    const QFileDevice::Permissions readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                              | QFileDevice::ReadOther;
    const QFileDevice::Permissions runnable = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    download.setPermissions(proof.executable ? readable | runnable : readable);
    download.close();
    m_staged.push_back(std::move(staged));
    return Outcome::Done;
}

void ReleaseInstaller::SwapBack(Staged& file)
{
    // The new file is this run's own download; the previous one takes its name again.
    const bool back = file.aside.isEmpty() ? QFile::remove(file.target) : m_rename(file.aside, file.target);
    if (back) {
        file.swapped = false;
        return;
    }
    m_restored = false;
    if (!file.aside.isEmpty())
        m_problem += QStringLiteral("; the previous \"%1\" is kept as \"%2\"").arg(file.name, Native(file.aside));
}

ReleaseInstaller::Outcome ReleaseInstaller::Install()
{
    bool failed = false;
    for (const std::unique_ptr<Staged>& file : m_staged) {
        if (Exists(file->target)) {
            file->aside = AsideName(file->target);
            if (!m_rename(file->target, file->aside)) {
                file->aside.clear();
                failed = true;
                Fail(file->name, QStringLiteral("the installed file could not be moved aside"));
                break;
            }
        }
        if (!m_rename(file->download->fileName(), file->target)) {
            failed = true;
            Fail(file->name, QStringLiteral("the new file could not be moved into place"));
            if (!file->aside.isEmpty() && !m_rename(file->aside, file->target)) {
                m_restored = false;
                m_problem += QStringLiteral("; the previous \"%1\" is kept as \"%2\"").arg(file->name, Native(file->aside));
            }
            break;
        }
        // The download now is the installed file: it must outlive the temporary-file object.
        file->download->setAutoRemove(false);
        file->swapped = true;
    }
    if (failed) {
        for (auto file = m_staged.rbegin(); file != m_staged.rend(); ++file) {
            if ((*file)->swapped)
                SwapBack(**file);
        }
        return Outcome::Failed;
    }

    m_installed = true;
    for (const std::unique_ptr<Staged>& file : m_staged) {
        if (file->aside.isEmpty())
            continue;
        const QString backup = QDir(m_folder).filePath(BackupName(file->name));
        // An older backup the trash cannot take is simply replaced by the rename: the update
        // must not fail for it. Should even the rename fail, the previous file stays hidden
        // beside the new one rather than lost.
        if (Exists(backup) && m_discardOldBackup)
            m_discardOldBackup(backup);
        m_rename(file->aside, backup);
    }
    return Outcome::Done;
}

}  // namespace twinsift::update
