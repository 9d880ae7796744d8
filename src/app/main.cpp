#include "desktop.h"
#include "drives.h"
#include "linuxfilesystem.h"
#include "linuxtrash.h"
#include "platformservices.h"
#include "settingsstore.h"
#include "startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    twinsift::LinuxFileSystem fs;
    twinsift::LinuxDriveSource drives;
    twinsift::SystemDesktop desktop;
    twinsift::SettingsStore settings;
    twinsift::LinuxTrash trash(twinsift::LinuxTrash::DefaultDataHome());
    twinsift::PlatformServices platform{fs, drives, desktop, settings,
                                        QCoreApplication::applicationDirPath().toStdString() + "/", &trash};
    return twinsift::RunTwinsift(app, platform, twinsift::UpdateCheck{});
}
