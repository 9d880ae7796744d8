/*
 * Formats paths, sizes and times as the texts shown to the user, and converts a local date and
 * time to a day count with a fraction.
 */
#include "rowtexts.h"

#include "datetime.h"
#include "pathtext.h"

namespace twinsift {
namespace {

const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;

}  // namespace

QString PathText(std::string_view path)
{
    return QString::fromStdString(EscapedPathText(path));
}

QString SizeText(std::uint64_t fileSize)
{
    std::uint64_t k = fileSize / 1024;
    const std::uint64_t rest = fileSize % 1024;
    // Rounds to the nearest KB, with an exact half going to the even number: 1536 and 2560 bytes
    // both give "2KB". A size that rounds to 0 is shown in bytes, so 512 gives "512B" but 513
    // gives "1KB".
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
        // Drops the time zone mark but keeps a t inside quoted text: "HH:mm:ss t" becomes
        // "HH:mm:ss" once trimmed.
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    return out.trimmed();
}

QString DateText(Instant value, const QLocale& locale)
{
    // The clock reading is worked out here rather than by the toolkit, so the list, the
    // command-line tool and every year agree.
    const LocalClock clock = LocalClockAt(value);
    const QDate day(static_cast<int>(clock.year), static_cast<int>(clock.month), static_cast<int>(clock.day));
    const QTime time = QTime::fromMSecsSinceStartOfDay(clock.msOfDay);
    const QString date = locale.toString(day, QLocale::ShortFormat);
    // A time of exactly midnight is left out and only the date is shown.
    if (time == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + locale.toString(time, LongTimeFormat(locale));
}

TDateTime ToTDateTime(const QDateTime& local)
{
    // Noon on 1 January 1900 is 2 days after the epoch plus half a day, so 2.5.
    const double days = static_cast<double>(kEpoch.daysTo(local.date()));
    return days + local.time().msecsSinceStartOfDay() / kMsPerDay;
}

}  // namespace twinsift
