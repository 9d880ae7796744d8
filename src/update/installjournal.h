#pragma once

#include "manifest.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace twinsift::update {

// The record of a swap under way, kept in the program folder from just before the first installed
// file is touched until the new release is whole, backed up and its version recorded. Should the
// updater be killed, or the power fail, at any instant in between, the record says what every
// file's places are, and the next start of either program finishes the swap or undoes it:
//
//   for each file, in the order swapped ("Update" last, so the program that repairs is always
//   there until the end):
//       download ".<name>.XXXXXX.part"  -- verified, synced
//       installed "<name>"  ->  aside ".<name>.previous"      (when one was installed)
//       download            ->  "<name>"
//   then each aside  ->  backup "<name>.BAK" (or a numbered one), the version recorded, the
//   record removed.
//
// Every step can be taken again, or undone, from whatever state the files are in.
struct JournalFile {
    QString name;      // the release's name for it, relative to the program folder
    QString download;  // where its verified download waits, relative
    QString aside;     // where the installed file steps aside to, relative; empty when none was
    QString backup;    // what the aside becomes once the release is whole ("<name>.BAK"), relative
    FileProof proof;   // what the new file is
};

struct InstallJournal {
    QByteArray version;              // the release's, recorded once it is whole
    std::vector<JournalFile> files;  // in the order they are swapped
    std::vector<QString> madeFolders;  // made for the release's files, relative, in the order made
};

// The updater's own names in the program folder, all hidden, so no release may use them:
// "<folder>/.Update.journal", the lock that keeps a second updater out, and the template of a
// download beside its target (".<name>.XXXXXX.part", the X's made letters and digits).
QString JournalPath(const QString& programFolder);
QString LockPath(const QString& programFolder);
QString DownloadTemplate(const QString& target);

// Whether a file or folder is there, a link counting as there whatever it points to.
bool PathExists(const QString& path);

// Writes the record whole and on the disk (beside it, synced, renamed, the folder synced), or
// returns false having changed nothing.
bool WriteJournal(const QString& programFolder, const InstallJournal& journal);

// The record, when there is one. `unreadable` tells a record that exists but cannot be read.
std::optional<InstallJournal> ReadJournal(const QString& programFolder, bool* unreadable = nullptr);

// Removes the record, and syncs the folder so that its removal is on the disk.
bool RemoveJournal(const QString& programFolder);

// The file operations a swap is made of, and a hook before each: tests stop the program there,
// as a crash would, or make one fail.
struct SwapSteps {
    // Renames `from` to `to`, replacing a file at `to`. Empty: the system's.
    std::function<bool(const QString& from, const QString& to)> rename;
    // Runs before every rename, sync and removal the swap makes, with a word for it and its path.
    std::function<void(const char* step, const QString& path)> before;

    bool Rename(const QString& from, const QString& to) const;
    bool SyncFolderOf(const QString& path) const;
    bool Remove(const QString& path) const;
};

// Whether `path` already is the file `proof` describes: size, SHA-256 and, for a program, mode.
bool IsFileAsProven(const QString& path, const FileProof& proof);

// What a swap that a record describes came to.
struct SwapEnd {
    enum class State { Finished, Undone, Failed };
    State state = State::Failed;
    QByteArray version;            // the release's
    bool versionRecorded = false;  // with Finished; without it the record stays, to try again
    QString file;                  // with Failed: the release's name of the file that failed
    QString problem;               // with Failed: what went wrong, in words
};

// What the swap's end asks of the program around it: recording the installed version, and moving
// an older backup out of the way (to the trash; false leaves it where it is, and the new backup
// then takes a numbered name, "<name>.2.BAK").
struct SwapHost {
    std::function<bool(const QByteArray& version)> recordVersion;
    std::function<bool(const QString& path)> discardOldBackup;
};

// Takes the swap to its end from whatever state the files are in: every new file is in place
// (moved in from its download where needed), every installed file kept as its backup, the
// version recorded, the record removed. Every new file must be present and verified, at its
// place or in its download.
SwapEnd FinishSwap(const QString& programFolder, const InstallJournal& journal, const SwapSteps& steps,
                   const SwapHost& host);

// Puts every installed file back from wherever it stepped aside to, "Update" first, and removes
// the new files and downloads of the release, then the record.
SwapEnd UndoSwap(const QString& programFolder, const InstallJournal& journal, const SwapSteps& steps);

// At a program's start: the record of a swap a crash cut short, finished when every new file is
// there and verified, else undone; downloads of an update cut short before its swap are removed.
// Nothing when there was nothing to do.
std::optional<SwapEnd> RepairInterruptedUpdate(const QString& programFolder, const SwapHost& host,
                                               const SwapSteps& steps = {});

// The message that tells the user what a repair did.
QString RepairText(const SwapEnd& end);

}  // namespace twinsift::update
