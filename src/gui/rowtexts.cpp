#include "rowtexts.h"

#include <cmath>

namespace twinsift {
namespace {

const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;

}  // namespace

QString SizeText(std::uint64_t fileSize)
{
    std::uint64_t k = fileSize / 1024;
    const std::uint64_t rest = fileSize % 1024;
    if (rest > 512 || (rest == 512 && (k & 1)))
        ++k;
    return k > 0 ? QStringLiteral("%1KB").arg(k) : QStringLiteral("%1B").arg(fileSize);
}

QString LongTimeFormat(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    return out.trimmed();
}

QString DateText(TDateTime value, const QLocale& locale)
{
    const QDateTime at = FromTDateTime(value);
    const QString date = locale.toString(at.date(), QLocale::ShortFormat);
    if (at.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + locale.toString(at.time(), LongTimeFormat(locale));
}

TDateTime ToTDateTime(const QDateTime& local)
{
    const double days = static_cast<double>(kEpoch.daysTo(local.date()));
    return days + local.time().msecsSinceStartOfDay() / kMsPerDay;
}

QDateTime FromTDateTime(TDateTime value)
{
    const double wholeDays = std::floor(value);
    auto ms = static_cast<qint64>(std::llround((value - wholeDays) * kMsPerDay));
    QDate date = kEpoch.addDays(static_cast<qint64>(wholeDays));
    if (ms >= static_cast<qint64>(kMsPerDay)) {
        date = date.addDays(1);
        ms = 0;
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

}  // namespace twinsift
