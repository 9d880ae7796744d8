/*
 * Turns a label into a mouse-only picture button and finds the pictures such labels show. TImageEx
 * passes on pointer entry, exit and completed left clicks as signals that carry the sender, so one
 * slot can serve several buttons. LoadJpgResource gets the resource path from FindPictureResource,
 * decodes the picture and fits the label to it.
 */
#include "imagebutton.h"

#include <QDir>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QMouseEvent>
#include <QPixmap>

namespace twinsift {

TImageEx::TImageEx(QWidget* parent) : QLabel(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void TImageEx::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    emit MouseEnter(this);
}

void TImageEx::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    emit MouseLeave(this);
}

void TImageEx::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void TImageEx::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs the left press and the release on the same label; letting go outside rect()
    // drops it. The flag is cleared before Click is emitted, so a slot that opens a modal window
    // finds no press left over.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        emit Click(this);
}

QString FindPictureResource(const QString& name, const QString& type)
{
    // Resource names compare without regard to case, so index each type's folder once by the
    // lower-cased base name. The pictures live in ":/<type>/<name>.<ext>" (see art/README.md).
    static QHash<QString, QHash<QString, QString>> index;
    const QString typeKey = type.toLower();
    auto it = index.find(typeKey);
    if (it == index.end()) {
        QHash<QString, QString> byName;
        const QDir root(QStringLiteral(":/"));
        for (const QString& folder : root.entryList(QDir::Dirs)) {
            if (folder.toLower() != typeKey)
                continue;
            const QDir dir(QStringLiteral(":/") + folder);
            for (const QString& file : dir.entryList(QDir::Files))
                byName.insert(QFileInfo(file).completeBaseName().toLower(), dir.filePath(file));
        }
        it = index.insert(typeKey, byName);
    }
    return it->value(name.toLower());
}

bool LoadJpgResource(QLabel* image, const QString& name, const QString& type)
{
    const bool dense = qGuiApp && qGuiApp->devicePixelRatio() > 1.0;
    QString path = dense ? FindPictureResource(name + QStringLiteral("@2x"), type) : QString();
    // An "@2x" picture has twice the pixels per side, so one of 196 by 44 pixels gets ratio 2 and
    // still takes up 98 by 22. Where there is none, the plain picture is used at ratio 1.
    const qreal ratio = path.isEmpty() ? 1.0 : 2.0;
    if (path.isEmpty())
        path = FindPictureResource(name, type);
    if (path.isEmpty())
        return false;
    // Decoded anew each time; the pictures are small.
    QImageReader reader(path);
    const QImage picture = reader.read();
    if (picture.isNull())
        return false;
    QPixmap pixmap = QPixmap::fromImage(picture);
    pixmap.setDevicePixelRatio(ratio);
    image->clear();
    image->setPixmap(pixmap);
    image->resize(pixmap.deviceIndependentSize().toSize());
    return true;
}

}  // namespace twinsift
