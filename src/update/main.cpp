#include "desktop.h"
#include "linuxfilesystem.h"
#include "linuxtrash.h"
#include "mainform.h"
#include "settingsstore.h"
#include "signature.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarkeld Update"));
    // The window's close question decides when the program ends, not the last window closing.
    QApplication::setQuitOnLastWindowClosed(false);

    twinsift::SettingsStore settings;
    twinsift::SystemDesktop desktop;
    twinsift::LinuxFileSystem fileSystem;
    twinsift::LinuxTrash trash(twinsift::LinuxTrash::DefaultDataHome());
    const auto discardOldBackup = [&](const QString& path) {
        const std::string name = path.toStdString();
        const auto status = fileSystem.StatFile(name);
        return status && trash.MoveToTrash(name, *status).Trashed();
    };

    twinsift::update::TMainForm form({QApplication::applicationDirPath(), twinsift::update::UpdateBaseUrl(),
                                      twinsift::update::BuiltInPublicKey(), twinsift::update::kUpdaterTimeouts, &settings,
                                      &desktop, discardOldBackup, [] { QApplication::quit(); }});
    form.show();
    return QApplication::exec();
}
