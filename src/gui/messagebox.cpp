#include "messagebox.h"

#include <QApplication>
#include <QWidget>

#include <utility>

namespace twinsift {
namespace {

MessageBoxHook& Hook()
{
    static MessageBoxHook hook;
    return hook;
}

}  // namespace

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook)
{
    return std::exchange(Hook(), std::move(hook));
}

QString ErrorCaption()
{
    return QStringLiteral("Tarkeld Twinsift - Error");
}

QMessageBox::StandardButton ShowMessageBox(QWidget* parent, const MessageBoxRequest& request)
{
    const MessageBoxRequest& r = request;
    if (Hook())
        return Hook()(r);

    // The texts break their lines with a carriage return; the dialog breaks on a newline.
    QString shown = r.text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(r.icon, r.caption, shown, r.buttons, parent);
    if (r.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(r.defaultButton);
    // The captions are complete: no display name is set for Qt to append (see startup.cpp).
    box.setWindowTitle(r.caption);
    const int answer = box.exec();
    return static_cast<QMessageBox::StandardButton>(answer);
}

QMessageBox::StandardButton ShowMessageBox(QWidget* parent, const QString& caption, const QString& text,
                                           QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton)
{
    return ShowMessageBox(parent, MessageBoxRequest{caption, text, icon, buttons, defaultButton});
}

}  // namespace twinsift
