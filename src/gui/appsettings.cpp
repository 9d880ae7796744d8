#include "appsettings.h"

#include "settingsstore.h"

#include <limits>

namespace twinsift {

TMyRegistryInfo LoadSettings(SettingsStore& store)
{
    TMyRegistryInfo info;
    const auto schedule = store.ReadInteger("OneScheduleOfWeek");
    if (schedule && *schedule >= std::numeric_limits<std::int32_t>::min() &&
        *schedule <= std::numeric_limits<std::int32_t>::max()) {
        info.OneScheduleOfWeek = static_cast<std::int32_t>(*schedule);
    } else {
        info.OneScheduleOfWeek = 0;
        // Created only when missing: a value of another type or size is someone's, kept as it is.
        if (!store.Contains("OneScheduleOfWeek"))
            store.WriteInteger("OneScheduleOfWeek", 0);
    }
    // Exactly "1", byte for byte; " 1", "yes" and a number 1 do not count.
    info.CheckUpdate = store.ReadString("CheckUpdate").value_or(std::string()) == "1";
    return info;
}

bool UseDigestCache(SettingsStore& store)
{
    return store.ReadString("UseCache").value_or(std::string()) != "0";
}

}  // namespace twinsift
