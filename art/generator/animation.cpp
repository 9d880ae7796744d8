/*
 * Paints a looping picture of a lens passing over two overlapping pages and returns it as a list
 * of images. Each frame is built from its number alone: the number becomes a fraction of one turn,
 * which places both the ring's head and the lens. Layers go down from back to front: white ground,
 * scene, ring, magnifier. The scene is painted twice per frame, once plainly and once enlarged
 * inside the lens, so a change to it shows in both places. All drawing uses a 110 by 110
 * coordinate space, whatever the output scale.
 */
#include "animation.h"

#include "palette.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace art {
namespace {

using namespace palette;

void drawPage(QPainter &painter, const QRectF &page, const QColor &paper, const QColor &ink, const QColor &fold)
{
    // The folded corner takes 28% of the width, about 10 units on a page 36 wide. The sheet's
    // outline leaves this corner out so that the fold triangle can fill it.
    const qreal dog = page.width() * 0.28;
    QPainterPath sheet;
    sheet.moveTo(page.topLeft());
    sheet.lineTo(page.right() - dog, page.top());
    sheet.lineTo(page.right(), page.top() + dog);
    sheet.lineTo(page.bottomRight());
    sheet.lineTo(page.bottomLeft());
    sheet.closeSubpath();
    painter.setPen(QPen(kOutline, 1));
    painter.setBrush(paper);
    painter.drawPath(sheet);

    QPainterPath corner;
    corner.moveTo(page.right() - dog, page.top());
    corner.lineTo(page.right() - dog, page.top() + dog);
    corner.lineTo(page.right(), page.top() + dog);
    corner.closeSubpath();
    painter.setBrush(fold);
    painter.drawPath(corner);

    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    const qreal left = page.left() + 6;
    const qreal widths[] = {0.62, 0.74, 0.5, 0.74, 0.66, 0.4};
    for (int line = 0; line < 6; ++line) {
        // Text lines start below the fold and stop 3 units short of the bottom edge. On a page 46
        // high five of the six fit: the sixth would end about 70.6 and 46 minus 3 is passed well
        // before that when measured from the page top.
        const qreal y = page.top() + dog + 3 + line * 6;
        if (y + 3 > page.bottom() - 3)
            break;
        // Dividing by 0.74, the largest entry, makes the longest lines fill the page width less 6
        // units at each side.
        painter.drawRoundedRect(QRectF(left, y, (page.width() - 12) * widths[line] / 0.74, 3), 1.5, 1.5);
    }
}

// Everything the lens magnifies: the backdrop and the two copies.
void drawScene(QPainter &painter)
{
    QRadialGradient backdrop(QPointF(55, 55), 46);
    backdrop.setColorAt(0, kPale);
    backdrop.setColorAt(0.85, QColor(238, 246, 250));
    backdrop.setColorAt(1, Qt::white);
    painter.setPen(Qt::NoPen);
    painter.setBrush(backdrop);
    painter.drawEllipse(QPointF(55, 55), 46, 46);

    drawPage(painter, QRectF(26.5, 24.5, 36, 46), QColor(236, 244, 248), QColor(170, 204, 220), QColor(200, 222, 232));
    // drawPage leaves its own pen and brush behind, so both are set again for the shadow, which
    // lies 2.5 units right of and below the front page.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 40, 84, 30));
    painter.drawRect(QRectF(48, 43, 36, 46));
    drawPage(painter, QRectF(45.5, 40.5, 36, 46), Qt::white, kOutline, QColor(214, 232, 240));
}

void drawRing(QPainter &painter, qreal turn)
{
    // Radius 48 with a pen 4 wide covers 46 to 50 from the centre, so the ring's inner edge meets
    // the backdrop's rim.
    const QRectF ring(7, 7, 96, 96);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(220, 234, 241), 4));
    painter.drawEllipse(ring);
    // The head runs clockwise; its tail fades out over a third of the ring behind it.
    const qreal headDegrees = 90 - turn * 360;
    // Conical gradients and positive arc spans both run counter-clockwise, while the head's angle
    // falls as turn grows, so the tail trails behind. At frame 13 turn is 0.25 and the head stands
    // at 0 degrees, three o'clock.
    QConicalGradient tail(ring.center(), headDegrees);
    tail.setColorAt(0, kNavy);
    tail.setColorAt(0.08, kBlue);
    tail.setColorAt(0.34, QColor(32, 121, 168, 0));
    tail.setColorAt(1, QColor(32, 121, 168, 0));
    painter.setPen(QPen(QBrush(tail), 4, Qt::SolidLine, Qt::FlatCap));
    // Arc angles are in sixteenths of a degree. The span of 125 degrees is 0.347 of the circle,
    // just past the 0.34 where the tail becomes transparent.
    painter.drawArc(ring, qRound(headDegrees * 16), 125 * 16);
    const qreal radians = headDegrees * std::numbers::pi / 180;
    painter.setPen(Qt::NoPen);
    painter.setBrush(kNavy);
    // The sine is negated because y grows downwards. Radius 2 is half the pen width, so the dot
    // rounds off the arc's flat end.
    painter.drawEllipse(ring.center() + QPointF(48 * std::cos(radians), -48 * std::sin(radians)), 2, 2);
}

void drawMagnifier(QPainter &painter, const QPointF &centre, qreal radius)
{
    const QPointF handleStart = centre + QPointF(radius * 0.74, radius * 0.74);
    const QPointF handleEnd = centre + QPointF(radius * 1.5, radius * 1.5);
    painter.setPen(QPen(QColor(90, 40, 4, 160), 8, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(handleStart, handleEnd + QPointF(0.5, 0.5));
    painter.setPen(QPen(kOrange, 6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(handleStart, handleEnd);

    // Inside the lens: the same scene, larger, as if seen through glass.
    painter.save();
    QPainterPath lens;
    lens.addEllipse(centre, radius, radius);
    // The clip is set before the scaling below; set afterwards, the lens outline would be enlarged
    // too.
    painter.setClipPath(lens);
    painter.fillRect(QRectF(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2), Qt::white);
    // Moving to the centre and back makes it the fixed point of the scaling: a detail 5 units from
    // it appears 8.5 units away.
    painter.translate(centre);
    painter.scale(1.7, 1.7);
    painter.translate(-centre);
    drawScene(painter);
    painter.restore();

    QRadialGradient glint(centre - QPointF(radius * 0.4, radius * 0.45), radius * 0.9);
    glint.setColorAt(0, QColor(255, 255, 255, 150));
    glint.setColorAt(1, QColor(255, 255, 255, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glint);
    painter.drawEllipse(centre, radius, radius);

    QLinearGradient rim(centre - QPointF(radius, radius), centre + QPointF(radius, radius));
    rim.setColorAt(0, QColor(255, 190, 96));
    rim.setColorAt(1, QColor(222, 116, 20));
    painter.setPen(QPen(QBrush(rim), 4));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);
}

void paintFrame(QPainter &painter, int frame)
{
    // The fraction stops at 51/52 and never reaches 1, which would repeat frame 0 and make the
    // loop hesitate.
    const qreal turn = qreal(frame) / kScanFrameCount;
    painter.fillRect(QRectF(0, 0, 110, 110), Qt::white);
    drawScene(painter);
    drawRing(painter, turn);

    // The lens walks an ellipse over the pages, once per loop.
    const qreal angle = turn * 2 * std::numbers::pi;
    const QPointF centre(52 + 15 * std::cos(angle), 52 + 12 * std::sin(angle));
    drawMagnifier(painter, centre, 15);
}

} // namespace

std::vector<QImage> renderScanFrames(int scale)
{
    std::vector<QImage> frames;
    frames.reserve(kScanFrameCount);
    for (int frame = 0; frame < kScanFrameCount; ++frame) {
        // The image has scale times as many pixels each way, and the device pixel ratio set next
        // keeps the painter in 110-unit coordinates. Scale 2 gives 220 by 220 pixels with the same
        // layout.
        QImage image(kScanFrameSize * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        paintFrame(painter, frame);
        // Painting ends before the image is copied into the list.
        painter.end();
        frames.push_back(image);
    }
    return frames;
}

} // namespace art
