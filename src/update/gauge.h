#pragma once

#include <QWidget>

namespace twinsift::update {

// The updater's progress bar: a white field, a bar in RGB 0, 128, 64, and the percentage as
// centred text. Values are byte counts, so they are 64-bit; a maximum of 0 shows 0%.
class Gauge : public QWidget {
    Q_OBJECT

public:
    explicit Gauge(QWidget* parent = nullptr);

    void SetMaxValue(qint64 maximum);
    void SetProgress(qint64 progress);  // clamped to 0..maximum
    qint64 MaxValue() const { return m_maximum; }
    qint64 Progress() const { return m_progress; }
    int PercentDone() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qint64 m_maximum = 100;
    qint64 m_progress = 0;
};

}  // namespace twinsift::update
