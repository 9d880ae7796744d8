#pragma once

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace twinsift {

// The program's per-user settings: one JSON object in a file of the user's configuration folder,
// "<config>/Tarkeld Twinsift/settings.json". Text values are JSON strings and whole numbers are
// JSON integers, so each value keeps its type; a value of an unexpected type reads as missing and
// is kept as it is.
//
// Settings are never lost: a file that exists but cannot be read as a JSON object reads as empty
// (the program runs on its defaults), is never written over, and is reported once on standard
// error. A missing or empty file holds nothing to lose and is simply created on the first write.
class SettingsStore {
public:
    // The file in the user's configuration folder (honours XDG_CONFIG_HOME and Qt's test mode).
    static QString DefaultPath();

    explicit SettingsStore(QString filePath = DefaultPath());

    const QString& FilePath() const { return m_filePath; }

    // Whether the file holds a value of that name, of whatever type.
    bool Contains(std::string_view name) const;
    std::optional<std::string> ReadString(std::string_view name) const;
    std::optional<std::int64_t> ReadInteger(std::string_view name) const;

    // Writes replace the whole file at once (written beside it, then renamed over it), so a
    // crash never leaves a half-written file, and every other value stays as it was. Return
    // false when nothing was written: the folder or file could not be written, or the file
    // holds something that is not settings.
    bool WriteString(std::string_view name, std::string_view value);
    bool WriteInteger(std::string_view name, std::int64_t value);

private:
    struct Loaded {
        QJsonObject object;
        bool writable = true;  // false: the file holds something other than settings
    };

    Loaded Load() const;
    bool Store(const QString& name, const QJsonValue& value);

    QString m_filePath;
    mutable bool m_toldUnusable = false;
};

}  // namespace twinsift
