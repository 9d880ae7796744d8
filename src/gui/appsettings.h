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
// type reads as 0 and is left as it is, and so is a file that holds no settings: the program
// starts whatever the file holds, and never loses a value in it.
TMyRegistryInfo LoadSettings(SettingsStore& store);

// Whether scans use the digest cache: "UseCache", on unless it is exactly "0". Read at each scan,
// so a change to the settings file takes effect at the next one.
bool UseDigestCache(SettingsStore& store);

}  // namespace twinsift
