// The drive and folder tree's pressing rules over a real temporary folder: the box ticks a node
// and everything loaded below it; the icon or text loads one level; nothing else loads.

#include "guitestkit.h"

#include "foldertree.h"
#include "startup.h"

#include <QApplication>
#include <QSet>
#include <QTest>

using namespace twinsift;
using namespace twinsift::testing;

namespace {

using Part = DiskDirTree::NodePart;

// Sends a real mouse click to the middle of the part, so the tree's own hit testing decides what
// was pressed. The node must be on show, with its parents expanded, for the click to reach it.
void Press(DiskDirTree& tree, DirNode* node, Part part, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(tree.viewport(), button, {}, tree.PartRect(node, part).center());
}

// Looks at direct children only, so a deeper node is reached one loaded level at a time. The cast
// relies on the tree holding nothing but DirNode items.
DirNode* Child(DirNode* node, const QString& text)
{
    for (int i = 0; i < node->childCount(); ++i)
        if (node->child(i)->text(0) == text)
            return static_cast<DirNode*>(node->child(i));
    return nullptr;
}

// A set, because these checks are about which folders are listed; subfoldersStandInNameOrder
// checks their order.
QSet<QString> ChildTexts(DirNode* node)
{
    QSet<QString> texts;
    for (int i = 0; i < node->childCount(); ++i)
        texts.insert(node->child(i)->text(0));
    return texts;
}

}  // namespace

// Qt Test runs each private slot as a test, with init before it and cleanup after it. Each test
// therefore starts with a fresh folder on disk and an expanded root holding one unticked drive
// whose folders are not loaded yet.
class FolderTreeTest : public QObject {
    Q_OBJECT

private slots:
    // The folder on disk is filled before anything is loaded, and the window is exposed before any
    // press, since clicks go by the positions of laid-out rows. The drives hang below the root, so
    // AddRoot comes before LoadDrives.
    void init()
    {
        m_platform = std::make_unique<FakePlatform>();
        TempDir& root = m_platform->root;
        root.Write("drive/Alpha/Inner/deep/f.txt", "x");
        root.Write("drive/Beta/f.txt", "x");
        root.MakeDir("drive/.hidden");
        root.Write("drive/file.txt", "not a folder");
        root.Symlink(root.Path("drive/Beta"), "drive/link-to-beta");
        m_tree = std::make_unique<DiskDirTree>(m_platform->gated, m_platform->drives);
        m_tree->resize(326, 254);
        m_tree->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_tree.get()));
        m_tree->AddRoot();
        m_tree->LoadDrives();
        m_drive = static_cast<DirNode*>(m_tree->Root()->child(0));
    }

    // The tree was built from parts of the platform, so it goes first.
    void cleanup()
    {
        m_tree.reset();
        m_platform.reset();
    }

    void drivesAreListedUnderAnExpandedRoot()
    {
        QCOMPARE(m_tree->Root()->childCount(), 1);
        QVERIFY(m_tree->Root()->isExpanded());
        QCOMPARE(m_drive->text(0), QString::fromStdString("Local Disk (" + m_platform->root.Path("drive") + ")"));
        QCOMPARE(m_drive->Info()->Path, m_platform->Drive());
        // 1 is the unticked state and 2 the ticked one, here and in the tests below.
        QCOMPARE(m_drive->StateIndex(), 1);
        QCOMPARE(m_drive->ImageIndex(), int(DiskDirTree::DriveImage));
        QVERIFY(!m_tree->AnyNodeTicked());
    }

    void textOrIconLoadsOnePlainFolderLevel()
    {
        // The press lists the drive's direct subfolders and no more: Alpha has no children until
        // it is pressed itself, although Inner is there on disk.
        Press(*m_tree, m_drive, Part::Label);
        // Hidden folders, links and files are never listed.
        QCOMPARE(ChildTexts(m_drive), (QSet<QString>{"Alpha", "Beta"}));
        QVERIFY(m_drive->isExpanded());
        DirNode* alpha = Child(m_drive, "Alpha");
        QCOMPARE(alpha->Info()->Path, m_platform->Drive() + "Alpha/");
        QCOMPARE(alpha->ImageIndex(), int(DiskDirTree::FolderImage));
        QCOMPARE(alpha->childCount(), 0);

        Press(*m_tree, alpha, Part::Icon);
        QCOMPARE(ChildTexts(alpha), (QSet<QString>{"Inner"}));

        // A folder without subfolders gets no children and is not expanded.
        DirNode* beta = Child(m_drive, "Beta");
        Press(*m_tree, beta, Part::Label);
        QCOMPARE(beta->childCount(), 0);
        QVERIFY(!beta->isExpanded());
    }

    // Name order, case aside, as a file manager shows folders; names alike but for case follow
    // their bytes, whatever order the file system lists them in.
    void subfoldersStandInNameOrder()
    {
        TempDir& root = m_platform->root;
        // "Alpha" comes before "alpha" because A has the smaller byte. The accented name comes
        // after "zeta" because letters are ordered by their code and not by a language's rules:
        // U+00E9 lies above z.
        for (const char* name : {"beta", "Alpha", "alpha", "Gamma", "\u00e9clair", "zeta"})
            root.MakeDir(std::string("drive/Names/") + name);
        Press(*m_tree, m_drive, Part::Label);
        DirNode* names = Child(m_drive, "Names");
        Press(*m_tree, names, Part::Label);
        QStringList texts;
        for (int i = 0; i < names->childCount(); ++i)
            texts << names->child(i)->text(0);
        QCOMPARE(texts, (QStringList{"Alpha", "alpha", "beta", "Gamma", "zeta", QString::fromUtf8("\u00e9clair")}));
    }

    void boxTicksTheNodeAndEverythingLoadedBelowIt()
    {
        Press(*m_tree, m_drive, Part::Label);
        DirNode* alpha = Child(m_drive, "Alpha");
        Press(*m_tree, alpha, Part::Label);
        DirNode* inner = Child(alpha, "Inner");

        Press(*m_tree, m_drive, Part::StateImage);
        for (DirNode* n : {m_drive, alpha, Child(m_drive, "Beta"), inner})
            QCOMPARE(n->StateIndex(), 2);
        QCOMPARE(m_tree->Root()->StateIndex(), 1);  // a child never changes its parent
        QCOMPARE(ChildTexts(inner), QSet<QString>());  // the box never loads
        QVERIFY(m_tree->AnyNodeTicked());

        // Unticking a folder leaves its drive ticked; the right button toggles like the left.
        Press(*m_tree, alpha, Part::StateImage, Qt::RightButton);
        QCOMPARE(alpha->StateIndex(), 1);
        QCOMPARE(inner->StateIndex(), 1);
        QCOMPARE(m_drive->StateIndex(), 2);

        // The nodes below take the drive's new state and are not each flipped: alpha and inner are
        // already unticked and stay so while the drive goes from 2 to 1.
        Press(*m_tree, m_drive, Part::StateImage);
        for (DirNode* n : {m_drive, alpha, inner})
            QCOMPARE(n->StateIndex(), 1);
        QVERIFY(!m_tree->AnyNodeTicked());
    }

    // A reload builds new child nodes from the disk, so the ticks and deeper levels of the old
    // ones are lost. The new ones take the state of the node that was pressed.
    void loadingAgainGivesTheNodesOwnStateAndDropsDeeperLevels()
    {
        Press(*m_tree, m_drive, Part::Label);
        DirNode* alpha = Child(m_drive, "Alpha");
        Press(*m_tree, alpha, Part::Label);
        Press(*m_tree, Child(alpha, "Inner"), Part::StateImage);
        QCOMPARE(Child(alpha, "Inner")->StateIndex(), 2);

        Press(*m_tree, m_drive, Part::StateImage);  // the drive ticked now: its reload is ticked
        // Beta was ticked along with the drive, so this press unticks it; after the reload it is
        // ticked again, like the drive.
        Press(*m_tree, Child(m_drive, "Beta"), Part::StateImage);
        Press(*m_tree, m_drive, Part::Label);
        QCOMPARE(ChildTexts(m_drive), (QSet<QString>{"Alpha", "Beta"}));
        for (int i = 0; i < m_drive->childCount(); ++i) {
            QCOMPARE(static_cast<DirNode*>(m_drive->child(i))->StateIndex(), 2);
            // Alpha had Inner loaded below it; the reload leaves it without children until it is
            // pressed again.
            QCOMPARE(m_drive->child(i)->childCount(), 0);
        }
    }

    void expandButtonNeverLoads()
    {
        Press(*m_tree, m_drive, Part::Label);
        // Kept to show that the click leaves the same node in place, where a reload would have put
        // a new one.
        QTreeWidgetItem* firstChild = m_drive->child(0);
        const QRect label = m_tree->visualItemRect(m_drive);
        // The expand button lies left of the node's own line, in the indent.
        QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, {}, QPoint(label.left() - 10, label.center().y()));
        QCOMPARE(m_drive->child(0), firstChild);
        QCOMPARE(m_drive->childCount(), 2);
        QCOMPARE(m_tree->HitTest(QPoint(label.left() - 10, label.center().y())), Part::Elsewhere);
    }

    void pressOnTheRootReloadsTheDrivesUntickedAndKeepsTheRootsState()
    {
        Press(*m_tree, m_tree->Root(), Part::StateImage);
        QCOMPARE(m_tree->Root()->StateIndex(), 2);
        QCOMPARE(m_drive->StateIndex(), 2);
        // This replaces the drive nodes, so m_drive must not be used after it; the new drive is
        // fetched from the root again.
        Press(*m_tree, m_tree->Root(), Part::Label);
        QCOMPARE(m_tree->Root()->StateIndex(), 2);
        QCOMPARE(m_tree->Root()->childCount(), 1);
        // Unlike the folders below a drive, which take the pressed node's state on a reload,
        // drives come back unticked even under a ticked root.
        QCOMPARE(static_cast<DirNode*>(m_tree->Root()->child(0))->StateIndex(), 1);
        // The root alone ticked still counts as something ticked.
        QVERIFY(m_tree->AnyNodeTicked());
    }

    void nodeStatesArePreOrderWithLevels()
    {
        Press(*m_tree, m_drive, Part::Label);
        Press(*m_tree, Child(m_drive, "Alpha"), Part::Label);
        Press(*m_tree, Child(m_drive, "Alpha"), Part::StateImage);
        const std::vector<TreeNodeState> states = m_tree->NodeStates();
        // The root, the drive, Alpha, Inner and Beta.
        QCOMPARE(states.size(), std::size_t(5));
        QCOMPARE(states[0].level, 0);
        QCOMPARE(states[1].level, 1);
        QCOMPARE(states[1].info.Path, m_platform->Drive());
        // Beta has no children, so Alpha stands at 2, or at 3 if Beta came first; Inner follows it
        // directly either way.
        int alphaAt = states[2].info.Path.ends_with("Alpha/") ? 2 : 3;
        QCOMPARE(states[alphaAt].stateIndex, 2);
        QCOMPARE(states[alphaAt + 1].level, 3);
        QCOMPARE(states[alphaAt + 1].stateIndex, 2);
    }

    // A branch as deep as a walk may go: ticking, reading the states and dropping it must not take
    // a stack frame per level.
    void aDeepBranchIsTickedReadAndDroppedLevelByLevel()
    {
        constexpr int kDepth = 100'000;
        DirNode* bottom = m_drive;
        for (int i = 0; i < kDepth; ++i) {
            // The nodes are made by hand, with no folders on disk behind them. addChild hands each
            // one to its parent, so they are freed with the branch.
            auto* child = new DirNode(DiskDirTree::Unticked, DiskDirTree::FolderImage, TDirectoryInfo{"d", "d/"});
            bottom->addChild(child);
            bottom = child;
        }
        Press(*m_tree, m_drive, Part::StateImage);
        QCOMPARE(bottom->StateIndex(), 2);
        const std::vector<TreeNodeState> states = m_tree->NodeStates();
        // The branch plus the root and the drive. The drive is at level 1, so the bottom node is
        // at kDepth + 1.
        QCOMPARE(states.size(), std::size_t(kDepth + 2));
        QCOMPARE(states.back().level, kDepth + 1);
        QCOMPARE(states.back().stateIndex, 2);

        // A QTreeWidgetItem deletes its children in its destructor, one nested call per level, so
        // just deleting the top of such a branch could exhaust the stack. The bottom pointer is
        // dangling from here on.
        Press(*m_tree, m_drive, Part::Label);  // the reload drops the branch
        QCOMPARE(ChildTexts(m_drive), (QSet<QString>{"Alpha", "Beta"}));
    }

private:
    // Declared before the tree so that it is destroyed after it, the same order as in cleanup.
    std::unique_ptr<FakePlatform> m_platform;
    std::unique_ptr<DiskDirTree> m_tree;
    // Owned by the tree. It is fetched anew in init, and a reload of the drives ends its life.
    DirNode* m_drive = nullptr;
};

// Written out in place of Qt's ready-made test main so that PrepareApplication runs before the
// first widget is made. The application object has to exist before any widget does.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    PrepareApplication(app);
    FolderTreeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "foldertree_test.moc"
