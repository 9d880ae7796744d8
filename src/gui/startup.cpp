#include "startup.h"

#include "appsettings.h"
#include "mainwindow.h"
#include "startwindow.h"
#include "windowlook.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QThread>
#include <QWindow>

#include <memory>

namespace twinsift {
namespace {

// A window is mapped some time after show(); one pass over the pending events can come before
// the server exposes it, and the slow start-up work after it would then leave the window blank.
// So wait, with a bound, until the window is exposed, and paint it at once.
void ShowPainted(QWidget& window)
{
    window.show();
    QElapsedTimer waited;
    waited.start();
    const auto exposed = [&window] { return window.windowHandle() && window.windowHandle()->isExposed(); };
    while (!exposed() && waited.elapsed() < 2000) {
        QApplication::processEvents();
        if (!exposed())
            QThread::msleep(10);
    }
    window.repaint();
    QApplication::processEvents();
}

}  // namespace

void PrepareApplication(QApplication& app)
{
    // No display name: Qt would append it to every window title, and the titles are complete.
    QApplication::setApplicationName(QStringLiteral("Twinsift"));
    QApplication::setOrganizationName(QStringLiteral("Tarkeld"));
    QApplication::setDesktopFileName(QStringLiteral(TWINSIFT_APP_ID));
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/images/app-icon-%1.png").arg(size));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("twinsift"), icon));
    InstallFontSubstitutes();
    app.setFont(PixelFont(QStringLiteral("MS Sans Serif"), 11));
}

int RunTwinsift(QApplication& app, PlatformServices& platform, const UpdateCheck& updateCheck)
{
    PrepareApplication(app);

    auto splash = std::make_unique<TFrm_Start>();
    ShowPainted(*splash);

    const TMyRegistryInfo settings = LoadSettings(platform.settings);
    const TDM dm(settings, updateCheck, splash.get());
    splash.reset();
    if (dm.EndRequested())
        return 0;  // the updater has taken over; the main window is never shown

    TFrm_Main main(platform);
    main.show();
    return QApplication::exec();
}

}  // namespace twinsift
