/*
 * Builds the fixed-size About box: one picture label fills it and doubles as the drag handle,
 * while a picture button over it ends the dialog through accept().
 */
#include "aboutwindow.h"

#include "imagebutton.h"
#include "pictures.h"
#include "windowlook.h"

#include <QLabel>

namespace twinsift {

TFrm_About::TFrm_About(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setFixedSize(493, 350);
    setWindowTitle(QStringLiteral("About Tarkeld Twinsift"));
    Image1 = new QLabel(this);
    Image1->setGeometry(rect());
    Image1->setPixmap(ArtPixmap(QStringLiteral("images/about.png")));
    // A left press moves the window; a click that does not is not taken as "close".
    MakeWindowDragHandle(Image1);

    // Created after Image1, so it stacks above the picture and gets the clicks that fall on it.
    OKBtn = new TImageEx(this);
    OKBtn->setGeometry(336, 259, 95, 25);
    OKBtn->setCursor(Qt::PointingHandCursor);
    LoadJpgResource(OKBtn, QStringLiteral("OK"), QStringLiteral("JPG"));
    connect(OKBtn, &TImageEx::MouseEnter, this, [this] { LoadJpgResource(OKBtn, QStringLiteral("OK1"), QStringLiteral("JPG")); });
    connect(OKBtn, &TImageEx::MouseLeave, this, [this] { LoadJpgResource(OKBtn, QStringLiteral("OK"), QStringLiteral("JPG")); });
    connect(OKBtn, &TImageEx::Click, this, &QDialog::accept);

    ApplyRoundedOutline(this);
    if (owner) {
        const QWidget* main = owner->window();
        // Lines up the two centres: an 800x600 window at (100, 100) has its centre at (499, 399),
        // this box at (246, 174), so it moves to (253, 225).
        move(main->geometry().center() - rect().center());
    }
}

}  // namespace twinsift
