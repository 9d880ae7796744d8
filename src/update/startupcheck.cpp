#include "startupcheck.h"

#include "desktop.h"
#include "signature.h"
#include "updatecheck.h"
#include "updatemessages.h"

#include <QCoreApplication>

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

    void RequestQuit() override
    {
        // Queued, like a posted quit message: start-up goes on and the program ends as soon as
        // its event loop reads this.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    }

private:
    Desktop& m_desktop;
    QWidget* m_parent;
};

}  // namespace

void RunStartupUpdateCheck(SettingsStore& settings, Desktop& desktop, QWidget* dialogParent)
{
    DialogHost host(desktop, dialogParent);
    UpdateCheck check({QCoreApplication::applicationDirPath(), UpdateBaseUrl(), BuiltInPublicKey()}, settings, host);
    check.CheckForUpdate();
}

}  // namespace twinsift::update
