#include "updatechannel.h"

#include "signature.h"
#include "updateconfig.h"

#include <gtest/gtest.h>

namespace twinsift::update {
namespace {

// A build trusts a key only when its maker named one, and takes updates only from a host it
// named: anything less turns updates off, with the reason to say.
TEST(UpdateChannel, NeedsAWholeKeyAndAHost)
{
    const QByteArray key = GenerateKeyPair().publicKey;
    const ChannelChoice on = ChannelFromSettings(QStringLiteral("updates.example:8080"), key.toHex());
    ASSERT_TRUE(on.channel);
    EXPECT_EQ(on.channel->publicKey, key);
    EXPECT_EQ(on.channel->baseUrl, QStringLiteral("http://updates.example:8080/products/system-utility/tarkeld-twinsift/update/"));
    EXPECT_EQ(UpdateHostOf(on.channel->baseUrl), QStringLiteral("updates.example:8080")) << "the publisher signs for this URL";

    struct Case {
        const char* what;
        QString host;
        QByteArray keyHex;
        const char* names;  // the setting the reason names
    };
    const Case cases[] = {
        {"no key", QStringLiteral("updates.example"), "", "TWINSIFT_UPDATE_PUBLIC_KEY"},
        {"half a key", QStringLiteral("updates.example"), key.toHex().left(32), "TWINSIFT_UPDATE_PUBLIC_KEY"},
        {"not hex", QStringLiteral("updates.example"), QByteArray(64, 'g'), "TWINSIFT_UPDATE_PUBLIC_KEY"},
        {"no host", QString(), key.toHex(), "TWINSIFT_UPDATE_HOST"},
    };
    for (const Case& c : cases) {
        const ChannelChoice off = ChannelFromSettings(c.host, c.keyHex);
        EXPECT_FALSE(off.channel) << c.what;
        EXPECT_TRUE(off.whyOff.contains(QLatin1String(c.names))) << c.what << ": " << off.whyOff.toStdString();
    }
}

TEST(UpdateChannel, ADefaultBuildTakesNoUpdates)
{
    const ChannelChoice built = BuiltInChannel();
    if (built.channel)
        GTEST_SKIP() << "this build names its own update channel";
    EXPECT_FALSE(built.channel) << "a build trusts no key unless its maker names one";
    EXPECT_FALSE(built.whyOff.isEmpty());
    EXPECT_FALSE(BuiltVersion().isEmpty());
}

}  // namespace
}  // namespace twinsift::update
