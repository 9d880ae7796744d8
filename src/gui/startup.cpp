#include "startup.h"

#include "appsettings.h"
#include "mainwindow.h"
#include "startwindow.h"
#include "windowlook.h"

#include <QApplication>
#include <QIcon>

#include <memory>

namespace twinsift {

void PrepareApplication(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("Twinsift"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tarkeld Twinsift"));
    QApplication::setOrganizationName(QStringLiteral("Tarkeld"));
    QApplication::setDesktopFileName(QStringLiteral("twinsift"));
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
    splash->show();
    QApplication::processEvents();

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
