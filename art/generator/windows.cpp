// Whole-window pictures: the splash, the About picture and the updater's side picture.
// All three share the header's blue and the mark, so the program's three faces match.

#include "palette.h"
#include "pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QSvgRenderer>

#include <memory>

namespace art {
namespace {

using namespace palette;

// Holds the one logo the pictures share. It is handed out by reference, so loadLogo can fill it
// and drawLogo read it; until a load succeeds it is null.
std::unique_ptr<QSvgRenderer> &logoRenderer()
{
    static std::unique_ptr<QSvgRenderer> renderer;
    return renderer;
}

// The blue ground of the splash and of the About header: light from the upper right.
void paintBlueGround(QPainter &painter, const QRectF &area)
{
    QLinearGradient fill(area.topLeft(), area.bottomRight());
    fill.setColorAt(0, QColor(30, 114, 168));
    fill.setColorAt(1, QColor(0, 50, 104));
    painter.fillRect(area, fill);

    // The centre sits above the top edge, 80 in from the right, so only the lower part of the glow
    // falls inside. For the splash that is (372, -60) with a radius of 452 * 0.75 = 339.
    QRadialGradient glow(QPointF(area.right() - 80, area.top() - 60), area.width() * 0.75);
    glow.setColorAt(0, QColor(255, 255, 255, 60));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillRect(area, glow);

    // Both rings are centred 10 below the area and reach far past it. On the About picture the
    // outer one, with radius 132 * 0.85 = 112 around y = 142, would run down to about y = 254 over
    // the notice without the clip; the restore lifts the clip again for the caller.
    painter.save();
    painter.setClipRect(area);
    painter.setBrush(Qt::NoBrush);
    const QPointF centre(area.right() - 70, area.bottom() + 10);
    painter.setPen(QPen(QColor(255, 255, 255, 20), 14));
    painter.drawEllipse(centre, area.height() * 0.62, area.height() * 0.62);
    painter.setPen(QPen(QColor(255, 255, 255, 12), 8));
    painter.drawEllipse(centre, area.height() * 0.85, area.height() * 0.85);
    painter.restore();
}

// Writes from `at`, the left end of the baseline. The spacing grows with the size: 3.6 pixels at
// size 12, 3.3 at size 11.
void drawMakerLine(QPainter &painter, QPointF at, qreal pixelSize)
{
    QFont maker = uiFont(pixelSize, true);
    maker.setLetterSpacing(QFont::AbsoluteSpacing, pixelSize * 0.3);
    painter.setFont(maker);
    painter.setPen(kOutline);
    painter.drawText(at, QStringLiteral("TARKELD"));
}

// Draws the name twice, first as a dark half-transparent shadow moved by 1 and 1.5 pixels, then in
// white on top; in the other order the shadow would cover the letters.
void drawProductName(QPainter &painter, QPointF at, qreal pixelSize)
{
    painter.setFont(brandFont(pixelSize));
    painter.setPen(QColor(0, 30, 64, 120));
    painter.drawText(at + QPointF(1, 1.5), QStringLiteral("Twinsift"));
    painter.setPen(Qt::white);
    painter.drawText(at, QStringLiteral("Twinsift"));
}

const QString kTagline = QStringLiteral("Find duplicate files. Reclaim your disk.");

// Paints from back to front in the fixed 452 x 252 coordinates that windowPictures gives as this
// picture's size; the two have to change together.
void paintSplash(QPainter &painter, const Facts &facts)
{
    paintBlueGround(painter, QRectF(0, 0, 452, 252));
    drawLogo(painter, QRectF(34, 48, 108, 108));
    drawMakerLine(painter, QPointF(163, 82), 12);
    drawProductName(painter, QPointF(158, 128), 46);
    painter.setFont(uiFont(15));
    painter.setPen(kPaleText);
    painter.drawText(QPointF(162, 154), kTagline);

    // Bottom strip: version and year at the left, what is happening at the right.
    painter.fillRect(QRectF(0, 210, 452, 42), QColor(0, 20, 48, 70));
    painter.fillRect(QRectF(0, 210, 452, 1), QColor(255, 255, 255, 36));
    painter.setFont(uiFont(12));
    painter.setPen(kOutline);
    // The text starts below the one-pixel line at y = 210 and is centred in the 41 pixels left.
    // Passing both values to one arg() call fills %1 and %2 in a single pass, so a percent sign in
    // the version cannot be taken for a placeholder.
    painter.drawText(QRectF(24, 211, 300, 41), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Version %1   \u00B7   \u00A9 %2 Tarkeld").arg(facts.version, facts.year));
    painter.setPen(QColor(255, 255, 255, 220));
    painter.drawText(QRectF(228, 211, 200, 41), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Starting\u2026"));
}

void paintUpdaterPicture(QPainter &painter)
{
    const QRectF area(0, 0, 113, 227);
    QLinearGradient fill(0, 0, 0, 227);
    fill.setColorAt(0, QColor(30, 114, 168));
    fill.setColorAt(1, QColor(0, 46, 98));
    painter.fillRect(area, fill);
    QRadialGradient glow(QPointF(100, -20), 150);
    glow.setColorAt(0, QColor(255, 255, 255, 56));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillRect(area, glow);

    drawLogo(painter, QRectF(24, 20, 65, 65));
    painter.setFont(brandFont(17));
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 92, 113, 24), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Twinsift"));
    painter.setFont(uiFont(13));
    painter.setPen(kPaleText);
    painter.drawText(QRectF(0, 114, 113, 18), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Update"));

    // A download arrow into a tray: what this window is doing.
    painter.setBrush(Qt::NoBrush);
    QPen pen(kOutline, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    // Arrow and tray are built around x = 56.5, the middle of 113: the head reaches 9.5 to each
    // side and the tray 16.5.
    painter.drawLine(QPointF(56.5, 146), QPointF(56.5, 170));
    painter.drawPolyline(QPolygonF({QPointF(47, 161), QPointF(56.5, 171), QPointF(66, 161)}));
    painter.drawPolyline(QPolygonF({QPointF(40, 170), QPointF(40, 180), QPointF(73, 180), QPointF(73, 170)}));

    QFont maker = uiFont(10, true);
    maker.setLetterSpacing(QFont::AbsoluteSpacing, 2.5);
    painter.setFont(maker);
    painter.setPen(kOutline);
    painter.drawText(QRectF(0, 200, 113, 16), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("TARKELD"));
}

} // namespace

// Tries the file in a renderer of its own and stores it only when it is valid, so a failed load
// returns false and leaves an earlier logo in place.
bool loadLogo(const QString &svgFile)
{
    auto renderer = std::make_unique<QSvgRenderer>(svgFile);
    if (!renderer->isValid())
        return false;
    logoRenderer() = std::move(renderer);
    return true;
}

void drawLogo(QPainter &painter, const QRectF &target)
{
    // Debug builds stop here when no logo is loaded; in a release build the check is compiled out
    // and the next line would use a null pointer.
    Q_ASSERT_X(logoRenderer(), "drawLogo", "loadLogo must succeed before any picture is painted");
    logoRenderer()->render(&painter, target);
}

void paintAboutPicture(QPainter &painter, const Facts &facts)
{
    QLinearGradient body(0, 132, 0, 350);
    body.setColorAt(0, Qt::white);
    body.setColorAt(1, QColor(244, 249, 251));
    // The body covers the whole picture first and the header goes over its top 132 pixels. The
    // gradient starts at y = 132, so the fade to pale blue runs only over the visible part.
    painter.fillRect(QRectF(0, 0, 493, 350), body);

    paintBlueGround(painter, QRectF(0, 0, 493, 132));
    painter.fillRect(QRectF(0, 132, 493, 1), QColor(0, 44, 92));
    painter.fillRect(QRectF(0, 133, 493, 2), QColor(160, 196, 209, 110));
    drawLogo(painter, QRectF(30, 24, 84, 84));
    drawMakerLine(painter, QPointF(133, 50), 11);
    drawProductName(painter, QPointF(129, 90), 38);
    painter.setFont(uiFont(14));
    painter.setPen(kPaleText);
    painter.drawText(QPointF(132, 114), kTagline);

    // The notice text.
    painter.setFont(uiFont(13, true));
    painter.setPen(kNavy);
    painter.drawText(QPointF(32, 162), QStringLiteral("Version %1").arg(facts.version));
    painter.setFont(uiFont(12));
    painter.setPen(kInk);
    painter.drawText(QRectF(32, 172, 429, 66), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     QStringLiteral("Twinsift finds files with identical content in the drives and folders you "
                                    "choose, whatever their names, and moves the copies you mark to the trash, "
                                    "so that one copy of each file remains."));
    painter.setPen(QColor(90, 110, 125));
    painter.drawText(QRectF(32, 226, 290, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Updates and help:"));
    painter.setFont(uiFont(12, true));
    painter.setPen(kBlue);
    // The box reaches down to y = 264, past the top of the OK button at 336,259, but it ends at x
    // = 322 and so stays left of it.
    painter.drawText(QRectF(32, 244, 290, 20), Qt::AlignLeft | Qt::AlignVCenter, facts.host);

    // Legal strip along the bottom.
    painter.fillRect(QRectF(0, 300, 493, 50), kPale);
    painter.fillRect(QRectF(0, 300, 493, 1), kOutline);
    painter.setFont(uiFont(11));
    painter.setPen(QColor(84, 104, 120));
    painter.drawText(QRectF(32, 306, 429, 40), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                     QStringLiteral("\u00A9 %1 Tarkeld. All rights reserved. This program is protected by copyright "
                                    "law; copying or distributing it, or any part of it, without permission is "
                                    "not allowed.")
                         .arg(facts.year));
}

std::vector<Picture> windowPictures(const Facts &facts)
{
    // The functions that need the facts keep their own copy, because they run later, when the
    // caller's object may be gone.
    return {
        {QStringLiteral("images/splash.png"), {452, 252}, Format::Png,
         QStringLiteral("Splash window TFrm_Start: mark, name, tagline, version and year"),
         [facts](QPainter &p) { paintSplash(p, facts); }},
        {QStringLiteral("images/about.png"), {493, 350}, Format::Png,
         QStringLiteral("About window's Image1: mark, name, tagline over the notice; OKBtn sits at 336,259"),
         [facts](QPainter &p) { paintAboutPicture(p, facts); }},
        {QStringLiteral("images/updater.png"), {113, 227}, Format::Png,
         QStringLiteral("Updater window's Image1, inside the 115 x 229 sunken Panel1"),
         [](QPainter &p) { paintUpdaterPicture(p); }},
    };
}

} // namespace art
