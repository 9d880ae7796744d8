#pragma once

#include <string>
#include <string_view>

namespace twinsift::update {

// Orders two version texts. Runs of digits compare as whole numbers, so "2009.1.10" follows
// "2009.1.9"; every other byte compares by its unsigned value, so letter case counts; a text that
// runs on past an equal prefix is the greater one ("1.0a" after "1.0"). Numbers that differ only
// in leading zeros ("1.01" and "1.1") fall back to a plain byte comparison, so that the order is
// total and only identical texts are equal. Returns <0, 0 or >0 like strcmp.
int CompareVersions(std::string_view left, std::string_view right);

// Whether the release on the server is newer than the installed one.
inline bool IsNewerVersion(std::string_view remote, std::string_view installed)
{
    return CompareVersions(remote, installed) > 0;
}

// The installed version: the newer of the one the running build was made as and the one the
// last update recorded. The record alone would be empty on a fresh install, or lost with the
// settings file, and then any older release would pass for an update.
inline std::string InstalledVersion(std::string_view built, std::string_view recorded)
{
    return std::string(CompareVersions(recorded, built) > 0 ? recorded : built);
}

}  // namespace twinsift::update
