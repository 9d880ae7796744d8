#pragma once

// What the window tests share: a temporary folder as the machine's only drive, the real Linux
// listing over it, a desktop that only writes down what it was asked, settings in the temporary
// folder, and message boxes answered by the test.

#include "desktop.h"
#include "drives.h"
#include "gatedfilesystem.h"
#include "linuxfilesystem.h"
#include "messagebox.h"
#include "platformservices.h"
#include "settingsstore.h"
#include "tempdir.h"

#include <QString>

#include <memory>
#include <vector>

namespace twinsift::testing {

class AnsweredMessageBoxes {
public:
    explicit AnsweredMessageBoxes(QMessageBox::StandardButton answer = QMessageBox::Ok)
    {
        m_previous = SetMessageBoxHook([this, answer](const MessageBoxRequest& r) {
            m_shown.push_back(r);
            return answer;
        });
    }
    ~AnsweredMessageBoxes() { SetMessageBoxHook(m_previous); }
    AnsweredMessageBoxes(const AnsweredMessageBoxes&) = delete;
    AnsweredMessageBoxes& operator=(const AnsweredMessageBoxes&) = delete;

    const std::vector<MessageBoxRequest>& Shown() const { return m_shown; }

private:
    MessageBoxHook m_previous;
    std::vector<MessageBoxRequest> m_shown;
};

// The platform of one test. The drive is the folder "drive" of a temporary folder; a walk into
// drive/<gatedFolder> is held until released.
struct FakePlatform {
    explicit FakePlatform(const std::string& gatedFolder = "held")
        : gated(real, root.Path("drive/" + gatedFolder)),
          drives(std::vector<FixedDrive>{{"Local Disk (" + root.Path("drive") + ")", root.Path("drive") + "/"}}),
          settings(QString::fromStdString(root.Path("config/settings.json"))),
          services{gated, drives, desktop, settings, root.Path("program") + "/"}
    {
        root.Write("drive/.keep", "");
    }

    std::string Drive() const { return root.Path("drive") + "/"; }

    TempDir root;
    LinuxFileSystem real;
    GatedFileSystem gated;
    StaticDriveSource drives;
    RecordingDesktop desktop;
    SettingsStore settings;
    PlatformServices services;
};

}  // namespace twinsift::testing
