#pragma once

#include "records.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QProgressBar;

namespace twinsift {

class DuplicatesListView;
class DuplicatesModel;

// Page 2 of DataNotebook: the warning (and what the scan could not read), the duplicate list, its
// summary line and the row of the "Select All" box and the deletion's progress.
class ResultsPage : public QWidget {
    Q_OBJECT
public:
    ResultsPage(const ResultRowList& rows, QWidget* parent = nullptr);

    QLabel* UnreadableLabel;
    DuplicatesModel* Model;
    twinsift::DuplicatesListView* DuplicatesListView;
    QLabel* ScanRoustLabel;
    QCheckBox* cbSelectAllDel;
    QLabel* Label3;
    QProgressBar* DelProgressBar;
    QLabel* DelLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace twinsift
