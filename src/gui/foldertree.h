#pragma once

#include "records.h"
#include "scanrun.h"

#include <QTreeWidget>

#include <optional>
#include <string>
#include <vector>

namespace twinsift {

class DriveSource;
class FileSystem;

// One node of the drive and folder tree: its state index (1 unticked, 2 ticked), its picture
// and, below the root, the drive or folder it stands for.
class DirNode : public QTreeWidgetItem {
public:
    DirNode(int stateIndex, int imageIndex, std::optional<TDirectoryInfo> info);

    int StateIndex() const { return m_stateIndex; }
    void SetStateIndex(int stateIndex);
    int ImageIndex() const { return m_imageIndex; }
    const std::optional<TDirectoryInfo>& Info() const { return m_info; }
    int Level() const;

private:
    int m_stateIndex;
    int m_imageIndex;
    std::optional<TDirectoryInfo> m_info;
};

// tvDiskDir: the tree in which the user ticks the drives and folders to scan. Folders are listed
// lazily, one level per press on a node's picture or text; a press on a node's box ticks or
// unticks it and everything loaded below it.
class DiskDirTree : public QTreeWidget {
    Q_OBJECT
public:
    enum ImageIndex { ComputerImage = 0, DriveImage = 1, FolderImage = 2 };
    enum StateIndex { Unticked = 1, Ticked = 2 };
    // Where a press landed on a node's line.
    enum class NodePart { None, StateImage, Icon, Label, Elsewhere };

    DiskDirTree(FileSystem& fs, DriveSource& drives, QWidget* parent = nullptr);
    ~DiskDirTree() override;

    // Adds the root "My Computer", unticked, as the only top-level node.
    void AddRoot();
    DirNode* Root() const;

    void LoadDrives();
    void LoadSubFolders(DirNode* node);
    bool ListSubFolders(const std::string& path, std::vector<TDirectoryInfo>& list) const;
    std::string ShellDisplayName(const std::string& path) const;
    static void SetSubtreeState(DirNode* node);
    bool AnyNodeTicked() const;

    // The tree as the scan reads it, in pre-order (collapsed branches included).
    std::vector<TreeNodeState> NodeStates() const;

    // Which part of which node lies under a point of the viewport.
    NodePart HitTest(const QPoint& point, DirNode** node = nullptr) const;
    // The viewport rectangle of a node's state picture, icon or label (for tests and the
    // screenshot tool, which press there).
    QRect PartRect(DirNode* node, NodePart part) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void tvDiskDirMouseDown(const QPoint& point);

    FileSystem& m_fs;
    DriveSource& m_drives;
};

}  // namespace twinsift
