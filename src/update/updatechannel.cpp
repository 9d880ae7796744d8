/*
 * Turns the build's host and key texts into a channel, or into the reason there is none; the first
 * failing test decides which reason is given.
 */
#include "updatechannel.h"

#include "updateconfig.h"

namespace twinsift::update {

ChannelChoice ChannelFromSettings(const QString& host, const QByteArray& publicKeyHex)
{
    if (publicKeyHex.isEmpty())
        return {std::nullopt, QStringLiteral("this build names no publisher key (TWINSIFT_UPDATE_PUBLIC_KEY)")};
    const QByteArray key = QByteArray::fromHex(publicKeyHex);
    // fromHex skips characters that are not hex, so the length and the round trip are checked too;
    // toHex writes lower case, hence toLower.
    if (publicKeyHex.size() != 64 || key.size() != 32 || key.toHex() != publicKeyHex.toLower())
        return {std::nullopt, QStringLiteral("this build's publisher key is not 64 hex digits (TWINSIFT_UPDATE_PUBLIC_KEY)")};
    if (host.isEmpty())
        return {std::nullopt, QStringLiteral("this build names no update host (TWINSIFT_UPDATE_HOST)")};
    return {UpdateChannel{UpdateBaseUrl(host), key}, {}};
}

ChannelChoice BuiltInChannel()
{
    return ChannelFromSettings(QStringLiteral(TWINSIFT_UPDATE_HOST), QByteArrayLiteral(TWINSIFT_UPDATE_PUBLIC_KEY_HEX));
}

QByteArray BuiltVersion()
{
    return QByteArrayLiteral(TWINSIFT_VERSION);
}

}  // namespace twinsift::update
