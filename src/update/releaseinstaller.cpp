#include "releaseinstaller.h"

#include "httpclient.h"
#include "releasenames.h"

#include "durablefiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace twinsift::update {
namespace {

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

// A free hidden name beside `target` for the installed file while the new one moves in.
QString AsideName(const QString& target)
{
    const QFileInfo info(target);
    const QString base = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".previous");
    QString name = base;
    for (int n = 2; PathExists(name); ++n)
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
    FileProof proof;
};

bool ReleaseInstaller::ReplacingRename(const QString& from, const QString& to)
{
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), error);
    return !error;
}

ReleaseInstaller::ReleaseInstaller(QString programFolder, HttpClient& http, Timeouts timeouts,
                                   DiscardOldBackup discardOldBackup, RecordVersion recordVersion, SwapSteps steps)
    : m_folder(std::move(programFolder)),
      m_http(http),
      m_timeouts(timeouts),
      m_discardOldBackup(std::move(discardOldBackup)),
      m_recordVersion(std::move(recordVersion)),
      m_steps(std::move(steps))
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
    if (IsFileAsProven(target, proof)) {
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
    staged->proof = proof;
    staged->download = std::make_unique<QTemporaryFile>(DownloadTemplate(target));
    QTemporaryFile& download = *staged->download;
    if (!download.open())
        return Fail(entry.name, WriteProblem(targetFolder, download.errorString()));

    const QDeadlineTimer deadline(m_timeouts.AllowedFor(proof.size));
    const HttpClient::Result fetched = m_http.Get(QUrl(entry.url), download, proof.size, QEventLoop::AllEvents, deadline);
    if (fetched.outcome == HttpClient::Outcome::Cancelled)
        return Outcome::Cancelled;
    if (!fetched.Ok())
        return Fail(entry.name, fetched.outcome == HttpClient::Outcome::WriteFailed
                                    ? WriteProblem(targetFolder, download.errorString())
                                    : DownloadProblem(fetched, download.errorString()));
    if (!download.flush())
        return Fail(entry.name, WriteProblem(targetFolder, download.errorString()));
    const QFileDevice::Permissions readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                              | QFileDevice::ReadOther;
    const QFileDevice::Permissions runnable = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    download.setPermissions(proof.executable ? readable | runnable : readable);
    download.close();
    // What is checked is what lies on the disk, as it will be installed.
    if (!IsFileAsProven(download.fileName(), proof))
        return Fail(entry.name, QStringLiteral("what arrived is not the publisher's file (its checksum differs)"));
    // On the disk before anything may count on it: after a power cut, a file that was linked into
    // place before its data was written would be empty.
    if (!SyncFile(QFile::encodeName(download.fileName()).toStdString()))
        return Fail(entry.name, WriteProblem(targetFolder, QStringLiteral("it could not be flushed to the disk")));
    m_staged.push_back(std::move(staged));
    return Outcome::Done;
}

// What a write that failed in `folder` means: a full disk is said so, whatever the system's text.
QString ReleaseInstaller::WriteProblem(const QString& folder, const QString& error) const
{
    const QStorageInfo storage(folder);
    if (storage.isValid() && storage.bytesAvailable() < 64 * 1024)
        return QStringLiteral("the disk is full");
    return QStringLiteral("it could not be written to disk (%1)").arg(error);
}



ReleaseInstaller::Outcome ReleaseInstaller::Install(const QByteArray& version)
{
    // "Update" goes in last and comes back first: the program that can finish or undo a swap cut
    // short is there until the very end.
    std::stable_partition(m_staged.begin(), m_staged.end(),
                          [](const std::unique_ptr<Staged>& f) { return f->name != QStringLiteral("Update"); });
    const QDir folder(m_folder);
    InstallJournal journal;
    journal.version = version;
    for (const QString& made : m_createdFolders)
        journal.madeFolders.push_back(folder.relativeFilePath(made));
    for (const std::unique_ptr<Staged>& file : m_staged) {
        JournalFile entry{file->name, folder.relativeFilePath(file->download->fileName()), {}, {}, file->proof};
        if (PathExists(file->target)) {
            entry.aside = folder.relativeFilePath(AsideName(file->target));
            entry.backup = BackupName(file->name);
        }
        journal.files.push_back(std::move(entry));
    }
    if (!WriteJournal(m_folder, journal)) {
        const QString problem = WriteProblem(m_folder, QStringLiteral("the record of the swap could not be written"));
        return Fail(m_staged.empty() ? QString() : m_staged.front()->name, problem);
    }
    // The journal owns the downloads from here: they are moved in, or removed by an undo.
    for (const std::unique_ptr<Staged>& file : m_staged)
        file->download->setAutoRemove(false);

    const SwapEnd end = FinishSwap(m_folder, journal, m_steps, SwapHost{m_recordVersion, m_discardOldBackup});
    if (end.state == SwapEnd::State::Failed) {
        Fail(end.file, end.problem);
        const SwapEnd undone = UndoSwap(m_folder, journal, m_steps);
        m_restored = undone.state == SwapEnd::State::Undone;
        if (!m_restored)
            m_problem += QStringLiteral("; then, putting the previous version back, \"%1\": %2").arg(undone.file, undone.problem);
        m_createdFolders.clear();  // the undo removed those it could
        return Outcome::Failed;
    }
    m_installed = true;
    m_versionRecorded = end.versionRecorded;
    return Outcome::Done;
}

}  // namespace twinsift::update
