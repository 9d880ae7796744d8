#pragma once

#include <QString>

#include <QtGlobal>

#include <chrono>

namespace twinsift::update {

// "http://<host>/products/system-utility/tarkeld-twinsift/update/": where a release is published
// on the update host. Both programs build it from the same host, so they agree on it.
QString UpdateBaseUrl(const QString& host);

// The host whose update base URL `baseUrl` is, or empty when no build fetches from it: the
// publisher signs a release only for a URL the programs will find it under, since a manifest
// whose URLs do not start with a client's own base URL is refused by every client.
QString UpdateHostOf(const QString& baseUrl);

// Where a release is published, below a base URL.
inline QString ManifestUrl(const QString& baseUrl) { return baseUrl + QStringLiteral("Update.ini"); }
inline QString SignatureUrl(const QString& baseUrl) { return baseUrl + QStringLiteral("Update.ini.sig"); }

// Time limits of the two programs' HTTP clients. The check at start-up holds the splash window,
// so it gives up quickly; the updater keeps its window alive and waits longer, but never for ever:
// a server that trickles a byte now and then must not keep a transfer going.
struct Timeouts {
    std::chrono::milliseconds connect;
    std::chrono::milliseconds read;  // longest wait for the next byte of an answer
    // The longest a whole transfer may take: this much...
    std::chrono::milliseconds wholeBase = std::chrono::seconds(30);
    // ...plus its declared size at this rate (0: no allowance for the size).
    qint64 floorBytesPerSecond = 64 * 1024;

    std::chrono::milliseconds AllowedFor(qint64 bytes) const
    {
        if (floorBytesPerSecond <= 0 || bytes <= 0)
            return wholeBase;
        return wholeBase + std::chrono::milliseconds(bytes * 1000 / floorBytesPerSecond);
    }
};
// The check's limit covers the manifest and its signature together.
inline constexpr Timeouts kCheckTimeouts{std::chrono::seconds(5), std::chrono::seconds(5), std::chrono::seconds(10), 0};
inline constexpr Timeouts kUpdaterTimeouts{std::chrono::seconds(120), std::chrono::seconds(30), std::chrono::seconds(30),
                                           64 * 1024};

// The largest manifest and signature the programs accept: far above any real one, but a server
// gone wrong cannot fill the disk or the memory with them.
inline constexpr qint64 kMaxManifestBytes = 1024 * 1024;
inline constexpr qint64 kMaxSignatureBytes = 4 * 1024;

}  // namespace twinsift::update
