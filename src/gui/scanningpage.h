#pragma once

#include <QWidget>

class QLabel;
class QMovie;

namespace twinsift {

// Page 1 of DataNotebook: where the walk is, the counters and the elapsed time.
class ScanningPage : public QWidget {
    Q_OBJECT
public:
    explicit ScanningPage(QWidget* parent = nullptr);

    // Plays the animation only while the page is shown.
    void SetAnimating(bool on);

    QLabel* ScanMessage;
    QLabel* abDuplicates;
    QLabel* abDupFiles;
    QLabel* abScanTime;
    QLabel* Animation;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QMovie* m_movie = nullptr;
};

}  // namespace twinsift
