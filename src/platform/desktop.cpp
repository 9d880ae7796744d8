#include "desktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QProcess>
#include <QString>
#include <QUrl>

namespace twinsift {
namespace {

// A file URL made from the path's bytes, so a name that is not UTF-8 still reaches the file.
QUrl LocalFileUrl(const std::string& path)
{
    const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

}  // namespace

bool SystemDesktop::OpenPath(const std::string& path)
{
    return QDesktopServices::openUrl(LocalFileUrl(path));
}

void SystemDesktop::ShowInFolder(const std::string& file, const std::string& folder)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        OpenPath(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QString::fromLatin1(LocalFileUrl(file).toEncoded())} << QString();
    // The answer comes later; the window does not wait for a file manager that is starting up.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), nullptr);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [this, watcher, folder] {
        if (QDBusPendingReply<>(*watcher).isError())
            OpenPath(folder);
        watcher->deleteLater();
    });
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
