#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace twinsift::update {

// Where a build takes its updates from: the update host and the publisher's public key. Both
// are build settings without a default (TWINSIFT_UPDATE_HOST, TWINSIFT_UPDATE_PUBLIC_KEY), so a
// build trusts no key unless its maker named one. Without both, the build takes no updates: its
// check stays off whatever "CheckUpdate" says and its updater installs nothing. That is also how
// a build whose updates come from elsewhere (a distribution's packages) turns them off.
struct UpdateChannel {
    QString baseUrl;
    QByteArray publicKey;  // 32 raw bytes
};

struct ChannelChoice {
    std::optional<UpdateChannel> channel;
    QString whyOff;  // when there is no channel: why, in a sentence for standard error
};

// The channel the two settings' texts make, the key given in hex.
ChannelChoice ChannelFromSettings(const QString& host, const QByteArray& publicKeyHex);

// The channel this build was made with.
ChannelChoice BuiltInChannel();

// The version this build was made as (TWINSIFT_VERSION): the programs know it without any
// setting, so an older release is never taken for an update, not even on a fresh install.
QByteArray BuiltVersion();

}  // namespace twinsift::update
