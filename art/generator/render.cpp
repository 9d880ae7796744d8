/*
 * Runs each picture's paint function on a fresh image at the asked pixel density, and gathers the
 * four groups of pictures into one list.
 */
#include "render.h"

#include <QPainter>

namespace art {

QImage renderPicture(const Picture &picture, int scale)
{
    QImage image(picture.size * scale, QImage::Format_ARGB32_Premultiplied);
    // At scale 2 the 452 x 252 splash fills 904 x 504 pixels, yet its painter still draws in 452 x
    // 252 units.
    image.setDevicePixelRatio(scale);
    image.fill(picture.format == Format::Jpeg ? QColor(Qt::white) : QColor(Qt::transparent));
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    picture.paint(painter);
    painter.end();
    image.setDevicePixelRatio(1);
    return image;
}

std::vector<Picture> allPictures(const Facts &facts)
{
    std::vector<Picture> pictures;
    for (auto group : {bandPictures(facts), buttonPictures(facts), windowPictures(facts), iconPictures()})
        for (auto &picture : group)
            pictures.push_back(std::move(picture));
    return pictures;
}

} // namespace art
