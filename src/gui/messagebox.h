#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace twinsift {

// Every message box of the programs goes through ShowMessageBox, so that a test can answer it
// instead of a person.
struct MessageBoxRequest {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

using MessageBoxHook = std::function<QMessageBox::StandardButton(const MessageBoxRequest&)>;

// Installs the function that answers message boxes in place of a person; an empty function puts
// the real dialog back. Returns the hook that was installed before.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

// Shows a modal message box and returns the button pressed (Escape or closing counts as the
// box's escape button: No, Cancel or OK).
QMessageBox::StandardButton ShowMessageBox(QWidget* parent, const MessageBoxRequest& request);

// The usual forms.
QMessageBox::StandardButton ShowMessageBox(QWidget* parent, const QString& caption, const QString& text,
                                           QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// The caption of a box that reports an error the user did not cause directly.
QString ErrorCaption();

}  // namespace twinsift
