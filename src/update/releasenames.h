#pragma once

#include <QString>

namespace twinsift::update {

// Names of the files a release installs, relative to the program folder. They come from the
// manifest, so they are checked before any file is touched: a release may only ever write
// inside the folder it was installed in.

// Whether `name` is a plain relative path that stays inside the program folder: not empty, not
// absolute, no colon, no backslash, no control character, and no empty, "." or ".." component.
bool IsSafeRelativeName(const QString& name);

// The name a replaced file is kept under: the extension (from the last "." after the last "/")
// becomes ".BAK", and a name without one gets ".BAK" appended.
QString BackupName(const QString& name);

// The local name of a file listed in the manifest: its URL with every occurrence of the base URL
// taken out (exactly, case-sensitive). A URL that does not start with the base keeps its scheme
// and host, and so its colon, which IsSafeRelativeName refuses.
QString LocalNameFromUrl(const QString& url, const QString& baseUrl);

}  // namespace twinsift::update
