/*
 * Asks the user a question in a message box, or lets an installed hook answer it. The build picks
 * one of two bodies for the same pair of functions: one forwards to the toolkit's box and hook,
 * the other keeps a hook of its own and opens a QMessageBox.
 */
#include "updatemessages.h"

#ifdef TWINSIFT_UPDATE_HAVE_UIKIT
#include "messagebox.h"
#endif

#include <QWidget>

namespace twinsift::update {

#ifdef TWINSIFT_UPDATE_HAVE_UIKIT

void SetBoxHook(BoxHook hook)
{
    // An empty hook is passed on as empty: inside the lambda it would count as installed and throw
    // std::bad_function_call when called.
    if (!hook) {
        twinsift::SetMessageBoxHook({});
        return;
    }
    twinsift::SetMessageBoxHook([hook = std::move(hook)](const twinsift::MessageBoxRequest& request) {
        return hook(request.caption, request.text, request.icon, request.buttons);
    });
}

QMessageBox::StandardButton ShowBox(QWidget* parent, const QString& caption, const QString& text, QMessageBox::Icon icon,
                                    QMessageBox::StandardButtons buttons)
{
    return twinsift::ShowMessageBox(parent, caption, text, icon, buttons);
}

#else

namespace {

BoxHook& Hook()
{
    static BoxHook hook;
    return hook;
}

}  // namespace

void SetBoxHook(BoxHook hook)
{
    Hook() = std::move(hook);
}

QMessageBox::StandardButton ShowBox(QWidget* parent, const QString& caption, const QString& text, QMessageBox::Icon icon,
                                    QMessageBox::StandardButtons buttons)
{
    if (Hook())
        return Hook()(caption, text, icon, buttons);
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setWindowTitle(caption);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

#endif

}  // namespace twinsift::update
