#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace twinsift {

// The file dialog that asks where to save, behind a hook so that a test can answer it.
struct SaveDialogRequest {
    QString caption;
    QString suggestedName;
    QString filter;
};

// Answers with the chosen path, or an empty string for Cancel.
using SaveDialogHook = std::function<QString(const SaveDialogRequest&)>;

// Installs the hook; an empty one puts the real dialog back. Returns the hook installed before.
SaveDialogHook SetSaveDialogHook(SaveDialogHook hook);

QString AskSaveFileName(QWidget* parent, const SaveDialogRequest& request);

}  // namespace twinsift
