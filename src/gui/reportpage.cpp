/*
 * Lays out the report page at fixed pixel positions and offers small operations to fill it. The
 * constructor creates the widgets but leaves the summary labels empty; Reset gives them their zero
 * texts and clears earlier rows. AddLine then appends to the table, while the summary texts are
 * set by callers through the public labels.
 */
#include "reportpage.h"

#include "windowlook.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

namespace twinsift {

ReportPage::ReportPage(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    FinishListView = new QTableWidget(0, 2, this);
    FinishListView->setGeometry(11, 10, 690, 211);
    FinishListView->setHorizontalHeaderLabels({QStringLiteral("File"), QStringLiteral("Status")});
    FinishListView->setFrameShape(QFrame::NoFrame);
    FinishListView->setShowGrid(true);
    FinishListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    FinishListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FinishListView->setWordWrap(false);
    FinishListView->setFont(PixelFont(QStringLiteral("MS Sans Serif"), 11));
    FinishListView->verticalHeader()->hide();
    FinishListView->verticalHeader()->setDefaultSectionSize(17);
    FinishListView->horizontalHeader()->setSectionsClickable(false);
    FinishListView->horizontalHeader()->setHighlightSections(false);
    FinishListView->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FinishListView->horizontalHeader()->setFont(PixelFont(QStringLiteral("MS Sans Serif"), 11));
    FinishListView->setColumnWidth(0, 120);
    FinishListView->setColumnWidth(1, 120);
    QPalette white = FinishListView->palette();
    white.setColor(QPalette::Base, Qt::white);
    FinishListView->setPalette(white);

    auto* results = new QGroupBox(QStringLiteral("Results"), this);
    results->setFont(PixelFont(QStringLiteral("Arial"), 11));
    results->setGeometry(11, 225, 695, 93);
    // The loop runs over the addresses of the members, because the pointers hold nothing until the
    // first line of the body assigns them.
    for (QLabel** label : {&DelStatus1, &DelStatus2, &DelStatus3}) {
        *label = new QLabel(results);
        (*label)->setFont(PixelFont(QStringLiteral("Arial"), 11));
        (*label)->setFixedWidth(650);
    }
    // Positions are relative to the group box, so this label sits at 35, 249 on the page.
    DelStatus1->move(24, 24);
    DelStatus2->move(24, 44);
    DelStatus3->move(24, 64);

    UnreadableLabel = new QLabel(this);
    UnreadableLabel->setFont(PixelFont(QStringLiteral("Arial"), 11));
    // Starts right where the group box ends, 225 + 93 = 318, and lines up with the summary texts,
    // 11 + 24 = 35.
    UnreadableLabel->setGeometry(35, 318, 650, 14);
}

void ReportPage::Reset()
{
    FinishListView->setUpdatesEnabled(false);
    // Dropping the rows also deletes their items, while the columns keep their headers and widths.
    // With updates off the emptied table is repainted once.
    FinishListView->setRowCount(0);
    FinishListView->setUpdatesEnabled(true);
    DelStatus1->setText(QStringLiteral("0 files have been scanned. 0 files were selected for deletion."));
    DelStatus2->setText(QStringLiteral("0 files have been deleted successfully"));
    DelStatus3->setText(QStringLiteral("Fail to delete 0 files"));
    SetFailedColour(false);
    UnreadableLabel->clear();
}

void ReportPage::AddLine(const QString& file, const QString& status, const QString& explanation)
{
    // The row count before the insertion is the index of the new last row. The row has to exist
    // before setItem is called, and the table then owns both items.
    const int row = FinishListView->rowCount();
    FinishListView->insertRow(row);
    FinishListView->setItem(row, 0, new QTableWidgetItem(file));
    auto* statusItem = new QTableWidgetItem(status);
    statusItem->setToolTip(explanation);
    FinishListView->setItem(row, 1, statusItem);
}

void ReportPage::SetFailedColour(bool failed)
{
    QPalette p = DelStatus3->palette();
    p.setColor(QPalette::WindowText, failed ? QColor(255, 0, 0) : QColor(0, 0, 0));
    DelStatus3->setPalette(p);
}

void ReportPage::FitFileColumn()
{
    // With the widths set in the constructor this gives 690 - 120 - 20 = 550. The result is not
    // kept up to date, so call it again after the list or the "Status" column changes width.
    FinishListView->setColumnWidth(0, FinishListView->width() - FinishListView->columnWidth(1) - 20);
}

}  // namespace twinsift
