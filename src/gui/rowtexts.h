#pragma once

#include "records.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cstdint>

namespace twinsift {

// "%dKB" with the size in kilobytes rounded half to even, or "%dB" below half a kilobyte.
QString SizeText(std::uint64_t fileSize);

// The local clock at an instant as the user's short date, a blank and the long time; at exactly
// midnight the date alone.
QString DateText(Instant value, const QLocale& locale = QLocale::system());

// The user's long time format without the zone name, which the list does not show.
QString LongTimeFormat(const QLocale& locale);

// A local time as days since 30 December 1899, to the millisecond.
TDateTime ToTDateTime(const QDateTime& local);

}  // namespace twinsift
