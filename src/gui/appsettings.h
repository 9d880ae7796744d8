#pragma once

#include <cstdint>

namespace twinsift {

class SettingsStore;

// The settings read once at start-up and only read afterwards.
struct TMyRegistryInfo {
    std::int32_t OneScheduleOfWeek = 0;
    bool CheckUpdate = false;  // the update check runs at start-up exactly when this is true
};

// Reads the settings; creates "OneScheduleOfWeek" with 0 when it is missing. A value of the wrong
// type reads as missing and a store that cannot be written is left as it is: the program starts
// whatever the file holds.
TMyRegistryInfo LoadSettings(SettingsStore& store);

}  // namespace twinsift
