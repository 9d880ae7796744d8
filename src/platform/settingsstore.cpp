/*
 * Keeps settings as one JSON object on disk, with no copy in memory between calls. Reads go
 * through Load, which parses the file anew, so a change made by another program shows up at the
 * next call. Writes go through Store, which loads the object, sets one value and replaces the
 * file. The writable flag links the two: when the content is unusable, reads find nothing and
 * Store refuses to write.
 */
#include "settingsstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>

namespace twinsift {
namespace {

QString Key(std::string_view name)
{
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

QString SettingsStore::DefaultPath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config + QStringLiteral("/Tarkeld Twinsift/settings.json");
}

SettingsStore::SettingsStore(QString filePath) : m_filePath(std::move(filePath)) {}

SettingsStore::Loaded SettingsStore::Load() const
{
    QFile file(m_filePath);
    // exists() follows links, so a link to a missing target counts as absent; the second test
    // sends such a link on to open(), whose failure makes the settings unwritable instead of new.
    if (!QFileInfo::exists(m_filePath) && !QFileInfo(m_filePath).isSymLink())
        return {};
    QString problem;
    QJsonObject object;
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("cannot be read (%1)").arg(file.errorString());
    } else {
        const QByteArray text = file.readAll();
        // Blank text would fail to parse as JSON; returned here, it leaves writable at true, so
        // the first write can fill the file.
        if (text.trimmed().isEmpty())
            return {};
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError)
            problem = QStringLiteral("is not valid JSON (%1 at byte %2)").arg(error.errorString()).arg(error.offset);
        else if (!doc.isObject())
            problem = QStringLiteral("does not hold a JSON object");
        else
            return {doc.object(), true};
    }
    // Load is const and runs anew for each value read, hence the mutable flag: without it the
    // message would repeat on each lookup.
    if (!m_toldUnusable) {
        m_toldUnusable = true;
        const QString program = QCoreApplication::instance() != nullptr ? QCoreApplication::applicationName()
                                                                        : QStringLiteral("Twinsift");
        std::fprintf(stderr, "%s: the settings file \"%s\" %s; running on the default settings and leaving the file as it is.\n",
                     qPrintable(program), qPrintable(QDir::toNativeSeparators(m_filePath)), qPrintable(problem));
    }
    return {{}, false};
}

bool SettingsStore::Contains(std::string_view name) const
{
    return Load().object.contains(Key(name));
}

std::optional<std::string> SettingsStore::ReadString(std::string_view name) const
{
    const QJsonValue value = Load().object.value(Key(name));
    if (!value.isString())
        return std::nullopt;
    return value.toString().toStdString();
}

std::optional<std::int64_t> SettingsStore::ReadInteger(std::string_view name) const
{
    const QJsonValue value = Load().object.value(Key(name));
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    const auto whole = static_cast<std::int64_t>(number);
    // The cast drops the fraction, so converting back shows whether there was one: 2.0 gives 2 and
    // passes, 2.5 gives 2 and reads as missing.
    if (static_cast<double>(whole) != number)
        return std::nullopt;  // 1.5 is not a whole number, so not one of ours
    return whole;
}

bool SettingsStore::Store(const QString& name, const QJsonValue& value)
{
    Loaded loaded = Load();
    if (!loaded.writable)
        return false;
    loaded.object.insert(name, value);
    if (!QDir().mkpath(QFileInfo(m_filePath).absolutePath()))
        return false;
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = QJsonDocument(loaded.object).toJson(QJsonDocument::Indented);
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return false;
    }
    // Only commit() puts the new text in place of the old file; the earlier returns leave the old
    // one untouched.
    return file.commit();
}

bool SettingsStore::WriteString(std::string_view name, std::string_view value)
{
    return Store(Key(name), QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
}

bool SettingsStore::WriteInteger(std::string_view name, std::int64_t value)
{
    return Store(Key(name), static_cast<qint64>(value));
}

}  // namespace twinsift
