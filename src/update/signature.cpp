/*
 * Makes keys, signs and verifies through libsodium, with raw bytes inside and hex only in the
 * signature text. Each public function first makes sure the library has started, and reports
 * failure by an empty or false result instead of throwing.
 */
#include "signature.h"

#include <sodium.h>

namespace twinsift::update {
namespace {

bool SodiumReady()
{
    // sodium_init() gives 1 when the library was already started, so only a negative result is a
    // failure. The static keeps the first answer for the life of the process.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

const unsigned char* Bytes(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

}  // namespace

KeyPair GenerateKeyPair()
{
    if (!SodiumReady())
        return {};
    KeyPair keys{QByteArray(crypto_sign_PUBLICKEYBYTES, '\0'), QByteArray(crypto_sign_SECRETKEYBYTES, '\0')};
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(keys.publicKey.data()),
                        reinterpret_cast<unsigned char*>(keys.secretKey.data()));
    return keys;
}

QByteArray SignDetached(const QByteArray& message, const QByteArray& secretKey)
{
    // libsodium is told no key length and reads a fixed number of bytes, so a shorter key would be
    // read past its end.
    if (!SodiumReady() || secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return {};
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr, Bytes(message),
                         static_cast<unsigned long long>(message.size()), Bytes(secretKey));
    return signature.toHex() + '\n';
}

bool VerifyDetached(const QByteArray& message, const QByteArray& signatureText, const QByteArray& publicKey)
{
    if (!SodiumReady() || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    // Trimming drops the newline SignDetached appends, leaving exactly 128 digits for 64 bytes.
    const QByteArray hex = signatureText.trimmed();
    if (hex.size() != 2 * crypto_sign_BYTES)
        return false;
    const QByteArray signature = QByteArray::fromHex(hex);
    if (signature.size() != crypto_sign_BYTES || signature.toHex() != hex.toLower())
        return false;  // fromHex skips stray characters; a signature file is all hex or nothing
    return crypto_sign_verify_detached(Bytes(signature), Bytes(message), static_cast<unsigned long long>(message.size()),
                                       Bytes(publicKey)) == 0;
}

}  // namespace twinsift::update
