#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;
class QTimer;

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
    void ShowFrame(int frame);

    QPixmap m_frames;  // square frames side by side
    int m_frameCount = 0;
    int m_frame = 0;
    QTimer* m_timer;
};

}  // namespace twinsift
