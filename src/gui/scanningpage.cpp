#include "scanningpage.h"

#include "imagebutton.h"
#include "windowlook.h"

#include <QFile>
#include <QLabel>
#include <QMovie>
#include <QPainter>

namespace twinsift {
namespace {

constexpr int kLineY = 236;

QLabel* Text(QWidget* parent, const QString& text, const QFont& font, int x, int y)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->move(x, y);
    label->adjustSize();
    return label;
}

QLabel* Counter(QWidget* parent, const QColor& colour, int y)
{
    auto* label = new QLabel(QStringLiteral("0"), parent);
    label->setFont(PixelFont(QStringLiteral("Arial"), 14, true));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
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
    const QString gif = QStringLiteral(":/images/scanning.gif");
    if (QFile::exists(gif)) {
        m_movie = new QMovie(gif, QByteArray(), this);
        Animation->setMovie(m_movie);
        m_movie->jumpToFrame(0);
    }
}

void ScanningPage::SetAnimating(bool on)
{
    if (!m_movie)
        return;
    if (on)
        m_movie->start();
    else
        m_movie->stop();
}

void ScanningPage::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(160, 196, 209));
    painter.drawLine(19, kLineY, 691, kLineY);
}

}  // namespace twinsift
