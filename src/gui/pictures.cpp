/*
 * Loads pictures from the Qt resources by path and hands out the small list icons by index.
 * ArtPixmap looks the path up afresh on every call. DiskImage and DiskStatImage bring their index
 * into range and go through Cached, which asks ArtPixmap once per key and keeps either that
 * picture or one painted here.
 */
#include "pictures.h"

#include "imagebutton.h"

#include <QGuiApplication>
#include <QColor>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPen>

namespace twinsift {
namespace {

// Stand-ins for the list pictures, drawn when the resources lack them.
QPixmap DrawStatBox(bool ticked)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3, 3, 10, 10));
    if (ticked) {
        // Smoothing starts only after the box is drawn, so its straight edges stay sharp and just
        // the tick is blended.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 64, 128), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(5, 8), QPointF(7.5, 10.5), QPointF(11.5, 5.5)}));
    }
    return pixmap;
}

QPixmap DrawListImage(int index)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(60, 60, 60));
    if (index == 0) {  // a screen on a foot
        p.setBrush(QColor(120, 170, 220));
        p.drawRect(QRectF(1.5, 2.5, 13, 9));
        p.drawLine(QPointF(8, 11.5), QPointF(8, 14));
        p.drawLine(QPointF(4, 14.5), QPointF(12, 14.5));
    } else if (index == 1) {  // a drive
        p.setBrush(QColor(200, 200, 200));
        p.drawRoundedRect(QRectF(1.5, 5.5, 13, 6), 1.5, 1.5);
        p.setBrush(QColor(40, 180, 60));
        p.drawEllipse(QRectF(11, 7.5, 2, 2));
    } else {  // a folder
        p.setBrush(QColor(240, 200, 90));
        p.drawRect(QRectF(1.5, 4.5, 13, 9));
        p.drawRect(QRectF(1.5, 2.5, 5, 2));
    }
    return pixmap;
}

// The key must differ for every picture, as resource and fallback are looked at only on the first
// request. Whatever that request yields is kept, so later calls neither read the resource nor
// paint again.
QPixmap Cached(const QString& key, const QString& resource, QPixmap (*fallback)(int), int arg)
{
    static QHash<QString, QPixmap> cache;
    auto it = cache.find(key);
    if (it == cache.end()) {
        QPixmap pixmap = ArtPixmap(resource);
        it = cache.insert(key, pixmap.isNull() ? fallback(arg) : pixmap);
    }
    return *it;
}

}  // namespace

QPixmap ArtPixmap(const QString& resourcePath)
{
    const QString path = resourcePath.startsWith(QLatin1Char(':')) ? resourcePath : QStringLiteral(":/") + resourcePath;
    // Every picture is drawn twice; a high-density screen gets the one drawn at twice the size.
    if (qGuiApp && qGuiApp->devicePixelRatio() > 1.0) {
        QString twin = path;
        const int dot = twin.lastIndexOf(QLatin1Char('.'));
        twin.insert(dot > twin.lastIndexOf(QLatin1Char('/')) ? dot : twin.size(), QStringLiteral("@2x"));
        if (QFile::exists(twin)) {
            QPixmap pixmap(twin);
            // At ratio 2 a picture 32 pixels wide takes up 16 units of layout, the same as its
            // plain twin.
            pixmap.setDevicePixelRatio(2.0);
            return pixmap;
        }
    }
    if (!QFile::exists(path))
        return {};
    return QPixmap(path);
}

QPixmap DiskImage(int index)
{
    static const char* const names[] = {"images/tree-computer.png", "images/tree-drive.png", "images/tree-folder.png",
                                          "images/tree-folder-open.png"};
    // An index outside 0 to 3 becomes 2, the closed folder, which also keeps the access to names
    // in bounds.
    const int i = index < 0 || index > 3 ? 2 : index;
    return Cached(QStringLiteral("disk%1").arg(i), QString::fromLatin1(names[i]), DrawListImage, i);
}

QPixmap DiskStatImage(int index)
{
    // An index outside 0 to 2 becomes 1, an empty box, so a wrong value never shows as ticked.
    const int i = index < 0 || index > 2 ? 1 : index;
    return Cached(QStringLiteral("stat%1").arg(i), QStringLiteral("images/check-%1.png").arg(i),
                  [](int t) { return DrawStatBox(t == 2); }, i);
}

}  // namespace twinsift
