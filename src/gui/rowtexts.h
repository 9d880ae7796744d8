#pragma once

#include "records.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <string_view>

namespace twinsift {

// A file's name or path as every window shows it: see EscapedPathText. Never turned back into a
// path; the rows keep the bytes for that.
QString PathText(std::string_view path);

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
