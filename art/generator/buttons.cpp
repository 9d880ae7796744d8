// The image buttons. Each comes as a pair of the same size: the normal picture, and a
// brighter "hot" one that the window swaps in while the pointer is over the button.
// Buttons that sit on a picture (the title buttons on the header, OK on the About
// picture) carry that picture's pixels around them, so the swap never shows an edge.

#include "palette.h"
#include "pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace art {
namespace {

using namespace palette;

// The symbol drawn to the left of a small button's label. None draws nothing and also takes no
// room in the layout.
enum class Glyph { None, Back, Stop, Delete, Finish };

// Draws a white symbol designed on a 12 by 12 grid, scaled to the box. The scale comes from the
// width alone, so the box should be square. Pen widths are in grid units and scale along with the
// shape.
void drawGlyph(QPainter &painter, Glyph glyph, const QRectF &box)
{
    painter.save();
    painter.translate(box.topLeft());
    const qreal s = box.width() / 12.0;
    painter.scale(s, s);
    QPen pen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (glyph) {
    case Glyph::Back: {
        QPainterPath arrow;
        arrow.moveTo(5.5, 2);
        arrow.lineTo(1.5, 6);
        arrow.lineTo(5.5, 10);
        // A second moveTo begins a separate stroke, so the shaft is not joined to the tip of the
        // arrowhead's lower arm.
        arrow.moveTo(1.8, 6);
        arrow.lineTo(11, 6);
        painter.drawPath(arrow);
        break;
    }
    case Glyph::Stop:
        // This symbol is a filled block, unlike the others, which are stroked with the pen set
        // above.
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(1.5, 1.5, 9, 9), 1.8, 1.8);
        break;
    case Glyph::Delete: {
        // A waste bin: lid, handle and a tapered body with two ribs.
        pen.setWidthF(1.5);
        // The painter keeps its own copy of a pen, so each change of width has to be handed over
        // again.
        painter.setPen(pen);
        painter.drawLine(QPointF(1, 2.75), QPointF(11, 2.75));
        painter.drawLine(QPointF(4.5, 0.9), QPointF(7.5, 0.9));
        QPainterPath body;
        // The outline stays open at the top, where the lid line already closes the shape.
        body.moveTo(2.4, 4.4);
        body.lineTo(3.2, 11.2);
        body.lineTo(8.8, 11.2);
        body.lineTo(9.6, 4.4);
        painter.drawPath(body);
        pen.setWidthF(1.1);
        painter.setPen(pen);
        painter.drawLine(QPointF(5, 5.8), QPointF(5.2, 9.6));
        painter.drawLine(QPointF(7, 5.8), QPointF(6.8, 9.6));
        break;
    }
    case Glyph::Finish: {
        pen.setWidthF(2.2);
        painter.setPen(pen);
        QPainterPath tick;
        tick.moveTo(1.2, 6.4);
        tick.lineTo(4.6, 9.8);
        tick.lineTo(10.8, 2.4);
        painter.drawPath(tick);
        break;
    }
    case Glyph::None:
        break;
    }
    painter.restore();
}

// A magnifier over a page line: the mark of the Scan Now button.
void drawMagnifier(QPainter &painter, const QPointF &centre, qreal radius, bool hot)
{
    // The factor 0.72 on both axes puts the handle's start about 1.02 radii from the centre, right
    // at the rim. The ring is painted last and covers the joint.
    const QPointF handleStart = centre + QPointF(radius * 0.72, radius * 0.72);
    const QPointF handleEnd = centre + QPointF(radius * 1.55, radius * 1.55);
    // The shadow pen is wider than the handle's, 0.62 against 0.46 of the radius, so a dark edge
    // shows around the handle as well as below it.
    painter.setPen(QPen(QColor(90, 40, 4, 150), radius * 0.62, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(handleStart, handleEnd + QPointF(0.6, 0.6));
    QLinearGradient metal(handleStart, handleEnd);
    metal.setColorAt(0, hot ? QColor(255, 196, 96) : QColor(255, 178, 74));
    metal.setColorAt(1, hot ? QColor(240, 130, 30) : QColor(224, 120, 26));
    painter.setPen(QPen(QBrush(metal), radius * 0.46, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(handleStart, handleEnd);

    QRadialGradient glass(centre - QPointF(radius * 0.3, radius * 0.3), radius * 1.3);
    // The glass is partly transparent, letting the button's blue show through; the hot version is
    // more opaque and so looks brighter.
    glass.setColorAt(0, QColor(255, 255, 255, hot ? 235 : 215));
    glass.setColorAt(1, QColor(160, 196, 209, hot ? 190 : 160));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glass);
    painter.drawEllipse(centre, radius, radius);

    // Equal sign: what the lens looks for.
    painter.setPen(QPen(kNavy, radius * 0.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre + QPointF(-radius * 0.45, -radius * 0.2), centre + QPointF(radius * 0.45, -radius * 0.2));
    painter.drawLine(centre + QPointF(-radius * 0.45, radius * 0.22), centre + QPointF(radius * 0.45, radius * 0.22));

    QLinearGradient ring(centre - QPointF(radius, radius), centre + QPointF(radius, radius));
    ring.setColorAt(0, hot ? QColor(255, 200, 100) : QColor(255, 178, 74));
    ring.setColorAt(1, hot ? QColor(242, 128, 24) : QColor(224, 120, 26));
    painter.setPen(QPen(QBrush(ring), radius * 0.3));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);
}

// Paints a button with its symbol and label centred as one group. The label's measured width
// decides the layout, so a longer text moves the symbol left; nothing shortens a text that is too
// wide for the button.
void paintSmallButton(QPainter &painter, QSizeF size, const QString &label, Glyph glyph, ButtonTone tone)
{
    // White goes down first because these pictures are stored as JPEG, which has no transparency,
    // and the face's rounded corners leave part of the rectangle uncovered.
    painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    drawButtonFace(painter, QRectF(QPointF(0, 0), size), 5, tone);

    QFont font = uiFont(12, true);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const qreal textWidth = metrics.horizontalAdvance(label);
    const qreal glyphSize = glyph == Glyph::None ? 0 : 12;
    const qreal gap = glyph == Glyph::None ? 0 : 6;
    // With a label 30 wide on a button 98 wide, the group is 12 + 6 + 30 = 48, so the symbol
    // starts at 25 and the text at 43. Rounding keeps that start on a whole pixel.
    const qreal left = std::round((size.width() - (glyphSize + gap + textWidth)) / 2);
    // The lowest pixel row belongs to the face's shadow, so content is centred in the height above
    // it.
    const qreal faceHeight = size.height() - 1;
    if (glyph != Glyph::None)
        drawGlyph(painter, glyph, QRectF(left, (faceHeight - glyphSize) / 2, glyphSize, glyphSize));

    // Centring uses the height of capitals, not the full line height, so the label looks centred
    // even when it has no descenders. With capitals 9 high in a face of 21 the baseline is 10.5 +
    // 4.5 = 15.
    const qreal baseline = std::round(faceHeight / 2 + metrics.capHeight() / 2);
    // The dark copy one pixel lower must come first, so that the white text lies on top of it.
    painter.setPen(QColor(0, 30, 70, 120));
    painter.drawText(QPointF(left + glyphSize + gap, baseline + 1), label);
    painter.setPen(Qt::white);
    painter.drawText(QPointF(left + glyphSize + gap, baseline), label);
}

// Paints the large button in fixed coordinates for a picture of 187 by 65. The tone changes
// colours and opacities only, so nothing moves when one picture of the pair replaces the other.
void paintScanNowButton(QPainter &painter, ButtonTone tone)
{
    const bool hot = tone == ButtonTone::Hot;
    painter.fillRect(QRectF(0, 0, 187, 65), Qt::white);

    // A soft shadow under the big button lifts it off the page.
    painter.setPen(Qt::NoPen);
    // Each pass grows by a unit at the left and right and gets fainter, with alpha 16, 13, 10 and
    // 7. The layers overlap, so the shadow is densest near the button and fades outwards. Growth
    // is greater at the bottom than at the top, which makes the shadow fall downwards.
    for (int i = 0; i < 4; ++i) {
        painter.setBrush(QColor(0, 40, 84, 16 - i * 3));
        painter.drawRoundedRect(QRectF(4 - i, 6 - i * 0.5, 179 + 2 * i, 55 + 2 * i), 12 + i, 12 + i);
    }
    drawButtonFace(painter, QRectF(4, 4, 179, 56), 12, tone);

    // The magnifier stands in a light disc at the left.
    QRadialGradient disc(QPointF(31, 30), 22);
    disc.setColorAt(0, QColor(255, 255, 255, hot ? 70 : 48));
    disc.setColorAt(1, QColor(255, 255, 255, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    painter.drawEllipse(QPointF(31, 30), 22, 22);
    // The lens sits up and to the left of the disc's centre, as the handle reaches about 16 units
    // down and to the right.
    drawMagnifier(painter, QPointF(28, 27), 10.5, hot);

    painter.setFont(uiFont(23, true));
    painter.setPen(QColor(0, 30, 70, 130));
    painter.drawText(QPointF(60, 34), QStringLiteral("Scan Now"));
    painter.setPen(Qt::white);
    painter.drawText(QPointF(59, 33), QStringLiteral("Scan Now"));

    painter.setFont(uiFont(11));
    painter.setPen(hot ? QColor(236, 246, 251) : kPaleText);
    painter.drawText(QPointF(60, 50), QStringLiteral("Find duplicate files"));
}

// Selects the line drawing and the highlight colour of a title button.
enum class TitleKind { Minimize, Close };

// Paints one title button over the part of the header it will cover. The value left is the
// button's x position in the header, and has to match where the window places it, or the
// background will not line up.
void paintTitleButton(QPainter &painter, TitleKind kind, ButtonTone tone, qreal left)
{
    painter.save();
    // Shifting by -left brings the header's pixels at that x to the picture's edge: with 668,
    // header column 668 becomes column 0.
    painter.translate(-left, 0);
    // Default facts are enough here, as the header band does not use them.
    paintHeaderBand(painter, Facts{});
    painter.restore();

    const bool hot = tone == ButtonTone::Hot;
    // The normal tab is a translucent dark tint that lets the header show through. The hot colours
    // are opaque: red for Close, bright blue for Minimize.
    QColor tab;
    if (!hot)
        tab = QColor(0, 20, 50, 60);
    else if (kind == TitleKind::Close)
        tab = QColor(214, 58, 44);
    else
        tab = kBrightBlue;
    painter.setPen(Qt::NoPen);
    painter.setBrush(tab);
    // The tab hangs from the top edge: its upper corners lie outside the picture.
    painter.drawRoundedRect(QRectF(0.5, -6, 26, 23.5), 4, 4);
    if (hot) {
        // The gloss reuses the tab's exact shape, so it follows the rounded lower corners, and it
        // fades out at the picture's lower edge.
        QLinearGradient gloss(0, 0, 0, 18);
        gloss.setColorAt(0, QColor(255, 255, 255, 70));
        gloss.setColorAt(1, QColor(255, 255, 255, 0));
        painter.setBrush(gloss);
        painter.drawRoundedRect(QRectF(0.5, -6, 26, 23.5), 4, 4);
    }

    const QColor ink = hot ? Qt::white : QColor(255, 255, 255, 215);
    // The diagonal strokes of Close get a slightly thinner pen than the single bar of Minimize.
    painter.setPen(QPen(ink, kind == TitleKind::Close ? 1.7 : 2.0, Qt::SolidLine, Qt::RoundCap));
    if (kind == TitleKind::Minimize) {
        painter.drawLine(QPointF(9, 12), QPointF(18, 12));
    } else {
        painter.drawLine(QPointF(9.5, 5), QPointF(17.5, 13));
        painter.drawLine(QPointF(17.5, 5), QPointF(9.5, 13));
    }
}

// Wraps one button picture as a Picture with the shared folder prefix and JPEG format. The path
// has no file extension. The contact sheet finds buttons by this format and cuts the four
// characters of the prefix off for its labels.
Picture pairMember(const QString &name, QSize size, const QString &role, std::function<void(QPainter &)> paint)
{
    return {QStringLiteral("jpg/") + name, size, Format::Jpeg, role, std::move(paint)};
}

} // namespace

// Paints the blue face shared by the small buttons, Scan Now and OK: shadow, gradient body, gloss,
// then inner rim. The caller provides the background, since the corners outside the radius are
// left untouched. The painter's state is saved and restored, so callers keep their own pen, brush
// and clip.
void drawButtonFace(QPainter &painter, const QRectF &rect, qreal radius, ButtonTone tone)
{
    const bool hot = tone == ButtonTone::Hot;
    // The half-unit inset puts the one-unit outline on whole pixels. The extra unit at the bottom
    // makes room for the shadow: in a rectangle 98 by 22 the face runs from 0.5 to 20.5 and the
    // shadow ends at 21.5.
    const QRectF face = rect.adjusted(0.5, 0.5, -0.5, -1.5);

    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 40, 84, 45));
    painter.drawRoundedRect(face.translated(0, 1), radius, radius);

    QLinearGradient fill(face.topLeft(), face.bottomLeft());
    fill.setColorAt(0, hot ? QColor(92, 184, 232) : QColor(48, 140, 194));
    fill.setColorAt(0.5, hot ? QColor(46, 146, 208) : QColor(20, 106, 166));
    fill.setColorAt(1, hot ? QColor(20, 110, 184) : QColor(0, 70, 136));
    painter.setPen(QPen(hot ? QColor(0, 84, 156) : QColor(0, 50, 100), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(face, radius, radius);

    // Gloss on the upper half, and a bright inner rim along the top.
    QPainterPath facePath;
    // The rim is one unit further in and its radius one smaller, so its corners stay parallel to
    // the outer outline.
    facePath.addRoundedRect(face.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    QLinearGradient gloss(face.topLeft(), QPointF(face.left(), face.center().y()));
    gloss.setColorAt(0, QColor(255, 255, 255, hot ? 90 : 64));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    // Clipping keeps the rectangular gloss inside the rounded corners. It is switched off again
    // before the rim is drawn, because the clip follows the same path and would cut away the outer
    // half of the stroke.
    painter.setClipPath(facePath);
    painter.fillRect(QRectF(face.left(), face.top(), face.width(), face.height() / 2), gloss);
    painter.setClipping(false);
    painter.setPen(QPen(QColor(255, 255, 255, hot ? 110 : 70), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(facePath);
    painter.restore();
}

// Lists the button pictures with a paint function for each. Nothing is painted here: the functions
// run later, when a picture is rendered, so they must hold copies of what they need and not refer
// to locals of this method.
std::vector<Picture> buttonPictures(const Facts &facts)
{
    std::vector<Picture> pictures;
    // One row per small button; two pictures are made from it. In these pairs the name ending in 1
    // is the normal picture.
    struct Small {
        const char *normal;
        const char *hot;
        const char *label;
        Glyph glyph;
        const char *role;
    };
    const Small smalls[] = {
        {"BackButton1", "BackButton", "Go Back", Glyph::Back, "Go Back (BackButton)"},
        {"StopButton1", "StopButton", "Stop", Glyph::Stop, "Stop (StopButton)"},
        {"DeleteButton1", "DeleteButton", "Delete", Glyph::Delete, "Delete (DeleteButton)"},
        {"FinishBtn1", "FinishBtn", "Finish", Glyph::Finish, "Finish (FinishButton)"},
    };

    pictures.push_back(pairMember(QStringLiteral("ScanNowButton1"), {187, 65},
                                  QStringLiteral("Scan Now (ScanNowButton), normal"),
                                  [](QPainter &p) { paintScanNowButton(p, ButtonTone::Normal); }));
    pictures.push_back(pairMember(QStringLiteral("ScanNowButton"), {187, 65},
                                  QStringLiteral("Scan Now (ScanNowButton), highlighted"),
                                  [](QPainter &p) { paintScanNowButton(p, ButtonTone::Hot); }));

    for (const Small &button : smalls) {
        // The texts become QString values here so that the paint functions can capture them by
        // value; the table itself is gone once this method returns.
        const QString label = QString::fromLatin1(button.label);
        const QString role = QString::fromLatin1(button.role);
        const Glyph glyph = button.glyph;
        pictures.push_back(pairMember(QString::fromLatin1(button.normal), {98, 22}, role + QStringLiteral(", normal"),
                                      [label, glyph](QPainter &p) {
                                          paintSmallButton(p, {98, 22}, label, glyph, ButtonTone::Normal);
                                      }));
        pictures.push_back(pairMember(QString::fromLatin1(button.hot), {98, 22}, role + QStringLiteral(", highlighted"),
                                      [label, glyph](QPainter &p) {
                                          paintSmallButton(p, {98, 22}, label, glyph, ButtonTone::Hot);
                                      }));
    }

    // The last argument is the button's x position on the header. The two buttons are 27 wide and
    // stand at 668 and 695, so they touch without a gap.
    pictures.push_back(pairMember(QStringLiteral("MinimizeBtn1"), {27, 18},
                                  QStringLiteral("Minimize (MinimizeBtn at 668,0 on the header), normal"),
                                  [](QPainter &p) { paintTitleButton(p, TitleKind::Minimize, ButtonTone::Normal, 668); }));
    pictures.push_back(pairMember(QStringLiteral("MinimizeBtn"), {27, 18},
                                  QStringLiteral("Minimize (MinimizeBtn at 668,0 on the header), highlighted"),
                                  [](QPainter &p) { paintTitleButton(p, TitleKind::Minimize, ButtonTone::Hot, 668); }));
    pictures.push_back(pairMember(QStringLiteral("CloseBtn1"), {27, 18},
                                  QStringLiteral("Close (CloseBtn at 695,0 on the header), normal"),
                                  [](QPainter &p) { paintTitleButton(p, TitleKind::Close, ButtonTone::Normal, 695); }));
    pictures.push_back(pairMember(QStringLiteral("CloseBtn"), {27, 18},
                                  QStringLiteral("Close (CloseBtn at 695,0 on the header), highlighted"),
                                  [](QPainter &p) { paintTitleButton(p, TitleKind::Close, ButtonTone::Hot, 695); }));

    // About's OK pair is named the other way round: "OK" is the normal picture.
    const auto okButton = [facts](ButtonTone tone) {
        // The returned function takes its own copy of the facts and tone, since it outlives both
        // this helper and the caller's reference.
        return [facts, tone](QPainter &p) {
            p.save();
            // Moves the About picture so that its point 336,259 falls on the button's top left
            // corner. The restore below undoes this before the face is drawn in the button's own
            // coordinates.
            p.translate(-336, -259);
            paintAboutPicture(p, facts);
            p.restore();
            drawButtonFace(p, QRectF(0, 0, 95, 25), 5, tone);
            p.setFont(uiFont(13, true));
            p.setPen(QColor(0, 30, 70, 120));
            // The text box is 24 high in a picture of 25, leaving out the shadow row; the dark
            // copy uses the same box one pixel lower.
            p.drawText(QRectF(0, 1, 95, 24), Qt::AlignCenter, QStringLiteral("OK"));
            p.setPen(Qt::white);
            p.drawText(QRectF(0, 0, 95, 24), Qt::AlignCenter, QStringLiteral("OK"));
        };
    };
    pictures.push_back(pairMember(QStringLiteral("OK"), {95, 25},
                                  QStringLiteral("About window's OKBtn at 336,259, normal"), okButton(ButtonTone::Normal)));
    pictures.push_back(pairMember(QStringLiteral("OK1"), {95, 25},
                                  QStringLiteral("About window's OKBtn at 336,259, highlighted"), okButton(ButtonTone::Hot)));
    return pictures;
}

} // namespace art
