/*
 * Asks for a save path through the installed hook if there is one, and otherwise through Qt's
 * dialog, which opens on the suggested name in the home folder.
 */
#include "savedialog.h"

#include <QDir>
#include <QFileDialog>

#include <utility>

namespace twinsift {
namespace {

SaveDialogHook& Hook()
{
    // Built on first use, empty until a hook is installed.
    static SaveDialogHook hook;
    return hook;
}

}  // namespace

SaveDialogHook SetSaveDialogHook(SaveDialogHook hook)
{
    return std::exchange(Hook(), std::move(hook));
}

QString AskSaveFileName(QWidget* parent, const SaveDialogRequest& request)
{
    if (Hook())
        return Hook()(request);
    return QFileDialog::getSaveFileName(parent, request.caption, QDir::home().filePath(request.suggestedName),
                                        request.filter);
}

}  // namespace twinsift
