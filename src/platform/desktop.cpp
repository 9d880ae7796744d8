#include "desktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QUrl>

#include <utility>

namespace twinsift {
namespace {

// A file URL made from the path's bytes, so a name that is not UTF-8 still reaches the file.
QUrl LocalFileUrl(const std::string& path)
{
    const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

void Report(const OpenFailed& failed)
{
    if (failed)
        failed();
}

// Hands a URL to xdg-open, which finds the desktop's handler for it. Its exit status is the
// only word on whether a handler took the URL, so it is awaited (without blocking) rather than
// started detached; a missing xdg-open is a failure too. The process is never deleted while it
// runs: a handler xdg-open waits for outlives this program rather than being killed with it.
void RunXdgOpen(const QUrl& url, OpenFailed failed)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty()) {
        Report(failed);
        return;
    }
    auto* process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::finished, [process, failed](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            Report(failed);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, [process, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        Report(failed);
        process->deleteLater();
    });
    process->start(program, {QString::fromLatin1(url.toEncoded())});
}

}  // namespace

void SystemDesktop::OpenPath(const std::string& path, OpenFailed failed)
{
    RunXdgOpen(LocalFileUrl(path), std::move(failed));
}

void SystemDesktop::ShowInFolder(const std::string& file, const std::string& folder, OpenFailed failed)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        OpenPath(folder, std::move(failed));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QString::fromLatin1(LocalFileUrl(file).toEncoded())} << QString();
    // The answer comes later; the window does not wait for a file manager that is starting up.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), nullptr);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [this, watcher, folder, failed] {
        if (QDBusPendingReply<>(*watcher).isError())
            OpenPath(folder, failed);
        watcher->deleteLater();
    });
}

void SystemDesktop::OpenUrl(const std::string& url, OpenFailed failed)
{
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid()) {
        Report(failed);
        return;
    }
    RunXdgOpen(parsed, std::move(failed));
}

bool SystemDesktop::StartProgram(const std::string& program)
{
    return QProcess::startDetached(QString::fromStdString(program), {});
}

}  // namespace twinsift
