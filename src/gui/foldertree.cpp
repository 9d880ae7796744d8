#include "foldertree.h"

#include "drives.h"
#include "filesystem.h"
#include "pictures.h"
#include "rowtexts.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <utility>
#include <vector>

namespace twinsift {
namespace {

// A node's line: [state picture][gap][icon][gap][text], from the left edge of its cell.
constexpr int kPicture = 16;
constexpr int kStateLeft = 1;
constexpr int kIconLeft = kStateLeft + kPicture + 2;
constexpr int kTextLeft = kIconLeft + kPicture + 3;
constexpr int kTextPadding = 2;

class DirNodeDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        const auto* tree = static_cast<const DiskDirTree*>(widget);
        const auto* node = static_cast<const DirNode*>(tree->itemFromIndex(index));
        if (!node)
            return;
        const QRect r = opt.rect;
        const int top = r.top() + (r.height() - kPicture) / 2;
        const bool selected = opt.state & QStyle::State_Selected;
        if (selected)  // whole-row selection: the band runs on from the expand button
            painter->fillRect(r, opt.palette.brush(QPalette::Highlight));
        if (node->StateIndex() > 0)
            painter->drawPixmap(r.left() + kStateLeft, top, DiskStatImage(node->StateIndex()));
        painter->drawPixmap(r.left() + kIconLeft, top, DiskImage(node->ImageIndex()));

        const QString text = node->text(0);
        QRect textRect(r.left() + kTextLeft, r.top(), opt.fontMetrics.horizontalAdvance(text) + 2 * kTextPadding, r.height());
        painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(opt.font);
        painter->drawText(textRect.adjusted(kTextPadding, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
        if (opt.state & QStyle::State_HasFocus)
            painter->drawRect(textRect.adjusted(0, 0, -1, -1));
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QSize base = QStyledItemDelegate::sizeHint(option, index);
        const int textWidth = option.fontMetrics.horizontalAdvance(index.data().toString());
        return {kTextLeft + textWidth + 2 * kTextPadding + 4, std::max(base.height(), kPicture + 2)};
    }
};

// Deletes nodes taken out of the tree with everything below them, leaves first: a node's own
// destructor deletes its children by recursion, a stack frame per level, and a branch may be as
// deep as a walk goes. Each leaf is the last child taken from its parent, which costs nothing
// to find.
void DeleteNodes(const QList<QTreeWidgetItem*>& nodes)
{
    for (QTreeWidgetItem* top : nodes) {
        for (QTreeWidgetItem* node = top;;) {
            while (node->childCount() > 0)
                node = node->child(node->childCount() - 1);
            if (node == top)
                break;
            QTreeWidgetItem* parent = node->parent();
            delete parent->takeChild(parent->childCount() - 1);
            node = parent;
        }
        delete top;
    }
}

std::string LastComponent(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const std::size_t slash = p.find_last_of('/');
    return slash == std::string::npos || p.size() == 1 ? p : p.substr(slash + 1);
}

}  // namespace

DirNode::DirNode(int stateIndex, int imageIndex, std::optional<TDirectoryInfo> info)
    : m_stateIndex(stateIndex), m_imageIndex(imageIndex), m_info(std::move(info))
{
}

void DirNode::SetStateIndex(int stateIndex)
{
    if (m_stateIndex == stateIndex)
        return;
    m_stateIndex = stateIndex;
    emitDataChanged();
}

int DirNode::Level() const
{
    int level = 0;
    for (const QTreeWidgetItem* p = parent(); p; p = p->parent())
        ++level;
    return level;
}

DiskDirTree::DiskDirTree(FileSystem& fs, DriveSource& drives, QWidget* parent)
    : QTreeWidget(parent), m_fs(fs), m_drives(drives)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setIndentation(19);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSortingEnabled(false);
    setRootIsDecorated(true);
    setItemDelegate(new DirNodeDelegate(this));
    setExpandsOnDoubleClick(true);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    setPalette(p);
}

DiskDirTree::~DiskDirTree()
{
    DeleteNodes(invisibleRootItem()->takeChildren());
}

void DiskDirTree::AddRoot()
{
    DeleteNodes(invisibleRootItem()->takeChildren());
    auto* root = new DirNode(Unticked, ComputerImage, std::nullopt);
    root->setText(0, QStringLiteral("My Computer"));
    addTopLevelItem(root);
}

DirNode* DiskDirTree::Root() const
{
    return static_cast<DirNode*>(topLevelItem(0));
}

void DiskDirTree::LoadDrives()
{
    DirNode* root = Root();
    if (!root)
        return;
    DeleteNodes(root->takeChildren());
    for (const FixedDrive& drive : m_drives.FixedDrives()) {
        TDirectoryInfo info{drive.name, drive.path};
        auto* node = new DirNode(Unticked, DriveImage, info);
        node->setText(0, PathText(info.Name));
        root->addChild(node);
    }
    root->setExpanded(true);
    setCurrentItem(root);
}

void DiskDirTree::LoadSubFolders(DirNode* node)
{
    if (node->Level() == 0) {
        LoadDrives();
        return;
    }
    DeleteNodes(node->takeChildren());
    std::vector<TDirectoryInfo> list;
    if (!node->Info() || !ListSubFolders(node->Info()->Path, list))
        return;
    for (TDirectoryInfo& info : list) {
        const QString text = PathText(info.Name);
        auto* child = new DirNode(node->StateIndex(), FolderImage, std::move(info));
        child->setText(0, text);
        node->addChild(child);
    }
    node->setExpanded(true);
}

bool DiskDirTree::ListSubFolders(const std::string& path, std::vector<TDirectoryInfo>& list) const
{
    // Each name with its key for the eye, decoded once rather than at every comparison.
    std::vector<std::pair<QString, std::string>> names;
    if (auto dir = m_fs.OpenDirectory(nullptr, {}, path).listing) {
        while (auto entry = dir->Next()) {
            if (entry->name == "." || entry->name == "..")
                continue;
            // Exactly a plain folder: hidden ones, links and mount points carry further bits.
            if (entry->attributes != Attr::Directory)
                continue;
            names.emplace_back(QString::fromStdString(entry->name), std::move(entry->name));
        }
    }
    // The file system hands names out in an order of its own (a hash, the order of creation);
    // the user looks for a folder by name, case aside, as every file manager shows them. Names
    // alike but for case, or alike once decoded, follow their bytes: the order stays total.
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
        const int folded = a.first.compare(b.first, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a.second < b.second;
    });
    for (const auto& [key, name] : names) {
        const std::string childPath = path + name + "/";
        list.push_back(TDirectoryInfo{ShellDisplayName(childPath), childPath});
    }
    return !list.empty();
}

std::string DiskDirTree::ShellDisplayName(const std::string& path) const
{
    return LastComponent(path);
}

void DiskDirTree::SetSubtreeState(DirNode* node)
{
    // A stack of its own, not recursion: a branch may be as deep as a walk goes.
    std::vector<const QTreeWidgetItem*> pending{node};
    while (!pending.empty()) {
        const QTreeWidgetItem* parent = pending.back();
        pending.pop_back();
        for (int i = 0; i < parent->childCount(); ++i) {
            static_cast<DirNode*>(parent->child(i))->SetStateIndex(node->StateIndex());
            pending.push_back(parent->child(i));
        }
    }
}

bool DiskDirTree::AnyNodeTicked() const
{
    for (QTreeWidgetItemIterator it(const_cast<DiskDirTree*>(this)); *it; ++it)
        if (static_cast<DirNode*>(*it)->StateIndex() == Ticked)
            return true;
    return false;
}

std::vector<TreeNodeState> DiskDirTree::NodeStates() const
{
    // Each node's level comes with it on the stack: counting its parents would cost the depth
    // again for every node.
    std::vector<TreeNodeState> states;
    std::vector<std::pair<const QTreeWidgetItem*, int>> pending;
    for (int i = topLevelItemCount(); i-- > 0;)
        pending.emplace_back(topLevelItem(i), 0);
    while (!pending.empty()) {
        const auto [item, level] = pending.back();
        pending.pop_back();
        const auto* node = static_cast<const DirNode*>(item);
        states.push_back(TreeNodeState{level, node->StateIndex(), node->Info().value_or(TDirectoryInfo{})});
        for (int i = item->childCount(); i-- > 0;)
            pending.emplace_back(item->child(i), level + 1);
    }
    return states;
}

QRect DiskDirTree::PartRect(DirNode* node, NodePart part) const
{
    const QRect r = visualItemRect(node);
    const int top = r.top() + (r.height() - kPicture) / 2;
    switch (part) {
    case NodePart::StateImage:
        return {r.left() + kStateLeft, top, kPicture, kPicture};
    case NodePart::Icon:
        return {r.left() + kIconLeft, top, kPicture, kPicture};
    case NodePart::Label:
        return {r.left() + kTextLeft, r.top(), fontMetrics().horizontalAdvance(node->text(0)) + 2 * kTextPadding, r.height()};
    default:
        return {};
    }
}

DiskDirTree::NodePart DiskDirTree::HitTest(const QPoint& point, DirNode** nodeOut) const
{
    auto* node = static_cast<DirNode*>(itemAt(point));
    if (nodeOut)
        *nodeOut = node;
    if (!node)
        return NodePart::None;
    if (node->StateIndex() > 0 && PartRect(node, NodePart::StateImage).contains(point))
        return NodePart::StateImage;
    if (PartRect(node, NodePart::Icon).contains(point))
        return NodePart::Icon;
    if (PartRect(node, NodePart::Label).contains(point))
        return NodePart::Label;
    return NodePart::Elsewhere;
}

void DiskDirTree::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    QTreeWidget::mousePressEvent(event);
    tvDiskDirMouseDown(point);
}

void DiskDirTree::tvDiskDirMouseDown(const QPoint& point)
{
    // Any button: the state picture is tested first, so a press on it never loads folders.
    DirNode* node = nullptr;
    switch (HitTest(point, &node)) {
    case NodePart::StateImage:
        if (node->StateIndex() == Unticked)
            node->SetStateIndex(Ticked);
        else if (node->StateIndex() == Ticked)
            node->SetStateIndex(Unticked);
        SetSubtreeState(node);
        break;
    case NodePart::Icon:
    case NodePart::Label:
        LoadSubFolders(node);
        break;
    default:
        break;  // the expand button, the indent, right of the text: the view's own handling
    }
}

}  // namespace twinsift
