#pragma once

#include <QWidget>

class QLabel;
class QTableWidget;

namespace twinsift {

// Page 3 of DataNotebook: one line per file that a deletion handled, and three summary lines;
// after a scan that found no duplicates, what it could not read, under them.
class ReportPage : public QWidget {
    Q_OBJECT
public:
    explicit ReportPage(QWidget* parent = nullptr);

    // Empties the list and writes the texts a reset leaves, in black.
    void Reset();
    // `explanation` is the status cell's tooltip: why the file failed, or where it went.
    void AddLine(const QString& file, const QString& status, const QString& explanation = QString());
    // Colours DelStatus3 red when something failed, else black.
    void SetFailedColour(bool failed);
    // Column "File" takes the list's width less "Status" less 20 pixels.
    void FitFileColumn();

    QTableWidget* FinishListView;
    QLabel* DelStatus1;
    QLabel* DelStatus2;
    QLabel* DelStatus3;
    QLabel* UnreadableLabel;
};

}  // namespace twinsift
