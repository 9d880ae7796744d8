/*
 * Holds what the windows share in looks and handling: fonts sized in pixels, a rounded window
 * mask, and an event filter that turns a left press on a widget into a move of its window.
 */
#include "windowlook.h"

#include <QEvent>
#include <QMouseEvent>
#include <QRegion>
#include <QWidget>
#include <QWindow>

namespace twinsift {
namespace {

class DragFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() != Qt::LeftButton)
            return false;
        QWidget* window = static_cast<QWidget*>(watched)->window();
        // The handle is null until the window has a native one; the press is then swallowed
        // without a move.
        if (QWindow* handle = window->windowHandle())
            handle->startSystemMove();
        return true;
    }
};

}  // namespace

void InstallFontSubstitutes()
{
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
}

QFont PixelFont(const QString& family, int pixels, bool bold)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void ApplyRoundedOutline(QWidget* window)
{
    constexpr int corner = 16;  // width and height of the corner ellipses
    const int w = window->width();
    const int h = window->height();
    // Two overlapping rectangles leave only the corners open, and the ellipses fill those. At 452
    // by 252 they span x 8 to 444 and y 8 to 244.
    QRegion region(corner / 2, 0, w - corner, h);
    region += QRegion(0, corner / 2, w, h - corner);
    for (const QPoint at : {QPoint(0, 0), QPoint(w - corner, 0), QPoint(0, h - corner), QPoint(w - corner, h - corner)})
        region += QRegion(at.x(), at.y(), corner, corner, QRegion::Ellipse);
    window->setMask(region);
}

void MakeWindowDragHandle(QWidget* handle)
{
    // The handle owns the filter, which is deleted with it.
    handle->installEventFilter(new DragFilter(handle));
}

}  // namespace twinsift
