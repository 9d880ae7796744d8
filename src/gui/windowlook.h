#pragma once

#include <QFont>
#include <QString>

class QWidget;

namespace twinsift {

// The windows are laid out for "Arial" and "MS Sans Serif"; Liberation Sans has the same metrics,
// so the layout holds. Call once after the application object exists.
void InstallFontSubstitutes();

// A font given, as the layout gives it, by its height in pixels.
QFont PixelFont(const QString& family, int pixels, bool bold = false);

// Cuts the window to a rectangle with rounded corners (16 by 16 corner ellipses); what lies
// outside is neither drawn nor hit by the mouse. Call again when the window's size changes.
void ApplyRoundedOutline(QWidget* window);

// Makes a left press on `handle` move its top-level window, by the window system's own move, so
// it works on X11 and Wayland alike. Presses of other buttons are left to the widget.
void MakeWindowDragHandle(QWidget* handle);

}  // namespace twinsift
