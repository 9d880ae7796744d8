// twinsift-screenshots DIR: drives the real windows off screen over a made-up folder and writes a
// PNG of every window and page into DIR, for reviewing the look without a display.

#include "aboutwindow.h"
#include "criteriapage.h"
#include "deletionflow.h"
#include "desktop.h"
#include "drives.h"
#include "duplicatesmodel.h"
#include "duplicatesview.h"
#include "foldertree.h"
#include "gatedfilesystem.h"
#include "linuxfilesystem.h"
#include "linuxtrash.h"
#include "mainwindow.h"
#include "messagebox.h"
#include "platformservices.h"
#include "propertywindow.h"
#include "resultspage.h"
#include "settingsstore.h"
#include "startup.h"
#include "startwindow.h"
#include "updaterwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

using namespace twinsift;

namespace {

// Creates the missing folders above the file first, since QFile does not. A file that cannot be
// opened is skipped without a message.
void WriteFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

// A small home folder with a few copies in it.
void MakeFixture(const QString& drive)
{
    // Seven files in three groups of equal content: three photos, two songs, two reports. The
    // other three have content of their own, and Projects holds only such a file, which the last
    // scan relies on.
    const QByteArray photo(48 * 1024, 'p');
    const QByteArray song(3 * 1024 * 1024 + 77, 's');
    const QByteArray report(1536, 'r');
    WriteFile(drive + "/Photos/2023/beach.jpg", photo);
    WriteFile(drive + "/Photos/Backup/beach.jpg", photo);
    WriteFile(drive + "/Desktop/beach (copy).jpg", photo);
    WriteFile(drive + "/Music/Album/track01.mp3", song);
    WriteFile(drive + "/Downloads/track01.mp3", song);
    WriteFile(drive + "/Documents/report.odt", report);
    WriteFile(drive + "/Documents/Old/report-final.odt", report);
    WriteFile(drive + "/Documents/notes.txt", "unique");
    WriteFile(drive + "/Projects/readme.md", "unique too");
    WriteFile(drive + "/Videos/clip.mkv", QByteArray(200 * 1024, 'v'));
}

// Keeps the window's events running while it waits, so queued signals and repaints arrive. Asks
// `done` once more at the end, so the result tells whether the condition holds, not whether time
// ran out.
bool PumpUntil(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// The condition is never met, so this runs events for the full time.
void Pump(int ms)
{
    PumpUntil([] { return false; }, ms);
}

bool Save(QWidget* window, const QString& file)
{
    const QPixmap face = window->grab();
    QImage image(face.size(), QImage::Format_ARGB32_Premultiplied);
    // With the same pixel ratio the pixmap and the mask, both placed in logical units, land on the
    // right pixels.
    image.setDevicePixelRatio(face.devicePixelRatio());
    image.fill(Qt::transparent);
    QPainter painter(&image);
    if (!window->mask().isEmpty())
        painter.setClipRegion(window->mask());  // the rounded outline, as the screen shows it
    painter.drawPixmap(0, 0, face);
    painter.end();
    const bool ok = image.save(file);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
    return ok;
}

// A trash that holds the deletion at its second file until released, so the progress can be seen.
class HeldTrash final : public Trash {
public:
    explicit HeldTrash(Trash& inner) : m_inner(inner) {}

    // Holds its caller on the second call, after one file has gone through, and passes every call
    // on to the inner trash. It has to run on another thread than the one that calls Release(), or
    // the wait would never end.
    TrashOutcome MoveToTrash(const std::string& path, const FileStamp& expected, const ScanRoot* given) override
    {
        if (++m_calls == 2) {
            m_holding = true;
            while (!m_released)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            m_holding = false;
        }
        return m_inner.MoveToTrash(path, expected, given);
    }

    bool Holding() const { return m_holding; }
    void Release() { m_released = true; }

private:
    Trash& m_inner;
    std::atomic<int> m_calls{0};
    // Atomic, as one thread sets each flag while another polls it.
    std::atomic<bool> m_holding{false};
    std::atomic<bool> m_released{false};
};

// Looks only at direct children already in the tree, so LoadSubFolders has to run on `node` first.
// Returns null when no child has exactly this text.
DirNode* Child(DirNode* node, const QString& text)
{
    for (int i = 0; i < node->childCount(); ++i)
        if (node->child(i)->text(0) == text)
            return static_cast<DirNode*>(node->child(i));
    return nullptr;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: twinsift-screenshots FOLDER\n");
        return 2;
    }
    // Has to happen before QApplication is built, which picks its platform then. A value the user
    // has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PrepareApplication(app);
    // Windows open and close one after another here, and none of these closings may end the
    // application.
    QApplication::setQuitOnLastWindowClosed(false);

    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(out);
    // Holds the made-up drive, the settings and the trash's data, and is removed with all of them
    // at the end of the run.
    QTemporaryDir temp;
    const QString drive = temp.path() + "/home";
    MakeFixture(drive);

    LinuxFileSystem real;
    GatedFileSystem fs(real, (drive + "/Videos").toStdString());
    StaticDriveSource drives({{"Local Disk (" + drive.toStdString() + ")", drive.toStdString() + "/"}});
    RecordingDesktop desktop;
    SettingsStore settings(temp.path() + "/config/settings.json");
    LinuxTrash realTrash((temp.path() + "/data").toStdString());
    HeldTrash trash(realTrash);
    PlatformServices platform{fs, drives, desktop, settings, temp.path().toStdString() + "/program/", &trash};

    // &= does not short-circuit, so every later picture is still attempted after one has failed.
    bool ok = true;
    {
        TFrm_Start splash;
        splash.show();
        Pump(50);
        ok &= Save(&splash, out + "/splash.png");
    }

    TFrm_Main window(platform);
    fs.SetControl(&window.Control());
    window.show();
    Pump(100);

    // Criteria: the drive opened one level, Documents opened and ticked.
    DiskDirTree* tree = window.Criteria->tvDiskDir;
    auto* driveNode = static_cast<DirNode*>(tree->Root()->child(0));
    tree->LoadSubFolders(driveNode);
    if (DirNode* documents = Child(driveNode, "Documents")) {
        tree->LoadSubFolders(documents);
        documents->SetStateIndex(DiskDirTree::Ticked);
        DiskDirTree::SetSubtreeState(documents);
        tree->setCurrentItem(documents);
    }
    Pump(50);
    ok &= Save(&window, out + "/criteria.png");

    // Scanning: the whole drive, held at the Videos folder while the counters show.
    driveNode->SetStateIndex(DiskDirTree::Ticked);
    DiskDirTree::SetSubtreeState(driveNode);
    bool ended = false;
    // Connected before the click, so that the end of the scan cannot be missed. The connection
    // stays and serves the second scan too, once `ended` is reset.
    QObject::connect(&window, &TFrm_Main::ScanEnded, [&ended] { ended = true; });
    window.ScanNowButtonClick();
    PumpUntil([&fs] { return fs.Holding(); }, 5000);
    Pump(1100);
    ok &= Save(&window, out + "/scanning.png");

    fs.Release();
    ok &= PumpUntil([&ended] { return ended; }, 10000);
    Pump(50);
    ok &= Save(&window, out + "/results.png");

    // Results with marks: every copy but the first of each group.
    window.Results->cbSelectAllDel->setChecked(true);
    Pump(50);
    ok &= Save(&window, out + "/results-marked.png");

    // The list's context menu on a file row, and that file's properties.
    {
        DuplicatesListView* view = window.Results->DuplicatesListView;
        const QPoint point = view->visualRect(window.Results->Model->index(1, 1)).center();
        // The event takes the same spot twice: in the viewport's coordinates, which visualRect
        // gives, and on the screen.
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, point, view->viewport()->mapToGlobal(point));
        QApplication::sendEvent(view->viewport(), &menuEvent);
        Pump(50);
        ok &= Save(view->ContextMenu(), out + "/results-menu.png");
        view->ContextMenu()->close();
        view->PropertyAction->trigger();
        Pump(50);
        // The property window is not handed back by the action, so it is found by its type among
        // the application's top-level windows.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* property = qobject_cast<TFrm_Property*>(top)) {
                ok &= Save(property, out + "/property.png");
                property->close();
            }
        Pump(50);
    }

    // Deleting, held at its second file; one marked copy vanished meanwhile, so it fails.
    for (auto row = window.ResultRows.rbegin(); row != window.ResultRows.rend(); ++row)
        if (row->Kind == 1 && row->Marked) {
            // Searched from the back, so the last marked file in the list is the one that
            // disappears.
            QFile::remove(QString::fromStdString(row->Path()));
            break;
        }
    bool deleted = false;
    auto* deletion = window.findChild<DeletionFlow*>();
    QObject::connect(deletion, &DeletionFlow::DeletionEnded, [&deleted] { deleted = true; });
    // Answers the questions with Yes, as nobody is there to click. The hook stays until the
    // deletion has ended and the earlier one is then put back.
    const MessageBoxHook previous = SetMessageBoxHook([](const MessageBoxRequest&) { return QMessageBox::Yes; });
    deletion->DeleteButtonClick();
    PumpUntil([&trash] { return trash.Holding(); }, 5000);
    Pump(200);
    ok &= Save(&window, out + "/deleting.png");
    // The picture is taken while the deletion stands still; from here on no call is held, and it
    // can run to its end.
    trash.Release();
    ok &= PumpUntil([&deleted] { return deleted; }, 10000);
    SetMessageBoxHook(previous);
    Pump(50);
    ok &= Save(&window, out + "/report-deletion.png");

    // Report: a scan of a folder without copies.
    window.FinishButtonClick();
    // The drive's node is fetched again instead of using driveNode, so nothing here depends on the
    // tree having kept its nodes.
    tree->LoadSubFolders(static_cast<DirNode*>(tree->Root()->child(0)));
    if (DirNode* projects = Child(static_cast<DirNode*>(tree->Root()->child(0)), "Projects"))
        projects->SetStateIndex(DiskDirTree::Ticked);
    ended = false;
    window.ScanNowButtonClick();
    ok &= PumpUntil([&ended] { return ended; }, 10000);
    Pump(50);
    ok &= Save(&window, out + "/report.png");

    {
        TFrm_About about(&window);
        // Shown with show(), which returns at once, so the lines below can take the picture.
        about.show();
        Pump(50);
        ok &= Save(&about, out + "/about.png");
    }

    // The updater is a program of its own; its window is drawn part-way through an update.
    const bool updater = update::RenderUpdaterWindowPng(out + "/updater.png");
    if (updater)
        std::printf("wrote %s\n", qPrintable(out + "/updater.png"));
    ok &= updater;
    return ok ? 0 : 1;
}
