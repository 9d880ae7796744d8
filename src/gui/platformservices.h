#pragma once

#include <string>

namespace twinsift {

class Desktop;
class DriveSource;
class FileSystem;
class SettingsStore;
class Trash;

// Everything the windows need from the machine, built by main() (or by a test with fakes) and
// handed to the windows; the windows reach the system through nothing else.
struct PlatformServices {
    FileSystem& fs;
    DriveSource& drives;
    Desktop& desktop;
    SettingsStore& settings;
    std::string programFolder;  // the folder of the running executable, ending in a slash
    Trash* trash = nullptr;     // where deleted files go; with none, no file is ever removed
    std::string cacheFolder;    // where the digest cache lives; with none, every scan reads afresh
};

}  // namespace twinsift
