#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace twinsift::update {

// Every message box of the update programs goes through ShowBox, so tests can answer it instead
// of a person. With the window program's toolkit library in the build this is its
// ShowMessageBox and its hook; without it, a stand-in that behaves the same.
using BoxHook = std::function<QMessageBox::StandardButton(const QString& caption, const QString& text,
                                                          QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)>;

// Installs the function that answers in place of a person; an empty one brings the real boxes back.
void SetBoxHook(BoxHook hook);

QMessageBox::StandardButton ShowBox(QWidget* parent, const QString& caption, const QString& text, QMessageBox::Icon icon,
                                    QMessageBox::StandardButtons buttons);

}  // namespace twinsift::update
