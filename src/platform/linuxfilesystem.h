#pragma once

#include "filesystem.h"

#include <memory>
#include <string>

namespace twinsift {

class EntryLookAhead;
class KeptFolders;

// The file system of the running Linux machine.
//
// Attribute words are synthesised from lstat, links are never followed:
//   directory      16, +2 when its name starts with a dot, +1024 when another file system is
//                  mounted on it (the kernel's mount-root flag: a btrfs subvolume, with a device
//                  number of its own but mounted nowhere, stays a plain folder); size 0
//   symbolic link  1024 + 16 when it points to a directory (else 32), +2 when hidden; size 0
//   regular file   32, +2 when its name starts with a dot, +1 when its owner may not write it
//   FIFO, socket, device: not listed at all, so such a file is never opened
//   trash folder   +4 (system), so the walk passes it over: the user's home trash; .Trash and
//                  every .Trash-* where a trash's territory begins (the top of a file system, a
//                  btrfs subvolume or a bind mount: the rule the trash itself follows, in
//                  trashplaces.h); and anywhere else a folder shaped like a trash (the source
//                  folder of a bind mount holds the trash made through it). A copy that is
//                  already in the trash is no copy to keep.
class LinuxFileSystem final : public FileSystem {
public:
    // `homeTrash` is the user's home trash ($XDG_DATA_HOME/Trash); by default the running user's.
    // `ringRefusal`, when not 0, is the error the kernel is taken to give every thread that asks
    // for an io_uring, as where it is disabled or filtered out: the batch readers then fall back
    // to opening and reading files one by one.
    LinuxFileSystem();
    explicit LinuxFileSystem(std::string homeTrash, int ringRefusal = 0);

    OpenedFolder OpenDirectory(const Directory* parent, std::string_view name, const std::string& path) override;
    std::unique_ptr<FileReader> OpenFile(const std::string& path) override;
    std::unique_ptr<FileReader> OpenFileIn(const FolderHandle* folder, const std::string& folderPath,
                                           const char* name) override;
    bool FolderExists(const std::string& path) override;
    NamedPlace ExamineNamed(const std::string& path) override;
    std::optional<Status> StatFile(const std::string& path) override;
    std::optional<Details> DescribeFile(const std::string& path) override;  // linuxfiledetails.cpp
    std::optional<VolumeId> VolumeOf(const std::string& folderPath) override;
    std::string SystemFolder() override;
    bool LastOpenRanShort() const override;
    int LastOpenError() const override;
    std::size_t ReadersAtOnce() const override { return m_readersAtOnce; }
    // Through an io_uring of the thread's own where the kernel grants one (linuxbatchreader.cpp).
    std::unique_ptr<BatchReader> NewBatchReader() override;

private:
    // Folders kept open for OpenFileIn (keptfolders.h), let go when an open wants their room.
    std::shared_ptr<KeptFolders> m_kept;
    // Looks at the entries of the folders being walked ahead of the walk (entrylookahead.h).
    std::shared_ptr<EntryLookAhead> m_lookAhead;
    std::size_t m_readersAtOnce = 4;
    std::string m_homeTrash;
    int m_ringRefusal = 0;
};

}  // namespace twinsift
