#pragma once

#include <functional>

class QString;
class QWidget;

namespace twinsift {
class Desktop;
class SettingsStore;
}  // namespace twinsift

namespace twinsift::update {

// The update check as the window program's data module runs it at start-up (only when the
// setting "CheckUpdate" is "1"): its dialogs go through the program's message boxes, the updater
// "Update" beside the executable is started through the desktop. Returns true when the check
// handed over to the updater: the program must then end without showing its main window.
// A build without an update channel checks nothing and says why on standard error.
bool RunStartupUpdateCheck(SettingsStore& settings, Desktop& desktop, QWidget* dialogParent = nullptr);

// At every start of the window program that takes updates, before anything else: an update that
// a crash cut short is finished or undone, and the user told in one box what was done. Leaves
// the folder alone while an updater runs, as that one repairs it.
// `discardOldBackup` moves an older backup to the trash, as the updater does.
void RepairInterruptedUpdateAtStart(const QString& programFolder, SettingsStore& settings,
                                    const std::function<bool(const QString& path)>& discardOldBackup,
                                    QWidget* dialogParent = nullptr);

}  // namespace twinsift::update
