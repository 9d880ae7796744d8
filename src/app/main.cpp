#include "commandline.h"
#include "desktop.h"
#include "digestcache.h"
#include "drives.h"
#include "linuxfilesystem.h"
#include "linuxtrash.h"
#include "memorytuning.h"
#include "platformservices.h"
#include "settingsstore.h"
#include "startup.h"
#include "startupcheck.h"
#include "updatechannel.h"

#include <QApplication>
#include <QFile>

#include <iostream>

int main(int argc, char* argv[])
{
    // --help and --version need no display: they are answered before the application exists.
    if (const auto answered = twinsift::AnswerWithoutWindow({argv, static_cast<std::size_t>(argc)},
                                                            twinsift::update::BuiltVersion().toStdString(), std::cout))
        return *answered;
    twinsift::UseOneHeapForAllThreads();
    twinsift::KeepFreedMemoryForReuse();
    QApplication app(argc, argv);
    twinsift::LinuxFileSystem fs;
    twinsift::LinuxDriveSource drives;
    twinsift::SystemDesktop desktop;
    twinsift::SettingsStore settings;
    twinsift::LinuxTrash trash(twinsift::LinuxTrash::DefaultDataHome());
    twinsift::PlatformServices platform{fs, drives, desktop, settings,
                                        QCoreApplication::applicationDirPath().toStdString() + "/", &trash,
                                        twinsift::DigestCache::DefaultFolder()};
#ifdef TWINSIFT_PACKAGED
    // The package manager that installed this program also updates it.
    const twinsift::UpdateCheck updateCheck;
#else
    const twinsift::UpdateCheck updateCheck = [&settings, &desktop](QWidget* splash) {
        return twinsift::update::RunStartupUpdateCheck(settings, desktop, splash);
    };
    // Whatever the setting says about the check: an update cut short is never left half done.
    twinsift::update::RepairInterruptedUpdateAtStart(
        QCoreApplication::applicationDirPath(), settings,
        [&trash](const QString& path) { return trash.MoveToTrashAsItIs(QFile::encodeName(path).toStdString()); });
#endif
    return twinsift::RunTwinsift(app, platform, updateCheck);
}
