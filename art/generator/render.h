#pragma once

#include "pictures.h"

#include <QImage>

namespace art {

// Draws a picture at the given pixel density; JPEG pictures get an opaque white ground.
QImage renderPicture(const Picture &picture, int scale);

// Every picture of the resources, in the order the README lists them.
std::vector<Picture> allPictures(const Facts &facts);

// The whole main window put together from its pictures, with the texts the window adds,
// plus every other picture, on one sheet for review.
QImage contactSheet(const std::vector<Picture> &pictures, const std::vector<QImage> &scanFrames,
                    const QString &logoFile, const QString &smallLogoFile);

} // namespace art
