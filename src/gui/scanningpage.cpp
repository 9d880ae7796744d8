/*
 * Builds the page shown during a scan at fixed coordinates, without a layout, and plays its
 * animation. The constructor makes the labels, cuts the picture strip into a frame count and shows
 * frame 0. From then on the timer, started and stopped through SetAnimating, steps m_frame round
 * the strip. The label texts are public and nothing here updates them.
 */
#include "scanningpage.h"

#include "imagebutton.h"
#include "pictures.h"
#include "windowlook.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace twinsift {
namespace {

constexpr int kLineY = 236;
constexpr int kFrameMs = 60;  // 52 frames: one turn in about three seconds

QLabel* Text(QWidget* parent, const QString& text, const QFont& font, int x, int y)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->move(x, y);
    // No layout sizes the label, so it takes its size here, once the font is set.
    label->adjustSize();
    return label;
}

QLabel* Counter(QWidget* parent, const QColor& colour, int y)
{
    auto* label = new QLabel(QStringLiteral("0"), parent);
    label->setFont(PixelFont(QStringLiteral("Arial"), 14, true));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The right edge stays at x = 370, so a growing number extends to the left.
    label->setGeometry(250, y, 120, 20);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    return label;
}

}  // namespace

ScanningPage::ScanningPage(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    Text(this, QStringLiteral("Scanning in process"), PixelFont(QStringLiteral("Arial"), 16, true), 19, 24);

    ScanMessage = new QLabel(this);
    ScanMessage->setGeometry(19, 56, 672, 28);
    ScanMessage->setFrameShape(QFrame::Panel);
    ScanMessage->setFrameShadow(QFrame::Sunken);
    ScanMessage->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ScanMessage->setFont(PixelFont(QStringLiteral("MS Sans Serif"), 11));
    ScanMessage->setIndent(6);
    // Text that looks like markup, as a folder name may, is shown as it stands.
    ScanMessage->setTextFormat(Qt::PlainText);

    const QFont lineFont = PixelFont(QStringLiteral("Arial"), 14);
    Text(this, QStringLiteral("Duplicate groups found:"), lineFont, 40, 120);
    abDuplicates = Counter(this, QColor(255, 0, 0), 118);
    Text(this, QStringLiteral("Files in duplicate groups:"), lineFont, 40, 154);
    abDupFiles = Counter(this, QColor(0, 0, 255), 152);
    Text(this, QStringLiteral("Elapsed time:"), lineFont, 40, 188);
    abScanTime = Counter(this, QColor(0, 0, 0), 186);
    abScanTime->setFont(lineFont);
    abScanTime->setText(QStringLiteral("00:00:00"));

    Animation = new QLabel(this);
    Animation->setGeometry(560, 104, 110, 110);
    m_frames = ArtPixmap(QStringLiteral("images/scanning-strip.png"));
    // Frames are as wide as the strip is high: 5720 by 110 pixels gives 52, and so does 11440 by
    // 220.
    if (!m_frames.isNull())
        m_frameCount = m_frames.width() / m_frames.height();
    m_timer = new QTimer(this);
    m_timer->setInterval(kFrameMs);
    connect(m_timer, &QTimer::timeout, this, [this] { ShowFrame((m_frame + 1) % m_frameCount); });
    ShowFrame(0);
}

void ScanningPage::SetAnimating(bool on)
{
    // Without frames the timer must stay stopped: its slot takes a remainder by m_frameCount
    // before ShowFrame can check for zero.
    if (on && m_frameCount > 0)
        m_timer->start();
    else
        m_timer->stop();
}

void ScanningPage::ShowFrame(int frame)
{
    if (m_frameCount == 0)
        return;
    m_frame = frame;
    // The strip's own pixels: a 2x strip on a high-density screen keeps its sharpness.
    const int side = m_frames.height();
    // Counted in the strip's own pixels: with a height of 220, frame 3 starts at x = 660, and at a
    // pixel ratio of 2 it fills the 110 by 110 label.
    QPixmap picture = m_frames.copy(frame * side, 0, side, side);
    picture.setDevicePixelRatio(m_frames.devicePixelRatio());
    Animation->setPixmap(picture);
}

void ScanningPage::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(160, 196, 209));
    painter.drawLine(19, kLineY, 691, kLineY);
}

}  // namespace twinsift
