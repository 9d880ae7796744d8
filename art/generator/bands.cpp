// The main window's frame: header, footer and side bands, and the box behind the two
// Criteria panels. The bands meet without a seam: the header ends in navy, the side bands
// run from that navy to the footer's top colour, and the footer darkens to the bottom edge.

#include "palette.h"
#include "pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace art {
namespace {

using namespace palette;

const QColor kSideBottom{0, 54, 110};

void paintFooterBand(QPainter &painter, const Facts &facts)
{
    const QRectF band(0, 0, 740, 38);
    QLinearGradient fill(0, 0, 0, 38);
    fill.setColorAt(0, kSideBottom);
    fill.setColorAt(1, kDeepNavy);
    painter.fillRect(band, fill);

    // A hairline under the work area keeps the white from bleeding into the band.
    painter.fillRect(QRectF(15, 0, 710, 1), QColor(0, 36, 76));
    painter.fillRect(QRectF(15, 1, 710, 1), QColor(40, 104, 156, 120));

    painter.setFont(uiFont(11));
    painter.setPen(kOutline);
    painter.drawText(QRectF(300, 18, 422, 16), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("\u00A9 %1 Tarkeld. All rights reserved.").arg(facts.year));
}

void paintSideBand(QPainter &painter, bool left)
{
    QLinearGradient fill(0, 0, 0, 398);
    fill.setColorAt(0, kNavy);
    fill.setColorAt(1, kSideBottom);
    painter.fillRect(QRectF(0, 0, 15, 398), fill);

    // Outer edge catches a little light, the inner edge steps down to the white work area.
    const qreal outer = left ? 0 : 14;
    const qreal inner = left ? 14 : 0;
    painter.fillRect(QRectF(outer, 0, 1, 398), QColor(44, 112, 164, 140));
    painter.fillRect(QRectF(inner, 0, 1, 398), QColor(0, 36, 76));
}

void paintCriteriaBox(QPainter &painter)
{
    painter.fillRect(QRectF(0, 0, 332, 295), Qt::white);
    const QRectF outline(0.5, 0.5, 331, 294);
    QPainterPath box;
    box.addRoundedRect(outline, 6, 6);

    // Light header band behind the box's heading; the heading label sits on it.
    painter.save();
    painter.setClipPath(box);
    QLinearGradient head(0, 0, 0, 30);
    head.setColorAt(0, QColor(248, 252, 253));
    head.setColorAt(1, QColor(218, 234, 242));
    painter.fillRect(QRectF(0, 0, 332, 30), head);
    painter.fillRect(QRectF(0, 30, 332, 1), kOutline);
    painter.fillRect(QRectF(0, 31, 332, 3), QColor(240, 246, 249));
    painter.restore();

    painter.setPen(QPen(kOutline, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(box);
}

} // namespace

void paintHeaderBand(QPainter &painter, const Facts &facts)
{
    Q_UNUSED(facts);
    QLinearGradient fill(0, 0, 0, 84);
    fill.setColorAt(0, QColor(30, 112, 166));
    fill.setColorAt(0.6, QColor(10, 80, 142));
    fill.setColorAt(1, kNavy);
    painter.fillRect(QRectF(0, 0, 740, 84), fill);

    // A broad, soft light from the upper right gives the band depth without a pattern.
    QRadialGradient glow(QPointF(600, -60), 380);
    glow.setColorAt(0, QColor(255, 255, 255, 56));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillRect(QRectF(0, 0, 740, 84), glow);

    // Two faint arcs echo the lens of the mark.
    painter.setPen(QPen(QColor(255, 255, 255, 22), 10));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(560, 96), 120, 120);
    painter.setPen(QPen(QColor(255, 255, 255, 14), 6));
    painter.drawEllipse(QPointF(560, 96), 150, 150);

    painter.fillRect(QRectF(0, 83, 740, 1), QColor(0, 44, 92));

    drawLogo(painter, QRectF(22, 12, 60, 60));

    QFont maker = uiFont(11, true);
    maker.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    painter.setFont(maker);
    painter.setPen(kOutline);
    painter.drawText(QPointF(95, 26), QStringLiteral("TARKELD"));

    painter.setFont(brandFont(30));
    painter.setPen(QColor(0, 30, 64, 110));
    painter.drawText(QPointF(93, 56), QStringLiteral("Twinsift"));
    painter.setPen(Qt::white);
    painter.drawText(QPointF(92, 55), QStringLiteral("Twinsift"));

    painter.setFont(uiFont(13));
    painter.setPen(kPaleText);
    painter.drawText(QPointF(95, 73), QStringLiteral("Find duplicate files. Reclaim your disk."));

    painter.setFont(uiFont(13, true));
    painter.setPen(QColor(255, 255, 255, 200));
    painter.drawText(QRectF(400, 58, 322, 20), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("Duplicate File Finder"));
}

std::vector<Picture> bandPictures(const Facts &facts)
{
    return {
        {QStringLiteral("images/header.png"), {740, 84}, Format::Png,
         QStringLiteral("Header band (Image1 on TopPanel): logo, name, tagline; drags the window"),
         [facts](QPainter &p) { paintHeaderBand(p, facts); }},
        {QStringLiteral("images/footer.png"), {740, 38}, Format::Png,
         QStringLiteral("Footer band (Image2 on BottonPanel); Help and About labels go on it"),
         [facts](QPainter &p) { paintFooterBand(p, facts); }},
        {QStringLiteral("images/side-left.png"), {15, 398}, Format::Png,
         QStringLiteral("Left side band (Image3 on LeftPanel)"),
         [](QPainter &p) { paintSideBand(p, true); }},
        {QStringLiteral("images/side-right.png"), {15, 398}, Format::Png,
         QStringLiteral("Right side band (Image4 on RightPanel)"),
         [](QPainter &p) { paintSideBand(p, false); }},
        {QStringLiteral("images/criteria-box.png"), {332, 295}, Format::Png,
         QStringLiteral("Background of each Criteria box; heading band 0-30, white body below"),
         [](QPainter &p) { paintCriteriaBox(p); }},
    };
}

} // namespace art
