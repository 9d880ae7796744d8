/*
 * Builds a frameless splash window filled by one picture, with rounded corners, centred in the
 * primary screen's available area.
 */
#include "startwindow.h"

#include "pictures.h"
#include "windowlook.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace twinsift {

TFrm_Start::TFrm_Start(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    // Set first, because the picture, the outline and the centring all read this size.
    setFixedSize(452, 252);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* picture = new QLabel(this);
    picture->setGeometry(rect());
    picture->setPixmap(ArtPixmap(QStringLiteral("images/splash.png")));
    ApplyRoundedOutline(this);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

}  // namespace twinsift
