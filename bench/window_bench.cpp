// The window's cost on a large result: the real main window, offscreen, over one folder as its
// only drive. Ticks the drive, clicks Scan Now, waits for the end, then clicks the list's column
// headers. Prints the rows, the peak resident memory and the time of each column click.
//
//   QT_QPA_PLATFORM=offscreen window_bench FOLDER
#include "criteriapage.h"
#include "desktop.h"
#include "drives.h"
#include "foldertree.h"
#include "linuxfilesystem.h"
#include "mainwindow.h"
#include "memorytuning.h"
#include "platformservices.h"
#include "resultspage.h"
#include "duplicatesview.h"
#include "duplicatesmodel.h"
#include "settingsstore.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

using namespace twinsift;

namespace {

long PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char* argv[])
{
    // As the program itself starts.
    UseOneHeapForAllThreads();
    KeepFreedMemoryForReuse();
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_bench FOLDER\n");
        return 2;
    }
    const std::string folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath().toStdString() + "/";
    const QTemporaryDir settingsFolder;
    LinuxFileSystem fs;
    StaticDriveSource drives(std::vector<FixedDrive>{{"Local Disk (" + folder + ")", folder}});
    RecordingDesktop desktop;
    SettingsStore settings(settingsFolder.filePath(QStringLiteral("settings.json")));
    // No digest cache: every file is read, as twinsift-cli --no-cache does.
    PlatformServices platform{fs, drives, desktop, settings, QCoreApplication::applicationDirPath().toStdString() + "/"};

    TFrm_Main window(platform);
    window.show();
    DiskDirTree* tree = window.Criteria->tvDiskDir;
    const QRect box = tree->PartRect(static_cast<DirNode*>(tree->Root()->child(0)), DiskDirTree::NodePart::StateImage);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, box.center());

    QEventLoop ended;
    QObject::connect(&window, &TFrm_Main::ScanEnded, &ended, &QEventLoop::quit);
    const auto scanStart = std::chrono::steady_clock::now();
    window.ScanNowButtonClick();
    ended.exec();
    const double scanMs = MillisecondsSince(scanStart);
    const int rows = window.Results->Model->rowCount();
    std::printf("scan: %.0f ms, %d rows, peak %ld MB\n", scanMs, rows, PeakMegabytes());

    // Clicks on the headers as the user makes them: by name and path at once, while the scan's
    // thread still hands its freed memory back; then, once it has, by size, and by name and path
    // again (reversed), and by date.
    QHeaderView* header = window.Results->DuplicatesListView->horizontalHeader();
    for (const int column : {0, -1, 1, 0, 2}) {
        if (column < 0) {
            QTest::qWait(3000);
            continue;
        }
        const QPoint at(header->sectionViewportPosition(column) + 10, header->height() / 2);
        const auto start = std::chrono::steady_clock::now();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
        std::printf("column %d click: %.0f ms\n", column, MillisecondsSince(start));
    }
    std::printf("peak %ld MB\n", PeakMegabytes());
    return 0;
}
