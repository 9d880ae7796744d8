#pragma once

#include "appsettings.h"

#include <functional>

class QWidget;

namespace twinsift {

// The update check of the start-up: given the window to keep in front of (the splash), it asks
// the user, and returns true when it has handed over to the updater and this program must end.
using UpdateCheck = std::function<bool(QWidget* splash)>;

// TDM: the data module, whose creation runs the update check when the setting asks for it.
class TDM {
public:
    TDM(const TMyRegistryInfo& settings, UpdateCheck check, QWidget* splash);

    // True when the update check handed over to the updater.
    bool EndRequested() const { return m_endRequested; }

private:
    void DataModuleCreate(const TMyRegistryInfo& settings, QWidget* splash);

    UpdateCheck m_check;
    bool m_endRequested = false;
};

}  // namespace twinsift
