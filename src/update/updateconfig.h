#pragma once

#include <QString>

#include <chrono>

namespace twinsift::update {

// "http://<update server>/products/system-utility/tarkeld-twinsift/update/", the server coming
// from the build setting TWINSIFT_SERVER_HOST. Both programs use this one text.
QString UpdateBaseUrl();

// Where a release is published, below a base URL.
inline QString ManifestUrl(const QString& baseUrl) { return baseUrl + QStringLiteral("Update.ini"); }
inline QString SignatureUrl(const QString& baseUrl) { return baseUrl + QStringLiteral("Update.ini.sig"); }

// Time-outs of the two programs' HTTP clients. The check at start-up blocks, so it gives up
// quickly; the updater keeps its window alive and waits longer, but never for ever.
struct Timeouts {
    std::chrono::milliseconds connect;
    std::chrono::milliseconds read;  // longest wait for the next byte of an answer
};
inline constexpr Timeouts kCheckTimeouts{std::chrono::milliseconds(5000), std::chrono::milliseconds(5000)};
inline constexpr Timeouts kUpdaterTimeouts{std::chrono::seconds(120), std::chrono::seconds(30)};

// The largest manifest and signature the programs accept: far above any real one, but a server
// gone wrong cannot fill the disk or the memory with them.
inline constexpr qint64 kMaxManifestBytes = 1024 * 1024;
inline constexpr qint64 kMaxSignatureBytes = 4 * 1024;

}  // namespace twinsift::update
