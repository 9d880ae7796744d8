#include "resultspage.h"

#include "duplicatesmodel.h"
#include "duplicatesview.h"
#include "pictures.h"
#include "windowlook.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QStyle>

namespace twinsift {
namespace {

// The bands of the page, top to bottom. The list band is 10 pixels shorter than the 235 of the
// original layout: warning, list, summary and actions add up to 342 there, more than the page's
// 332, which cut the "Deleting : " line in half.
constexpr int kListTop = 52;
constexpr int kListBand = 225;
constexpr int kSummaryTop = kListTop + kListBand;
constexpr int kActionsTop = kSummaryTop + 17;

QLabel* ArialLabel(QWidget* parent, const QString& text, bool bold, int x, int y)
{
    auto* label = new QLabel(text, parent);
    label->setFont(PixelFont(QStringLiteral("Arial"), 11, bold));
    label->move(x, y);
    label->adjustSize();
    return label;
}

}  // namespace

ResultsPage::ResultsPage(const ResultRowList& rows, QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    auto* warning = new QLabel(this);
    warning->setGeometry(15, 7, 43, 43);
    QPixmap warningPicture = ArtPixmap(QStringLiteral("images/warning.png"));
    if (warningPicture.isNull())
        warningPicture = style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(43, 43);
    warning->setPixmap(warningPicture);
    auto* caution = new QLabel(QStringLiteral("Please take caution before you delete the duplicate files."), this);
    caution->setFont(PixelFont(QStringLiteral("MS Sans Serif"), 11, true));
    QPalette red = caution->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    caution->setPalette(red);
    caution->move(76, 22);
    caution->adjustSize();
    // Under the caution: files the scan could not read are in no group, whatever they hold.
    UnreadableLabel = ArialLabel(this, QString(), false, 76, 37);
    UnreadableLabel->setFixedWidth(620);
    UnreadableLabel->setPalette(red);

    Model = new DuplicatesModel(rows, this);
    DuplicatesListView = new twinsift::DuplicatesListView(this);
    DuplicatesListView->setGeometry(18, kListTop + 2, 681, kListBand - 7);
    DuplicatesListView->setModel(Model);

    ScanRoustLabel = ArialLabel(this, QString(), false, 16, kSummaryTop + 2);
    ScanRoustLabel->setFixedWidth(680);

    cbSelectAllDel = new QCheckBox(QStringLiteral("Select All"), this);
    cbSelectAllDel->setFont(PixelFont(QStringLiteral("Arial"), 11, true));
    cbSelectAllDel->move(16, kActionsTop + 8);
    cbSelectAllDel->adjustSize();

    Label3 = ArialLabel(this, QStringLiteral("Deleting in Progress"), false, 136, kActionsTop + 3);
    Label3->hide();
    DelProgressBar = new QProgressBar(this);
    DelProgressBar->setGeometry(237, kActionsTop + 1, 451, 18);
    DelProgressBar->setTextVisible(false);
    DelProgressBar->hide();
    DelLabel = ArialLabel(this, QString(), false, 136, kActionsTop + 20);
    DelLabel->setFixedWidth(560);
}

void ResultsPage::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(160, 196, 209));
    // The frame around the list, one pixel outside it.
    painter.drawRect(QRect(16, kListTop, 684, kListBand - 4));
}

}  // namespace twinsift
