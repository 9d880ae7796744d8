#pragma once

// Sets the process's time zone for the life of one test and puts the old one back after.

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

namespace twinsift::testing {

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        const char* old = std::getenv("TZ");
        m_hadZone = old != nullptr;
        m_saved = old ? old : "";
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_hadZone)
            ::setenv("TZ", m_saved.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool m_hadZone = false;
    std::string m_saved;
};

// Two instants an hour apart that a clock in Berlin reads alike: 02:30 on 27 October 2024,
// first in summer time, then again after the clocks went back.
inline constexpr std::int64_t kBerlinFirst0230 = 1'729'989'000;   // 00:30 UTC
inline constexpr std::int64_t kBerlinSecond0230 = 1'729'992'600;  // 01:30 UTC

}  // namespace twinsift::testing
