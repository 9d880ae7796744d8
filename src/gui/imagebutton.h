#pragma once

#include <QLabel>
#include <QString>

namespace twinsift {

// TImageEx: a picture shown at its natural size that reports the pointer's entering and leaving
// and its clicks. It never takes the keyboard focus; it acts on mouse clicks only.
class TImageEx : public QLabel {
    Q_OBJECT
public:
    explicit TImageEx(QWidget* parent = nullptr);

signals:
    void MouseEnter(twinsift::TImageEx* sender);
    void MouseLeave(twinsift::TImageEx* sender);
    void Click(twinsift::TImageEx* sender);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
};

// Replaces the picture of `image` by the picture stored in the program's resources under `name`
// (compared without regard to case) of resource type `type` ("JPG"). Returns false and leaves
// the picture as it was when no such picture exists or it cannot be decoded.
bool LoadJpgResource(QLabel* image, const QString& name, const QString& type);

// The resource path of a picture by name and type, empty when there is none.
QString FindPictureResource(const QString& name, const QString& type);

}  // namespace twinsift
