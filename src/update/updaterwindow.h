#pragma once

#include <QString>

namespace twinsift::update {

// Draws the updater's window off screen, part-way through a three-file update, into a PNG file.
// Touches no network, no settings and no program folder of the user's. False when the file
// could not be written.
bool RenderUpdaterWindowPng(const QString& pngPath);

}  // namespace twinsift::update
