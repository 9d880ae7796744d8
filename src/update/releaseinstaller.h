#pragma once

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
//   Install(), once every file is staged
//       swap: each installed file steps aside under a hidden name and its download takes its
//             place; if one swap fails, every file swapped so far is put back as it was
//       keep: each file that stepped aside becomes "<name>.BAK"; an older backup goes to the
//             trash first, and one the trash refuses is replaced
//
// Until Install() succeeds, destroying the installer removes what it made: its downloads and
// the folders it created for them. It never removes anything else.
class ReleaseInstaller {
public:
    // Moves an older backup out of the way (to the trash); false leaves it where it was.
    using DiscardOldBackup = std::function<bool(const QString& path)>;
    // Renames `from` to `to`, replacing a file at `to`; tests make it fail on purpose.
    using Rename = std::function<bool(const QString& from, const QString& to)>;

    enum class Outcome {
        Done,
        Failed,     // see FailedFile(), Problem() and, after Install(), Restored()
        Cancelled,  // the client was aborted
    };

    ReleaseInstaller(QString programFolder, HttpClient& http, Timeouts timeouts, DiscardOldBackup discardOldBackup,
                     Rename rename = {});
    ~ReleaseInstaller();
    ReleaseInstaller(const ReleaseInstaller&) = delete;
    ReleaseInstaller& operator=(const ReleaseInstaller&) = delete;

    // `entry` must come from a manifest that verified and passed ReleaseProblem().
    Outcome Stage(const ManifestEntry& entry);
    Outcome Install();

    // After Failed: the file's name in the release and what went wrong, as words for a message.
    const QString& FailedFile() const { return m_failedFile; }
    const QString& Problem() const { return m_problem; }
    // After a failed Install(): whether every file is as it was before.
    bool Restored() const { return m_restored; }
    // Names of the files Stage() found installed already.
    const QStringList& UpToDate() const { return m_upToDate; }

    // Plain rename(2): replaces a file at `to`, which QFile::rename never does.
    static bool ReplacingRename(const QString& from, const QString& to);

private:
    struct Staged;

    Outcome Fail(const QString& name, const QString& problem);
    bool MakeFolders(const QString& name);
    void SwapBack(Staged& file);

    QString m_folder;
    HttpClient& m_http;
    Timeouts m_timeouts;
    DiscardOldBackup m_discardOldBackup;
    Rename m_rename;
    std::vector<std::unique_ptr<Staged>> m_staged;
    QStringList m_createdFolders;  // in the order made, so removed in reverse
    QStringList m_upToDate;
    bool m_installed = false;
    bool m_restored = true;
    QString m_failedFile;
    QString m_problem;
};

}  // namespace twinsift::update
