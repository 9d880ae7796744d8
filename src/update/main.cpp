/*
 * Starts the updater: creates the application, asks for the update channel, and either ends with
 * code 1 or shows the window and runs the event loop. A missing channel is reported on stderr and
 * in a box, so the reason can be seen with or without a terminal. The window reaches settings,
 * desktop, trash and quitting only through the environment passed to it.
 */
#include "desktop.h"
#include "linuxtrash.h"
#include "mainform.h"
#include "settingsstore.h"
#include "updatechannel.h"
#include "updatemessages.h"

#include <QApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarkeld Update"));
    // The window's close question decides when the program ends, not the last window closing.
    QApplication::setQuitOnLastWindowClosed(false);

    const twinsift::update::ChannelChoice choice = twinsift::update::BuiltInChannel();
    if (!choice.channel) {
        std::fprintf(stderr, "Update: updates are off: %s.\n", qPrintable(choice.whyOff));
        twinsift::update::ShowBox(nullptr, QStringLiteral("Tarkeld Update"),
                                  QStringLiteral("This copy of Tarkeld Twinsift takes no updates: %1.\n\nNo file was changed.")
                                      .arg(choice.whyOff),
                                  QMessageBox::Warning, QMessageBox::Ok);
        return 1;
    }

    // These three are made before the form and so destroyed after it: the form is given pointers
    // to the first two, and its discard callback holds a reference to the trash.
    twinsift::SettingsStore settings;
    twinsift::SystemDesktop desktop;
    twinsift::LinuxTrash trash(twinsift::LinuxTrash::DefaultDataHome());
    const auto discardOldBackup = [&trash](const QString& path) {
        return trash.MoveToTrashAsItIs(QFile::encodeName(path).toStdString());
    };

    twinsift::update::TMainForm form({.programFolder = QApplication::applicationDirPath(),
                                      .baseUrl = choice.channel->baseUrl,
                                      .publicKey = choice.channel->publicKey,
                                      .builtVersion = twinsift::update::BuiltVersion(),
                                      .settings = &settings,
                                      .desktop = &desktop,
                                      .discardOldBackup = discardOldBackup,
                                      .requestQuit = [] { QApplication::quit(); }});
    form.show();
    return QApplication::exec();
}
