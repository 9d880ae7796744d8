/*
 * Runs the update check during construction, if the setting asks for it and a check was given, and
 * keeps its answer.
 */
#include "datamodule.h"

namespace twinsift {

TDM::TDM(const TMyRegistryInfo& settings, UpdateCheck check, QWidget* splash) : m_check(std::move(check))
{
    DataModuleCreate(settings, splash);
}

void TDM::DataModuleCreate(const TMyRegistryInfo& settings, QWidget* splash)
{
    if (settings.CheckUpdate && m_check)
        m_endRequested = m_check(splash);
}

}  // namespace twinsift
