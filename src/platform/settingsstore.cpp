#include "settingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSaveFile>
#include <QStandardPaths>

namespace twinsift {
namespace {

QJsonObject Load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    return doc.isObject() ? doc.object() : QJsonObject{};
}

bool Store(const QString& path, const QJsonObject& object)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(object).toJson(QJsonDocument::Indented));
    return file.commit();
}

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

std::optional<std::string> SettingsStore::ReadString(std::string_view name) const
{
    const QJsonValue value = Load(m_filePath).value(Key(name));
    if (!value.isString())
        return std::nullopt;
    return value.toString().toStdString();
}

std::optional<std::int64_t> SettingsStore::ReadInteger(std::string_view name) const
{
    const QJsonValue value = Load(m_filePath).value(Key(name));
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    const auto whole = static_cast<std::int64_t>(number);
    if (static_cast<double>(whole) != number)
        return std::nullopt;  // 1.5 is not a whole number, so not one of ours
    return whole;
}

bool SettingsStore::WriteString(std::string_view name, std::string_view value)
{
    QJsonObject object = Load(m_filePath);
    object.insert(Key(name), QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    return Store(m_filePath, object);
}

bool SettingsStore::WriteInteger(std::string_view name, std::int64_t value)
{
    QJsonObject object = Load(m_filePath);
    object.insert(Key(name), static_cast<qint64>(value));
    return Store(m_filePath, object);
}

}  // namespace twinsift
