#pragma once

#include "manifest.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace twinsift::publish {

// The publisher's side of the online update: a key pair, and a release folder turned into the
// signed manifest that the programs check. Each function returns an error text, empty on success.

// Makes a key pair: the secret key (hex) at `secretKeyPath`, readable by its owner only, and the
// public key (hex) beside it with ".pub" appended; a missing folder is made, for its owner only.
// Refuses to overwrite a key, and refuses any place inside a Git working tree (however many of
// its folders are still to be made, and through any link), so a private key never ends up in a
// repository.
QString MakeKeyPair(const QString& secretKeyPath);

// Reads a secret key file made by MakeKeyPair.
std::optional<QByteArray> ReadSecretKey(const QString& path, QString& error);

// The public half of a secret key, in hex, as the build setting TWINSIFT_UPDATE_PUBLIC_KEY wants it.
QByteArray PublicKeyHex(const QByteArray& secretKey);

// Every regular file below `folder` (the manifest and its signature excepted) with its size,
// digest and whether it is executable, sorted by name. Names must be plain relative paths whose
// characters need no escaping in a URL; links are refused, since what is signed must be the file,
// and so is any hidden file or folder (a name that starts with a dot).
std::optional<std::vector<update::ReleaseFile>> ListRelease(const QString& folder, QString& error);

// Writes "Update.ini" and "Update.ini.sig" into `folder` for a release of `version` published
// under `baseUrl`, signed with `secretKey`. The base URL must be one the programs fetch from
// (update::UpdateHostOf), and the release must pass the updater's own checks (at least one file).
QString PublishRelease(const QString& folder, const QByteArray& version, const QString& baseUrl,
                       const QByteArray& secretKey);

}  // namespace twinsift::publish
