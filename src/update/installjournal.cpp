/*
 * Keeps the record of a file swap on disk as JSON and carries the swap forward or back from it. At
 * a program's start the record is read; when each file it names still matches its proof, at its
 * place or as a download, the swap is finished, otherwise it is undone. Both directions choose
 * their steps by looking at which names exist, so a run cut short can be started again from the
 * same record. For that to work, each rename is followed by a sync of its folder before the next
 * step, and the record itself goes last.
 */
#include "installjournal.h"

#include "durablefiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace twinsift::update {
namespace {

// The path as the bytes the file system uses, for std::filesystem and the sync functions, which
// take no QString.
std::string Local(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// The size travels as a double, the number type of JSON here, which is exact up to 2^53 bytes. The
// digest is written as hex, since JSON has no type for raw bytes.
QJsonObject FileToJson(const JournalFile& f)
{
    return QJsonObject{{QStringLiteral("name"), f.name},
                       {QStringLiteral("download"), f.download},
                       {QStringLiteral("aside"), f.aside},
                       {QStringLiteral("backup"), f.backup},
                       {QStringLiteral("size"), static_cast<double>(f.proof.size)},
                       {QStringLiteral("sha256"), QString::fromLatin1(f.proof.sha256.toHex())},
                       {QStringLiteral("executable"), f.proof.executable}};
}

// Reads back what FileToJson wrote. A missing or mistyped value turns into an empty string, or
// into -1 for the size, so the one check at the end catches absent fields as well as bad ones.
std::optional<JournalFile> FileFromJson(const QJsonObject& o)
{
    JournalFile f;
    f.name = o.value(QStringLiteral("name")).toString();
    f.download = o.value(QStringLiteral("download")).toString();
    f.aside = o.value(QStringLiteral("aside")).toString();
    f.backup = o.value(QStringLiteral("backup")).toString();
    f.proof.size = static_cast<qint64>(o.value(QStringLiteral("size")).toDouble(-1));
    f.proof.sha256 = QByteArray::fromHex(o.value(QStringLiteral("sha256")).toString().toLatin1());
    f.proof.executable = o.value(QStringLiteral("executable")).toBool();
    // A SHA-256 is 32 bytes, 64 hex digits in the record. Aside and backup are both set (a file
    // was installed) or both empty (none was); with just one of them, neither finishing nor
    // undoing would know where the old file belongs.
    if (f.name.isEmpty() || f.download.isEmpty() || f.proof.size < 0 || f.proof.sha256.size() != 32 ||
        f.aside.isEmpty() != f.backup.isEmpty())
        return std::nullopt;
    return f;
}

// Hashes the file in blocks of 256 KiB, so a large file is never held in memory whole. An empty
// result stands for any failure, and it cannot equal a 32-byte proof, so an unreadable file counts
// as not proven.
QByteArray DigestOf(const QString& path)
{
    QFile file(path);
    if (sodium_init() < 0 || !file.open(QIODevice::ReadOnly))
        return {};
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    while (!file.atEnd()) {
        const QByteArray block = file.read(256 * 1024);
        // Nothing read although the end was not reached: a read error. Without this return the
        // loop would go round forever.
        if (block.isEmpty())
            return {};
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(block.constData()),
                                  static_cast<unsigned long long>(block.size()));
    }
    QByteArray digest(crypto_hash_sha256_BYTES, '\0');
    crypto_hash_sha256_final(&state, reinterpret_cast<unsigned char*>(digest.data()));
    return digest;
}

// A free name for a backup when `backup` is taken: "<stem>.2.BAK", "<stem>.3.BAK", ...
QString FreeBackupName(const QString& backup)
{
    // Relies on the name ending in ".BAK". From "Twinsift.BAK" the stem is "Twinsift", and the
    // first name tried after it is "Twinsift.2.BAK".
    const QString stem = backup.chopped(4);  // without ".BAK"
    QString name = backup;
    for (int n = 2; PathExists(name); ++n)
        name = stem + u'.' + QString::number(n) + QStringLiteral(".BAK");
    return name;
}

// Leaves the version empty; RepairInterruptedUpdate fills it in for its caller.
SwapEnd Failed(const JournalFile& f, const QString& problem)
{
    SwapEnd end;
    end.state = SwapEnd::State::Failed;
    end.file = f.name;
    end.problem = problem;
    return end;
}

// The names a run's downloads take: ".<name>.XXXXXX.part", the X's letters and digits.
bool IsDownloadName(const QString& name)
{
    // Has to fit the names DownloadTemplate leads to: for a target "a.so", a download such as
    // ".a.so.x7Kq2B.part" matches, while ".a.so.part" does not.
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.[A-Za-z0-9]{6}\\.part$"));
    return pattern.match(name).hasMatch();
}

// Downloads left by a run that ended before its swap began: with no record, nothing counts on
// them. A folder made for one goes with it, when nothing else is in it.
void RemoveStrayDownloads(const QString& programFolder, const SwapSteps& steps)
{
    QDirIterator it(programFolder, QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::System,
                    QDirIterator::Subdirectories);
    // Collected first and removed afterwards, so that the folders do not change under the iterator
    // while it walks them.
    QStringList strays;
    while (it.hasNext()) {
        it.next();
        if (IsDownloadName(it.fileName()) && !it.fileInfo().isSymLink())
            strays.append(it.filePath());
    }
    const QString top = QDir(programFolder).absolutePath();
    for (const QString& stray : strays) {
        steps.Remove(stray);
        steps.SyncFolderOf(stray);
        // Climbs from the download's folder towards the program folder and stops below it. The
        // added slash keeps a neighbour out: "/opt/app2" starts with "/opt/app", but not with
        // "/opt/app/".
        for (QString folder = QFileInfo(stray).absolutePath(); folder != top && folder.startsWith(top + u'/');
             folder = QFileInfo(folder).absolutePath()) {
            if (!QDir().rmdir(folder))
                break;  // not empty: the release's folders end here
        }
    }
}

}  // namespace

QString JournalPath(const QString& programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral(".Update.journal"));
}

QString LockPath(const QString& programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral(".Update.lock"));
}

// For "/opt/app/lib/a.so" this gives "/opt/app/lib/.a.so.XXXXXX.part". Being in the target's own
// folder, the download can later take its name by a plain rename instead of a copy.
QString DownloadTemplate(const QString& target)
{
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX.part");
}

bool PathExists(const QString& path)
{
    // exists() follows a link and says no when the link's target is gone; isSymLink() still sees
    // the link, which occupies the name all the same.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool WriteJournal(const QString& programFolder, const InstallJournal& journal)
{
    QJsonArray files;
    for (const JournalFile& f : journal.files)
        files.append(FileToJson(f));
    QJsonArray folders;
    for (const QString& folder : journal.madeFolders)
        folders.append(folder);
    const QJsonObject root{{QStringLiteral("version"), QString::fromUtf8(journal.version)},
                           {QStringLiteral("files"), files},
                           {QStringLiteral("madeFolders"), folders}};
    const QString path = JournalPath(programFolder);
    // Written under a second name first, so that a crash halfway leaves no torn text under the
    // record's own name. RepairInterruptedUpdate clears away such a leftover.
    const QString writing = path + QStringLiteral(".writing");
    {
        QFile file(writing);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const QByteArray text = QJsonDocument(root).toJson();
        // flush() only hands Qt's buffer to the system; SyncFile below brings it to the disk. The
        // file is closed at the end of this block, before it is synced and renamed.
        if (file.write(text) != text.size() || !file.flush()) {
            file.remove();
            return false;
        }
    }
    // On the disk before its name says it is the record; the name on the disk before any swap.
    std::error_code renamed;
    if (SyncFile(Local(writing)))
        std::filesystem::rename(Local(writing), Local(path), renamed);
    else
        renamed = std::make_error_code(std::errc::io_error);
    // A name that may not be on the disk cannot guide a restart after a power failure, so the
    // record is withdrawn and the caller is told there is none.
    if (renamed || !SyncFolder(Local(programFolder))) {
        QFile::remove(writing);
        QFile::remove(path);
        return false;
    }
    return true;
}

// Tells three cases apart: a record; no record, with `unreadable` false; and a record that could
// not be used, with `unreadable` true. The difference matters to the repair, which clears stray
// downloads only when there is no record at all.
std::optional<InstallJournal> ReadJournal(const QString& programFolder, bool* unreadable)
{
    if (unreadable)
        *unreadable = false;
    QFile file(JournalPath(programFolder));
    if (!file.exists())
        return std::nullopt;
    const auto bad = [unreadable]() -> std::optional<InstallJournal> {
        if (unreadable)
            *unreadable = true;
        return std::nullopt;
    };
    if (!file.open(QIODevice::ReadOnly))
        return bad();
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return bad();
    const QJsonObject root = document.object();
    InstallJournal journal;
    journal.version = root.value(QStringLiteral("version")).toString().toUtf8();
    for (const QJsonValue& value : root.value(QStringLiteral("files")).toArray()) {
        std::optional<JournalFile> f = FileFromJson(value.toObject());
        // One bad entry spoils the whole record: a swap resumed with a file left out would end
        // with a mixed release.
        if (!f)
            return bad();
        journal.files.push_back(std::move(*f));
    }
    for (const QJsonValue& value : root.value(QStringLiteral("madeFolders")).toArray())
        journal.madeFolders.push_back(value.toString());
    return journal;
}

bool RemoveJournal(const QString& programFolder)
{
    const QString path = JournalPath(programFolder);
    // A record already gone counts as removed, but the folder is synced even then, since an
    // earlier removal may not have reached the disk.
    return (!PathExists(path) || QFile::remove(path)) && SyncFolder(Local(programFolder));
}

bool SwapSteps::Rename(const QString& from, const QString& to) const
{
    // The hook runs ahead of a substituted rename too, so it sees the same sequence of steps
    // either way.
    if (before)
        before("rename", to);
    if (rename)
        return rename(from, to);
    std::error_code error;
    // Unlike QFile::rename, this replaces a file already at `to`. UndoSwap needs that: it puts the
    // old file straight over the new one.
    std::filesystem::rename(Local(from), Local(to), error);
    return !error;
}

// Takes the path of the entry that changed, not of a folder: a rename or removal is a change to
// the folder holding the name, so that folder is what gets synced.
bool SwapSteps::SyncFolderOf(const QString& path) const
{
    const QString folder = QFileInfo(path).absolutePath();
    if (before)
        before("sync", folder);
    return SyncFolder(Local(folder));
}

bool SwapSteps::Remove(const QString& path) const
{
    if (before)
        before("remove", path);
    return QFile::remove(path);
}

bool IsFileAsProven(const QString& path, const FileProof& proof)
{
    const QFileInfo info(path);
    // The cheap checks come first, so a file of the wrong size is never hashed. A link is refused
    // even if it leads to the right content, because the release's file itself has to stand there.
    if (!info.isFile() || info.isSymLink() || info.size() != proof.size)
        return false;
    if (proof.executable && !(info.permissions() & QFileDevice::ExeOwner))
        return false;
    return DigestOf(path) == proof.sha256;
}

// Does not remember how far an earlier run came; it reads that from the names. For one file the
// states follow each other: old at target and download waiting, old aside and download waiting,
// old aside and new at target, old as backup.
SwapEnd FinishSwap(const QString& programFolder, const InstallJournal& journal, const SwapSteps& steps,
                   const SwapHost& host)
{
    const QDir folder(programFolder);
    // In: each installed file steps aside, and its download takes its name.
    for (const JournalFile& f : journal.files) {
        const QString target = folder.filePath(f.name);
        const QString download = folder.filePath(f.download);
        // The download is looked at first, which spares hashing the target while its download is
        // still waiting.
        if (!PathExists(download) && IsFileAsProven(target, f.proof))
            continue;  // moved in before
        // No target means either that nothing was installed there or that a crash came just after
        // the old file stepped aside; in both cases only the second rename is left to do.
        if (PathExists(target)) {
            const QString aside = folder.filePath(f.aside);
            // Something at the name that no installed file stood for, or a second one: it is
            // nobody's to replace.
            if (f.aside.isEmpty() || PathExists(aside))
                return Failed(f, QStringLiteral("\"%1\" is in the way").arg(QDir::toNativeSeparators(target)));
            // The aside name must be on the disk before the new file takes the target's name, or a
            // power failure could lose the way back.
            if (!steps.Rename(target, aside) || !steps.SyncFolderOf(aside))
                return Failed(f, QStringLiteral("the installed file could not be moved aside"));
        }
        if (!steps.Rename(download, target) || !steps.SyncFolderOf(target))
            return Failed(f, QStringLiteral("the new file could not be moved into place"));
    }
    // Kept: each file that stepped aside becomes its backup. An older backup goes to the trash
    // only now that the new release is whole; one the trash refuses stays.
    for (const JournalFile& f : journal.files) {
        const QString aside = folder.filePath(f.aside);
        // Nothing was installed there, or an earlier run already turned the aside into its backup.
        if (f.aside.isEmpty() || !PathExists(aside))
            continue;
        const QString older = folder.filePath(f.backup);
        // The answer is not needed: FreeBackupName looks at the disk, and if the old backup is
        // still there it picks the next free number.
        if (PathExists(older) && host.discardOldBackup)
            host.discardOldBackup(older);
        const QString backup = FreeBackupName(older);
        if (!steps.Rename(aside, backup) || !steps.SyncFolderOf(backup))
            return Failed(f, QStringLiteral("its previous version could not be kept as \"%1\"").arg(QDir::toNativeSeparators(backup)));
    }
    SwapEnd end;
    end.state = SwapEnd::State::Finished;
    end.version = journal.version;
    // Without a callback this is false as well, and the record stays. The next start then finds
    // the files in place and the backups made, and only the version is left to record.
    end.versionRecorded = host.recordVersion && host.recordVersion(journal.version);
    // Only once the version is recorded: until then the next start records it.
    if (end.versionRecorded) {
        if (steps.before)
            steps.before("remove", JournalPath(programFolder));
        RemoveJournal(programFolder);
    }
    return end;
}

// Can be repeated like FinishSwap: an aside, download or added file that is already gone is passed
// over, and the record is removed last, so an undo cut short is taken up again at the next start.
SwapEnd UndoSwap(const QString& programFolder, const InstallJournal& journal, const SwapSteps& steps)
{
    const QDir folder(programFolder);
    // Back in the reverse order: "Update", swapped last, is the first restored.
    for (auto it = journal.files.rbegin(); it != journal.files.rend(); ++it) {
        const JournalFile& f = *it;
        const QString target = folder.filePath(f.name);
        const QString download = folder.filePath(f.download);
        if (!f.aside.isEmpty()) {
            const QString aside = folder.filePath(f.aside);
            // The rename covers the new file at the target, if it got that far. No aside means the
            // installed file has not moved, and the target is left alone.
            if (PathExists(aside) && (!steps.Rename(aside, target) || !steps.SyncFolderOf(target)))
                return Failed(f, QStringLiteral("its previous version could not be put back from \"%1\"")
                                     .arg(QDir::toNativeSeparators(aside)));
        } else if (IsFileAsProven(target, f.proof)) {
            // A file the release added, where none was: the release's own, gone with it.
            if (!steps.Remove(target) || !steps.SyncFolderOf(target))
                return Failed(f, QStringLiteral("the new file could not be removed"));
        }
        // The download goes only after the target is settled.
        if (PathExists(download) && (!steps.Remove(download) || !steps.SyncFolderOf(download)))
            return Failed(f, QStringLiteral("its download could not be removed"));
    }
    // Children before parents: with "lib" made first and "lib/art" second, "lib/art" must go
    // before "lib" can be empty.
    for (auto it = journal.madeFolders.rbegin(); it != journal.madeFolders.rend(); ++it)
        QDir().rmdir(folder.filePath(*it));  // only while empty
    if (steps.before)
        steps.before("remove", JournalPath(programFolder));
    RemoveJournal(programFolder);
    SwapEnd end;
    end.state = SwapEnd::State::Undone;
    end.version = journal.version;
    return end;
}

std::optional<SwapEnd> RepairInterruptedUpdate(const QString& programFolder, const SwapHost& host,
                                               const SwapSteps& steps)
{
    bool unreadable = false;
    const std::optional<InstallJournal> journal = ReadJournal(programFolder, &unreadable);
    if (!journal) {
        // The state stays at its default, Failed. Nothing on the disk is touched, since the
        // downloads and asides may be what the unreadable record describes.
        if (unreadable) {
            SwapEnd end;
            end.problem = QStringLiteral("its record \"%1\" cannot be read").arg(QDir::toNativeSeparators(JournalPath(programFolder)));
            return end;
        }
        RemoveStrayDownloads(programFolder, steps);
        if (const QString writing = JournalPath(programFolder) + QStringLiteral(".writing"); PathExists(writing))
            steps.Remove(writing);  // a record never finished: nothing was swapped
        return std::nullopt;
    }
    const QDir folder(programFolder);
    // Each file may be proven in either place. With three files, the first moved in and two still
    // waiting intact, the swap is finished; if one of the waiting downloads is damaged, everything
    // goes back.
    const bool whole = std::all_of(journal->files.begin(), journal->files.end(), [&](const JournalFile& f) {
        return IsFileAsProven(folder.filePath(f.name), f.proof) || IsFileAsProven(folder.filePath(f.download), f.proof);
    });
    SwapEnd end = whole ? FinishSwap(programFolder, *journal, steps, host)
                        : UndoSwap(programFolder, *journal, steps);
    // Set here because a Failed end comes back without a version.
    end.version = journal->version;
    return end;
}

QString RepairText(const SwapEnd& end)
{
    const QString version = QString::fromUtf8(end.version);
    switch (end.state) {
    case SwapEnd::State::Finished:
        if (!end.versionRecorded)
            return QStringLiteral("An update to version %1 was cut short. Its files are now all in place, but its "
                                  "version could not be recorded; this is tried again at the next start.")
                .arg(version);
        return QStringLiteral("An update to version %1 was cut short. It has now been completed: every file of "
                              "the new version is in place, and the files it replaced are kept as backups.")
            .arg(version);
    case SwapEnd::State::Undone:
        return QStringLiteral("An update to version %1 was cut short before all of its files had arrived. The "
                              "previous version has been put back as it was.")
            .arg(version);
    case SwapEnd::State::Failed:
        break;
    }
    // The file name is empty when the record itself was unreadable; the problem then stands alone
    // in the brackets.
    const QString what = end.file.isEmpty() ? end.problem
                                            : QStringLiteral("the file \"%1\": %2").arg(end.file, end.problem);
    return QStringLiteral("An update was cut short and could not be put right (%1). This is tried again at the next "
                          "start; until then the program may not run as it should.")
        .arg(what);
}

}  // namespace twinsift::update
