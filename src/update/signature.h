#pragma once

#include <QByteArray>

namespace twinsift::update {

// Ed25519 detached signatures over the exact bytes of the manifest. The signature file holds the
// 64-byte signature in hex on one line; keys are exchanged in hex too (32 bytes public, 64 bytes
// secret as libsodium keeps it).

struct KeyPair {
    QByteArray publicKey;  // 32 raw bytes
    QByteArray secretKey;  // 64 raw bytes
};

// A fresh key pair from the system's random source; empty keys when the library could not start.
KeyPair GenerateKeyPair();

// The signature file's text for `message`, or empty when the secret key is not a 64-byte key.
QByteArray SignDetached(const QByteArray& message, const QByteArray& secretKey);

// Whether `signatureText` (the signature file's contents) is a valid signature of `message` by
// the holder of `publicKey`. Anything malformed is simply not valid.
bool VerifyDetached(const QByteArray& message, const QByteArray& signatureText, const QByteArray& publicKey);

}  // namespace twinsift::update
