// Small pictures: the tree's node images, the check boxes shared by the tree and the
// duplicate list, the Results page's warning sign, the footer's two link icons and the
// program icon. The 16-pixel ones put their hairlines on pixel centres so they stay
// sharp at 1x; the same drawing at 2x simply gets finer.

#include "palette.h"
#include "pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace art {
namespace {

using namespace palette;

// Paints from back to front: case, screen, shine, neck, base. Gradient points are given in picture
// coordinates, not relative to the shape, so they have to be moved along with it.
void paintComputer(QPainter &painter)
{
    QLinearGradient case_(0, 1, 0, 12);
    case_.setColorAt(0, QColor(214, 222, 230));
    case_.setColorAt(1, QColor(150, 162, 174));
    painter.setPen(QPen(QColor(64, 76, 88), 1));
    painter.setBrush(case_);
    // The one-unit pen is centred on the edge, so an edge at 1.5 covers exactly 1 to 2. A width of
    // 13 puts the right edge at 14.5, which again fills one whole pixel column.
    painter.drawRoundedRect(QRectF(1.5, 1.5, 13, 10), 1.5, 1.5);

    QLinearGradient screen(3, 3, 13, 10);
    screen.setColorAt(0, kBrightBlue);
    screen.setColorAt(1, kNavy);
    // Without a pen the screen covers exactly 3 to 13 by 3 to 10, all whole pixels. An outline
    // would spill half a unit over each side.
    painter.setPen(Qt::NoPen);
    painter.setBrush(screen);
    painter.drawRect(QRectF(3, 3, 10, 7));
    QPainterPath shine;
    shine.moveTo(3, 3);
    shine.lineTo(10, 3);
    shine.lineTo(3, 8);
    shine.closeSubpath();
    // An alpha of 60 out of 255 is about a quarter, so the screen's gradient still shows through
    // the shine.
    painter.setBrush(QColor(255, 255, 255, 60));
    painter.drawPath(shine);

    painter.setBrush(QColor(110, 122, 134));
    painter.drawRect(QRectF(6.5, 12, 3, 1.5));
    painter.setPen(QPen(QColor(64, 76, 88), 1));
    painter.setBrush(QColor(170, 180, 190));
    // Drawn after the neck, whose lower end at 13.5 disappears under this outline.
    painter.drawRoundedRect(QRectF(3.5, 13.5, 9, 1.5), 0.75, 0.75);
}

// The body's outline takes up row 4 at the top and row 12 at the bottom; the details after it sit
// inside and must be painted later to show.
void paintDrive(QPainter &painter)
{
    QLinearGradient body(0, 4, 0, 13);
    body.setColorAt(0, QColor(240, 243, 246));
    body.setColorAt(0.45, QColor(204, 212, 220));
    body.setColorAt(1, QColor(150, 162, 174));
    painter.setPen(QPen(QColor(70, 82, 96), 1));
    painter.setBrush(body);
    painter.drawRoundedRect(QRectF(1.5, 4.5, 13, 8), 1.5, 1.5);

    painter.setPen(QPen(QColor(255, 255, 255, 200), 1));
    // The highlight fills row 5, directly under the outline's top edge in row 4. Moving the body
    // means moving this line too.
    painter.drawLine(QPointF(3, 5.5), QPointF(13, 5.5));
    painter.setPen(QPen(QColor(110, 122, 134), 1));
    painter.drawLine(QPointF(3.5, 10.5), QPointF(8.5, 10.5));

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 120, 40));
    // A dark disc with a smaller light one on the same centre leaves a rim of 1.3 - 0.85 = 0.45
    // units around the lamp.
    painter.drawEllipse(QPointF(12, 10.5), 1.3, 1.3);
    painter.setBrush(QColor(90, 220, 110));
    painter.drawEllipse(QPointF(12, 10.5), 0.85, 0.85);
}

// Both folders share the back with its tab and the front's gradient. They differ only in what
// covers the back: an upright front when closed, a sheet of paper and a leaning flap when open.
void paintFolder(QPainter &painter, bool open)
{
    const QColor edge(170, 116, 16);
    QPainterPath back;
    // The tab's top runs at 3.5 from the left edge to x = 6, then slopes down to the lower top
    // edge at y = 5.
    back.moveTo(1.5, 13.5);
    back.lineTo(1.5, 3.5);
    back.lineTo(6, 3.5);
    back.lineTo(7.5, 5);
    back.lineTo(14.5, 5);
    back.lineTo(14.5, 13.5);
    back.closeSubpath();
    painter.setPen(QPen(edge, 1));
    painter.setBrush(QColor(230, 172, 52));
    painter.drawPath(back);

    QLinearGradient front(0, 6, 0, 14);
    front.setColorAt(0, QColor(255, 226, 128));
    front.setColorAt(1, QColor(244, 184, 60));
    painter.setBrush(front);
    if (open) {
        painter.setPen(QPen(edge, 1));
        // The brush changes to the paper's colour for one rectangle and back to the gradient after
        // it; otherwise the flap would come out paper-coloured.
        painter.setBrush(QColor(255, 252, 240));
        // The paper reaches down to 9.5, but the flap starts at 7.5 and hides the rest, so the
        // paper seems to stand inside the folder.
        painter.drawRect(QRectF(3.5, 5.5, 9, 4));
        painter.setBrush(front);
        // Top and bottom are both 11 units wide, with the top shifted 2 to the right. That makes
        // the flap lean and leaves a corner of the back visible at the lower right.
        QPainterPath flap;
        flap.moveTo(1.5, 13.5);
        flap.lineTo(3.5, 7.5);
        flap.lineTo(14.5, 7.5);
        flap.lineTo(12.5, 13.5);
        flap.closeSubpath();
        painter.drawPath(flap);
    } else {
        painter.setPen(QPen(edge, 1));
        // Left, right and bottom edges coincide with those of the back, so the two outlines fall
        // on the same pixels and do not look doubled.
        painter.drawRect(QRectF(1.5, 6.5, 13, 7));
        painter.setPen(QPen(QColor(255, 244, 200), 1));
        painter.drawLine(QPointF(2.5, 7.5), QPointF(13.5, 7.5));
    }
}

// Empty and Ticked share the heavy black frame and differ only in the tick. Blank is a separate
// drawing with a thin outline.
enum class Check { Blank, Empty, Ticked };

// 16 x 16 check boxes: a 14-pixel box with a two-pixel black frame at pixels 1 to 14.
void paintCheckBox(QPainter &painter, Check check)
{
    if (check == Check::Blank) {
        painter.fillRect(QRectF(1, 1, 14, 14), QColor(0, 0, 0, 0));
        painter.setPen(QPen(kOutline, 1));
        painter.setBrush(Qt::white);
        // From 1.5 to 14.5 with a one-unit pen covers pixels 1 to 14, the same footprint as the
        // heavy box.
        painter.drawRect(QRectF(1.5, 1.5, 13, 13));
        return;
    }
    painter.fillRect(QRectF(3, 3, 10, 10), Qt::white);
    if (check == Check::Ticked) {
        // Kept inside the frame, so its soft edge never greys the frame's black.
        painter.save();
        painter.setClipRect(QRectF(3, 3, 10, 10));
        QPainterPath tick;
        tick.moveTo(4.3, 7.6);
        tick.lineTo(6.7, 10.1);
        tick.lineTo(11.5, 4.6);
        painter.setPen(QPen(kNavy, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        // Painting a path also fills it, and an open path is filled as if closed. Without this the
        // tick would become a triangle if a brush were set.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
        // Removes the clip as well. The frame strips below lie outside 3 to 13 and would not
        // appear if it stayed on.
        painter.restore();
    }
    // Top and bottom strips take the full width, and the sides fill the 10 rows between them. All
    // edges lie on whole pixels, so the black stays solid without a pen.
    painter.fillRect(QRectF(1, 1, 14, 2), Qt::black);
    painter.fillRect(QRectF(1, 13, 14, 2), Qt::black);
    painter.fillRect(QRectF(1, 3, 2, 10), Qt::black);
    painter.fillRect(QRectF(13, 3, 2, 10), Qt::black);
}

// Drawn for a 43-unit square and symmetric about x = 21.5, from 3 to 40. The same triangle is
// painted three times with narrower pens, each pass leaving a rim of the one before.
void paintWarning(QPainter &painter)
{
    QPainterPath triangle;
    triangle.moveTo(21.5, 4);
    triangle.lineTo(40, 37);
    triangle.lineTo(3, 37);
    triangle.closeSubpath();

    // A soft shadow, then the sign with rounded corners from a round-joined stroke.
    painter.save();
    painter.translate(0.8, 1.4);
    painter.setPen(QPen(QColor(120, 60, 0, 60), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(120, 60, 0, 60));
    painter.drawPath(triangle);
    painter.restore();

    // A pen of 5 reaches 2.5 units beyond the triangle and the later one of 2.4 reaches 1.2, so a
    // brown border of 1.3 units remains visible.
    painter.setPen(QPen(QColor(184, 104, 8), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(184, 104, 8));
    painter.drawPath(triangle);
    QLinearGradient fill(0, 4, 0, 37);
    fill.setColorAt(0, QColor(255, 226, 110));
    fill.setColorAt(1, QColor(248, 170, 36));
    // The stroke uses the same gradient as the fill. Both follow picture coordinates, so their
    // colours match at each height and no seam shows.
    painter.setPen(QPen(QBrush(fill), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(fill);
    painter.drawPath(triangle);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(64, 36, 0));
    // The bar tapers from 4.2 units at the top to 2.4 at the bottom, both centred on 21.5. It ends
    // at 28 and the dot begins at 32 - 2.2 = 29.8, which leaves a clear gap.
    QPainterPath bar;
    bar.moveTo(19.4, 14);
    bar.lineTo(23.6, 14);
    bar.lineTo(22.7, 28);
    bar.lineTo(20.3, 28);
    bar.closeSubpath();
    painter.drawPath(bar);
    painter.drawRoundedRect(QRectF(19.6, 14, 3.8, 3), 1.5, 1.5);
    painter.drawEllipse(QPointF(21.5, 32), 2.2, 2.2);
}

// Round badges for the footer links, drawn to sit on the dark footer band.
void paintLinkIcon(QPainter &painter, bool help)
{
    QLinearGradient fill(0, 0.5, 0, 13.5);
    fill.setColorAt(0, Qt::white);
    fill.setColorAt(1, kOutline);
    painter.setPen(QPen(QColor(0, 30, 64, 160), 1));
    painter.setBrush(fill);
    // The outline's outer edge runs from 0 to 14, so the badge exactly fills its 14-unit picture.
    painter.drawEllipse(QRectF(0.5, 0.5, 13, 13));

    painter.setPen(Qt::NoPen);
    painter.setBrush(kNavy);
    if (help) {
        // Two curves form the question mark's hook. They meet at (9.4, 5.2) with control points
        // straight above and below, so the join is smooth, and the second ends heading straight
        // down at x = 7, in line with the dot.
        QPainterPath hook;
        hook.moveTo(4.6, 5.4);
        hook.cubicTo(4.6, 2.6, 9.4, 2.6, 9.4, 5.2);
        hook.cubicTo(9.4, 7.0, 7.0, 7.0, 7.0, 8.8);
        painter.setPen(QPen(kNavy, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(hook);
        // The hook is a stroke without fill and the dot a fill without stroke, so pen and brush
        // have to be swapped back.
        painter.setPen(Qt::NoPen);
        painter.setBrush(kNavy);
        painter.drawEllipse(QPointF(7, 11), 1.1, 1.1);
    } else {
        // The letter i: the dot and a stem from 6 to 8 are both centred on x = 7, the middle of
        // the badge.
        painter.drawEllipse(QPointF(7, 3.9), 1.15, 1.15);
        painter.drawRoundedRect(QRectF(6, 5.9, 2, 5.3), 0.6, 0.6);
    }
}

} // namespace

// Each entry's size must match the coordinates its painter uses: 16, 43 or 14 units. The lambdas
// supply the extra argument of the painters that draw more than one picture. PNG paths carry their
// extension here, which savePicture relies on when it places the @2x suffix.
std::vector<Picture> iconPictures()
{
    std::vector<Picture> pictures = {
        {QStringLiteral("images/tree-computer.png"), {16, 16}, Format::Png,
         QStringLiteral("DiskImageList 0: the tree's root \"My Computer\""), paintComputer},
        {QStringLiteral("images/tree-drive.png"), {16, 16}, Format::Png,
         QStringLiteral("DiskImageList 1: a drive node"), paintDrive},
        {QStringLiteral("images/tree-folder.png"), {16, 16}, Format::Png,
         QStringLiteral("DiskImageList 2: a folder node (closed folder)"),
         [](QPainter &p) { paintFolder(p, false); }},
        {QStringLiteral("images/tree-folder-open.png"), {16, 16}, Format::Png,
         QStringLiteral("DiskImageList 3: the second folder picture (open folder); the tree does not use it"),
         [](QPainter &p) { paintFolder(p, true); }},
        {QStringLiteral("images/check-0.png"), {16, 16}, Format::Png,
         QStringLiteral("DiskStatImageList 0: an empty box (never shown)"),
         [](QPainter &p) { paintCheckBox(p, Check::Blank); }},
        {QStringLiteral("images/check-1.png"), {16, 16}, Format::Png,
         QStringLiteral("DiskStatImageList 1: empty box, two-pixel black frame (not ticked / not marked)"),
         [](QPainter &p) { paintCheckBox(p, Check::Empty); }},
        {QStringLiteral("images/check-2.png"), {16, 16}, Format::Png,
         QStringLiteral("DiskStatImageList 2: the same box with a tick in RGB(0,64,128) (ticked / marked)"),
         [](QPainter &p) { paintCheckBox(p, Check::Ticked); }},
        {QStringLiteral("images/warning.png"), {43, 43}, Format::Png,
         QStringLiteral("Results page warning picture at 15,7"), paintWarning},
        {QStringLiteral("images/help-icon.png"), {14, 14}, Format::Png,
         QStringLiteral("Footer help icon at 19,19 beside HelpBtn"),
         [](QPainter &p) { paintLinkIcon(p, true); }},
        {QStringLiteral("images/about-icon.png"), {14, 14}, Format::Png,
         QStringLiteral("Footer about icon at 70,19 beside AboutBtn"),
         [](QPainter &p) { paintLinkIcon(p, false); }},
    };
    return pictures;
}

} // namespace art
