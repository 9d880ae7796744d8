#include "desktophandoff.h"

#include "desktop.h"
#include "messagebox.h"
#include "rowtexts.h"

#include <QPointer>
#include <QWidget>

namespace twinsift {
namespace {

// The box for a hand-off that failed; `what` is "folder", "file" or "web address" and `shown`
// the target as the window shows it.
OpenFailed SayWhenFailed(QWidget* window, const QString& what, const QString& shown)
{
    return [window = QPointer<QWidget>(window), what, shown] {
        if (!window)
            return;
        ShowMessageBox(window, ErrorCaption(),
                       QStringLiteral("The %1 could not be opened:\r%2\r\r"
                                      "The desktop found no program to open it with, or the program failed. "
                                      "Twinsift hands folders, files and web addresses to xdg-open "
                                      "(Debian package xdg-utils).")
                           .arg(what, shown),
                       QMessageBox::Warning, QMessageBox::Ok);
    };
}

}  // namespace

void OpenFolderOnDesktop(QWidget* window, Desktop& desktop, const std::string& folder)
{
    desktop.OpenPath(folder, SayWhenFailed(window, QStringLiteral("folder"), PathText(folder)));
}

void OpenFileOnDesktop(QWidget* window, Desktop& desktop, const std::string& file)
{
    desktop.OpenPath(file, SayWhenFailed(window, QStringLiteral("file"), PathText(file)));
}

void ShowFileInFolderOnDesktop(QWidget* window, Desktop& desktop, const std::string& file, const std::string& folder)
{
    // Failing, the desktop could not even open the folder, so the box names the folder.
    desktop.ShowInFolder(file, folder, SayWhenFailed(window, QStringLiteral("folder"), PathText(folder)));
}

void OpenWebAddressOnDesktop(QWidget* window, Desktop& desktop, const std::string& url)
{
    desktop.OpenUrl(url, SayWhenFailed(window, QStringLiteral("web address"), QString::fromStdString(url)));
}

}  // namespace twinsift
