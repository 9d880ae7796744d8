#pragma once

#include "installjournal.h"
#include "manifest.h"
#include "updateconfig.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QTemporaryFile;

namespace twinsift::update {

class HttpClient;

// Puts a verified release in place, all of it or none of it:
//
//   Stage(file), for each file of the release in order
//       a file installed with the release's size, SHA-256 and mode already is left alone;
//       any other is downloaded beside its target as ".<name>.XXXXXX.part" (within its time
//       limit) and verified against the signed size and SHA-256. Nothing installed is touched.
//   Install(version), once every file is staged
//       plan: every installed file gets a hidden name to step aside to and a backup name,
//             "<name>.BAK"; an older backup goes to the trash, and one the trash refuses stays,
//             the new backup taking a numbered name ("<name>.2.BAK")
//       record: the plan is written to the journal, on the disk (installjournal.h)
//       swap: each installed file steps aside and its download takes its place, "Update" last;
//             if one fails, every file is put back as it was
//       keep: each file that stepped aside becomes its backup, the version is recorded, the
//             journal removed
//   Every download, rename and the journal reach the disk before the next step counts on them,
//   and a crash anywhere leaves a journal from which the next start finishes or undoes the swap.
//
// Until Install() succeeds, destroying the installer removes what it made: its downloads and
// the folders it created for them. It never removes anything else.
class ReleaseInstaller {
public:
    // Moves an older backup out of the way (to the trash); false leaves it where it was.
    using DiscardOldBackup = std::function<bool(const QString& path)>;
    // Renames `from` to `to`, replacing a file at `to`; tests make it fail on purpose.
    using Rename = std::function<bool(const QString& from, const QString& to)>;
    // Records the installed version; false when it could not.
    using RecordVersion = std::function<bool(const QByteArray& version)>;

    enum class Outcome {
        Done,
        Failed,     // see FailedFile(), Problem() and, after Install(), Restored()
        Cancelled,  // the client was aborted
    };

    ReleaseInstaller(QString programFolder, HttpClient& http, Timeouts timeouts, DiscardOldBackup discardOldBackup,
                     RecordVersion recordVersion, SwapSteps steps = {});
    ~ReleaseInstaller();
    ReleaseInstaller(const ReleaseInstaller&) = delete;
    ReleaseInstaller& operator=(const ReleaseInstaller&) = delete;

    // `entry` must come from a manifest that verified and passed ReleaseProblem().
    Outcome Stage(const ManifestEntry& entry);
    Outcome Install(const QByteArray& version);

    // After Failed: the file's name in the release and what went wrong, as words for a message.
    const QString& FailedFile() const { return m_failedFile; }
    const QString& Problem() const { return m_problem; }
    // After a failed Install(): whether every file is as it was before.
    bool Restored() const { return m_restored; }
    // After Install() is Done: whether the version was recorded (else the next start does it).
    bool VersionRecorded() const { return m_versionRecorded; }
    // Names of the files Stage() found installed already.
    const QStringList& UpToDate() const { return m_upToDate; }

    // Plain rename(2): replaces a file at `to`, which QFile::rename never does.
    static bool ReplacingRename(const QString& from, const QString& to);

private:
    struct Staged;

    Outcome Fail(const QString& name, const QString& problem);
    bool MakeFolders(const QString& name);
    QString WriteProblem(const QString& folder, const QString& error) const;

    QString m_folder;
    HttpClient& m_http;
    Timeouts m_timeouts;
    DiscardOldBackup m_discardOldBackup;
    RecordVersion m_recordVersion;
    SwapSteps m_steps;
    std::vector<std::unique_ptr<Staged>> m_staged;
    QStringList m_createdFolders;  // in the order made, so removed in reverse
    QStringList m_upToDate;
    bool m_installed = false;
    bool m_restored = true;
    bool m_versionRecorded = false;
    QString m_failedFile;
    QString m_problem;
};

}  // namespace twinsift::update
