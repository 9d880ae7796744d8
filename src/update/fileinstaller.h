#pragma once

#include "manifest.h"

#include <QString>

#include <functional>

namespace twinsift::update {

class HttpClient;

// Puts one file of a verified release in place without ever leaving it broken:
//
//   download  -> ".<name>.XXXXXX.part" beside the target (removed again on any failure)
//   verify    -> exact size and SHA-256 from the signed manifest
//   backup    -> an older backup goes to the trash, the installed file becomes "<name>.BAK"
//   move      -> the verified download takes the target's name
//
// Until the last step the installed file is untouched; if the last step fails, the backup is
// moved back. The only files this ever removes are its own partial downloads.
class FileInstaller {
public:
    enum class Result {
        Installed,
        DownloadFailed,  // network, status, time-out, size limit
        Cancelled,       // the client was aborted
        VerifyFailed,    // the body is not the publisher's file
        BackupFailed,    // the installed file could not be moved aside
        FileError,       // the download could not be stored or moved into place; see Message()
        Unsafe,          // the name leads outside the program folder (through a link)
    };

    // Moves an older backup out of the way (to the trash); false leaves it where it was.
    using DiscardOldBackup = std::function<bool(const QString& path)>;

    FileInstaller(QString programFolder, HttpClient& http, DiscardOldBackup discardOldBackup);

    // `entry` must come from a manifest that verified and passed ReleaseProblem().
    Result Install(const ManifestEntry& entry);

    // What went wrong, in words for an error box, after FileError.
    const QString& Message() const { return m_message; }

private:
    QString m_folder;
    HttpClient& m_http;
    DiscardOldBackup m_discardOldBackup;
    QString m_message;
};

}  // namespace twinsift::update
