#pragma once

#include <QImage>
#include <QString>

#include <vector>

namespace art {

// Writes an endlessly looping animated GIF. Qt reads GIFs but cannot write them, so the
// encoder lives here: one palette of 256 colours shared by all frames (median cut over
// every pixel), each frame a full, opaque image of the same size.
bool writeLoopingGif(const QString &fileName, const std::vector<QImage> &frames, int delayMs, QString *error);

} // namespace art
