#include "startupcheck.h"

#include "desktop.h"
#include "updatechannel.h"
#include "updatecheck.h"
#include "updatemessages.h"

#include <QCoreApplication>

#include <cstdio>

namespace twinsift::update {
namespace {

class DialogHost final : public CheckHost {
public:
    DialogHost(Desktop& desktop, QWidget* parent) : m_desktop(desktop), m_parent(parent) {}

    void Inform(const QString& caption, const QString& text) override
    {
        ShowBox(m_parent, caption, text, QMessageBox::NoIcon, QMessageBox::Ok);
    }

    bool AskYesNo(const QString& caption, const QString& text) override
    {
        return ShowBox(m_parent, caption, text, QMessageBox::Information, QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::Yes;
    }

    void ShowError(const QString& caption, const QString& text) override
    {
        ShowBox(m_parent, caption, text, QMessageBox::Critical, QMessageBox::Ok);
    }

    void StartProgram(const QString& path) override { m_desktop.StartProgram(path.toStdString()); }

    // The start-up sequence reads this and ends the program instead of opening the main window.
    void RequestQuit() override { m_handedOver = true; }

    bool HandedOver() const { return m_handedOver; }

private:
    Desktop& m_desktop;
    QWidget* m_parent;
    bool m_handedOver = false;
};

}  // namespace

bool RunStartupUpdateCheck(SettingsStore& settings, Desktop& desktop, QWidget* dialogParent)
{
    const ChannelChoice choice = BuiltInChannel();
    if (!choice.channel) {
        // Asked for, yet off: say why, on the one channel that stays out of the user's way.
        std::fprintf(stderr, "Twinsift: the update check is off: %s.\n", qPrintable(choice.whyOff));
        return false;
    }
    DialogHost host(desktop, dialogParent);
    UpdateCheck check({QCoreApplication::applicationDirPath(), choice.channel->baseUrl, choice.channel->publicKey,
                       BuiltVersion()},
                      settings, host);
    check.CheckForUpdate();
    return host.HandedOver();
}

}  // namespace twinsift::update
