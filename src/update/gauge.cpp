/*
 * Keeps a progress value within 0 and a maximum, and paints it as a bar with a percentage. Both
 * setters end in the clamping of SetProgress, which asks for a repaint only when the stored value
 * changes; painting then derives bar and text from PercentDone().
 */
#include "gauge.h"

#include <QPainter>

#include <cstdint>

namespace twinsift::update {

Gauge::Gauge(QWidget* parent) : QWidget(parent) {}

void Gauge::SetMaxValue(qint64 maximum)
{
    m_maximum = maximum < 0 ? 0 : maximum;
    // Clamps the old progress to the new maximum: 70 of 100 becomes 40 when the maximum drops to
    // 40.
    SetProgress(m_progress);
}

void Gauge::SetProgress(qint64 progress)
{
    const qint64 clamped = progress < 0 ? 0 : (progress > m_maximum ? m_maximum : progress);
    if (clamped == m_progress)
        return;
    m_progress = clamped;
    update();
}

int Gauge::PercentDone() const
{
    if (m_maximum <= 0)
        return 0;
    // Divided first where the product could overflow; truncated either way.
    if (m_progress > INT64_MAX / 100)
        return static_cast<int>(m_progress / (m_maximum / 100));
    return static_cast<int>(m_progress * 100 / m_maximum);
}

void Gauge::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const QRect frame = rect();
    painter.fillRect(frame, Qt::white);
    const QRect inner = frame.adjusted(1, 1, -1, -1);
    // Multiplied in 64 bits, then truncated: 198 pixels at 50% fill 99.
    const int filled = static_cast<int>(static_cast<qint64>(inner.width()) * PercentDone() / 100);
    painter.fillRect(QRect(inner.left(), inner.top(), filled, inner.height()), QColor(0, 128, 64));
    painter.setPen(QColor(128, 128, 128));
    // A one-pixel outline reaches one pixel past its rectangle's width and height, hence the -1.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));

    // The text is black on the white part and white on the bar, so it reads over both.
    const QString text = QStringLiteral("%1%").arg(PercentDone());
    painter.setPen(Qt::black);
    painter.drawText(inner, Qt::AlignCenter, text);
    painter.save();
    painter.setClipRect(QRect(inner.left(), inner.top(), filled, inner.height()));
    painter.setPen(Qt::white);
    painter.drawText(inner, Qt::AlignCenter, text);
    painter.restore();
}

}  // namespace twinsift::update
