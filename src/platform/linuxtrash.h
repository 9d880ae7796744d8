#pragma once

#include "trash.h"

#include <functional>
#include <string>

namespace twinsift {

// The trash of the freedesktop.org desktops, which their file managers list and restore from.
//
//   file on the file system of the home trash   ->  $XDG_DATA_HOME/Trash
//   file elsewhere, $topdir being the top of its trash territory (the top of its file system,
//   btrfs subvolume or bind mount: trashplaces.h):
//       $topdir/.Trash is a real folder (no link) with the sticky bit  ->  $topdir/.Trash/$uid
//       otherwise                                                       ->  $topdir/.Trash-$uid
//
// Each trash holds files/ and info/. A file is trashed by first creating info/NAME.trashinfo
// (O_EXCL, so two programs never claim one name) with its original path and the deletion date,
// then renaming the file to files/NAME. A rename cannot cross file systems, which is why every
// file system has its own trash; when none can be used the file is left alone, never copied.
class LinuxTrash final : public Trash {
public:
    // `dataHome` is the folder that holds the home trash ($XDG_DATA_HOME).
    explicit LinuxTrash(std::string dataHome);

    // The trash of the user running the program: $XDG_DATA_HOME when it is an absolute path,
    // else $HOME/.local/share.
    static std::string DefaultDataHome();

    // The file's folder is opened from the top (or from the folder the user gave) one folder at a
    // time, never through a link; the file is looked at, moved and looked for in the trash
    // relative to that open folder.
    TrashOutcome MoveToTrash(const std::string& path, const FileStamp& expected, const ScanRoot* given) override;

    // Moves the file at `path` to the trash as it is now: for a file no scan looked at, such as an
    // updater's older backup. True when it lies in the trash.
    bool MoveToTrashAsItIs(const std::string& path);

    // Runs between the last look at a file and its move, with the path being trashed: tests
    // change the file in that instant.
    void SetBeforeMove(std::function<void(const std::string&)> hook);
    // Runs when a stranger went to the trash in the file's place, before it is put back: tests
    // take the name once more in that instant.
    void SetAfterStrangerMoved(std::function<void(const std::string&)> hook);

    const std::string& HomeTrashFolder() const { return m_homeTrash; }

private:
    std::string m_homeTrash;
    std::function<void(const std::string&)> m_beforeMove;
    std::function<void(const std::string&)> m_afterMove;
};

}  // namespace twinsift
