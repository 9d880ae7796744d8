/*
 * Connects the update code to the window program at start-up. One function repairs an interrupted
 * swap under the updater's lock and reports the result; the other runs the update check with real
 * dialogs and tells the caller whether the updater has taken over. Both block until their message
 * boxes are closed.
 */
#include "startupcheck.h"

#include "desktop.h"
#include "durablefiles.h"
#include "installjournal.h"
#include "settingsstore.h"
#include "updatechannel.h"
#include "updatecheck.h"
#include "updatemessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace twinsift::update {
namespace {

// Turns the check's requests into message boxes and a program start. A request to quit only sets a
// flag, which is read once the check has returned.
class DialogHost final : public CheckHost {
public:
    DialogHost(Desktop& desktop, QWidget* parent) : m_desktop(desktop), m_parent(parent) {}

    void Inform(const QString& caption, const QString& text) override
    {
        ShowBox(m_parent, caption, text, QMessageBox::NoIcon, QMessageBox::Ok);
    }

    bool AskYesNo(const QString& caption, const QString& text) override
    {
        // Closing the box in any way that does not return Yes counts as No.
        return ShowBox(m_parent, caption, text, QMessageBox::Information, QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::Yes;
    }

    void ShowError(const QString& caption, const QString& text) override
    {
        ShowBox(m_parent, caption, text, QMessageBox::Critical, QMessageBox::Ok);
    }

    bool StartProgram(const QString& path) override { return m_desktop.StartProgram(path.toStdString()); }

    // The start-up sequence reads this and ends the program instead of opening the main window.
    void RequestQuit() override { m_handedOver = true; }

    bool HandedOver() const { return m_handedOver; }

private:
    Desktop& m_desktop;
    QWidget* m_parent;
    bool m_handedOver = false;
};

}  // namespace

void RepairInterruptedUpdateAtStart(const QString& programFolder, SettingsStore& settings,
                                    const std::function<bool(const QString& path)>& discardOldBackup,
                                    QWidget* dialogParent)
{
    // While an updater runs, the folder is its own: it repairs it itself.
    const auto lock = FileLock::TryTake(QFile::encodeName(LockPath(programFolder)).toStdString());
    // The lock object lives until the function returns, so it is still held while the repair runs
    // and its box is open.
    if (!lock)
        return;
    // The lambda holds settings by reference, so this host must not outlive the call.
    const SwapHost host{[&settings](const QByteArray& version) { return settings.WriteString("Version", version.toStdString()); },
                        discardOldBackup};
    const std::optional<SwapEnd> repaired = RepairInterruptedUpdate(programFolder, host);
    // No value means there is nothing to tell, and the start goes on without a box.
    if (repaired) {
        const bool failed = repaired->state == SwapEnd::State::Failed;
        ShowBox(dialogParent, QStringLiteral("Tarkeld Twinsift"), RepairText(*repaired),
                failed ? QMessageBox::Critical : QMessageBox::Information, QMessageBox::Ok);
    }
}

bool RunStartupUpdateCheck(SettingsStore& settings, Desktop& desktop, QWidget* dialogParent)
{
    const ChannelChoice choice = BuiltInChannel();
    if (!choice.channel) {
        // Asked for, yet off: say why, on the one channel that stays out of the user's way.
        std::fprintf(stderr, "Twinsift: the update check is off: %s.\n", qPrintable(choice.whyOff));
        return false;
    }
    DialogHost host(desktop, dialogParent);
    // The fields are filled by position: key and version are both QByteArray, so swapping them
    // would still compile. The time limits keep their default, kCheckTimeouts.
    UpdateCheck check({QCoreApplication::applicationDirPath(), choice.channel->baseUrl, choice.channel->publicKey,
                       BuiltVersion()},
                      settings, host);
    check.CheckForUpdate();
    // True only after the user said Yes and the updater started; a refusal, an error or no newer
    // release leaves it false.
    return host.HandedOver();
}

}  // namespace twinsift::update
