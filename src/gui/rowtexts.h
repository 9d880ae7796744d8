#pragma once

#include "records.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cstdint>

namespace twinsift {

// "%dKB" with the size in kilobytes rounded half to even, or "%dB" below half a kilobyte.
QString SizeText(std::uint64_t fileSize);

// The user's short date, a blank and the long time; at exactly midnight the date alone.
QString DateText(TDateTime value, const QLocale& locale = QLocale::system());

// The user's long time format without the zone name: TDateTime values carry no zone.
QString LongTimeFormat(const QLocale& locale);

// Local times as days since 30 December 1899 and back, to the millisecond.
TDateTime ToTDateTime(const QDateTime& local);
QDateTime FromTDateTime(TDateTime value);

}  // namespace twinsift
