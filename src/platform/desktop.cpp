#include "desktop.h"

#include <QDesktopServices>
#include <QProcess>
#include <QString>
#include <QUrl>

namespace twinsift {

bool SystemDesktop::OpenPath(const std::string& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

bool SystemDesktop::OpenUrl(const std::string& url)
{
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

bool SystemDesktop::StartProgram(const std::string& program)
{
    return QProcess::startDetached(QString::fromStdString(program), {});
}

}  // namespace twinsift
