#pragma once

#include <string>

class QWidget;

namespace twinsift {

class Desktop;

// What the window hands to the desktop. Should the desktop not open it (no xdg-open, no program
// for it, or the program failing), at once or once its handler has answered, a box over `window`
// says what could not be opened. A window closed in the meantime says nothing.
void OpenFolderOnDesktop(QWidget* window, Desktop& desktop, const std::string& folder);
void OpenFileOnDesktop(QWidget* window, Desktop& desktop, const std::string& file);
// The file manager shows `file` selected in `folder`, or at least opens the folder.
void ShowFileInFolderOnDesktop(QWidget* window, Desktop& desktop, const std::string& file, const std::string& folder);
void OpenWebAddressOnDesktop(QWidget* window, Desktop& desktop, const std::string& url);

}  // namespace twinsift
