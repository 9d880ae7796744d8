#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace twinsift::update {

// The update manifest "Update.ini", an INI text (section and key names matched without regard to
// case, values without surrounding blanks):
//
//   [Version]
//   Ver=2026.2                                   the release's version text
//   [HTTP]
//   File1=<base URL>Twinsift                     one entry per file, in the order they are fetched;
//   File2=<base URL>Update                       what follows the base URL is the file's local name
//   [Files]
//   File1=<size> <sha256 in hex> <755 or 644>    the proof of the HTTP entry with the same key
//
// The whole file is signed by the publisher (Ed25519, the signature beside it in "Update.ini.sig"),
// so once the signature holds, every URL, name, size and digest in it is the publisher's.

struct FileProof {
    qint64 size = 0;
    QByteArray sha256;  // 32 raw bytes
    bool executable = false;
};

struct ManifestEntry {
    QString key;
    QString url;
    QString name;                     // the URL without the base URL: the path in the program folder
    std::optional<FileProof> proof;   // missing or unreadable in the [Files] section: none

    // The entry as the updater keeps it: key, "=", value.
    QString Line() const { return key + u'=' + url; }
};

struct Manifest {
    QByteArray version;  // [Version] Ver, empty when missing
    std::vector<ManifestEntry> files;
};

// Reads a manifest. Anything that is not an entry of the sections above is passed over, so an
// empty or broken text gives an empty manifest rather than an error.
Manifest ParseManifest(const QByteArray& text, const QString& baseUrl);

// Why a manifest cannot be installed, or empty when it can: it lists at least one file, every
// entry needs a name inside the program folder and a proof, and no two entries may share a key, a
// name or a backup name (the second would otherwise overwrite the first's backup, or a file it
// just installed).
QString ReleaseProblem(const Manifest& manifest);

// The manifest text for a release, as the publisher writes it.
struct ReleaseFile {
    QString name;
    FileProof proof;
};
QByteArray WriteManifest(const QByteArray& version, const QString& baseUrl, const std::vector<ReleaseFile>& files);

// The names the manifest and its signature have in the program folder and on the server.
inline constexpr char kManifestName[] = "Update.ini";
inline constexpr char kSignatureName[] = "Update.ini.sig";

}  // namespace twinsift::update
