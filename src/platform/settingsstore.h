#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace twinsift {

// The program's per-user settings: one JSON object in a file of the user's configuration folder,
// "<config>/Tarkeld Twinsift/settings.json". Text values are JSON strings and whole numbers are
// JSON integers, so each value keeps its type; a value of an unexpected type reads as missing.
// A missing, unreadable or malformed file reads as empty and never stops the program.
class SettingsStore {
public:
    // The file in the user's configuration folder (honours XDG_CONFIG_HOME and Qt's test mode).
    static QString DefaultPath();

    explicit SettingsStore(QString filePath = DefaultPath());

    const QString& FilePath() const { return m_filePath; }

    std::optional<std::string> ReadString(std::string_view name) const;
    std::optional<std::int64_t> ReadInteger(std::string_view name) const;

    // Writes replace the whole file at once (written beside it, then renamed over it), so a
    // crash never leaves a half-written file. Return false when the file could not be written.
    bool WriteString(std::string_view name, std::string_view value);
    bool WriteInteger(std::string_view name, std::int64_t value);

private:
    QString m_filePath;
};

}  // namespace twinsift
