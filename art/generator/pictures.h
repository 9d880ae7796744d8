#pragma once

#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

class QPainter;

namespace art {

enum class Format { Jpeg, Png };

// One picture of the program's resources. Painters work in logical pixels; the generator
// runs each of them once per pixel density, so a picture is drawn, never scaled.
struct Picture {
    QString path;  // resource path below ":/", e.g. "jpg/ScanNowButton1" or "images/header.png"
    QSize size;    // logical size in pixels
    Format format;
    QString role;  // one line for the README and the contact sheet
    std::function<void(QPainter &)> paint;
};

// Texts that vary with the build rather than with the drawing.
struct Facts {
    QString version;  // "1.0"
    QString year;     // copyright year
    QString host;     // update and help server
};

std::vector<Picture> bandPictures(const Facts &facts);
std::vector<Picture> buttonPictures(const Facts &facts);
std::vector<Picture> windowPictures(const Facts &facts);
std::vector<Picture> iconPictures();

// Shared pieces, so every picture draws them the same way.
bool loadLogo(const QString &svgFile);
void drawLogo(QPainter &painter, const QRectF &target);
void paintHeaderBand(QPainter &painter, const Facts &facts);
void paintAboutPicture(QPainter &painter, const Facts &facts);

enum class ButtonTone { Normal, Hot };
// A rounded, filled push-button face filling `rect`, on whatever was painted beneath.
void drawButtonFace(QPainter &painter, const QRectF &rect, qreal radius, ButtonTone tone);

} // namespace art
