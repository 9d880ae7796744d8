#pragma once

class QWidget;

namespace twinsift {
class Desktop;
class SettingsStore;
}  // namespace twinsift

namespace twinsift::update {

// The update check as the window program's data module runs it at start-up (only when the
// setting "CheckUpdate" is "1"): its dialogs go through the program's message boxes, the updater
// "Update" beside the executable is started through the desktop, and a hand-over asks the
// application to quit once its event loop runs.
void RunStartupUpdateCheck(SettingsStore& settings, Desktop& desktop, QWidget* dialogParent = nullptr);

}  // namespace twinsift::update
