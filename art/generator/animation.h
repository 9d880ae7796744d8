#pragma once

#include <QImage>
#include <QSize>

#include <vector>

namespace art {

inline constexpr int kScanFrameCount = 52;
inline constexpr QSize kScanFrameSize{110, 110};

// The Scanning page's animation: a magnifier circling over two copies of a page while a
// ring turns around them. Frame 51 leads smoothly back into frame 0.
std::vector<QImage> renderScanFrames(int scale);

} // namespace art
