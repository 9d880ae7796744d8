// twinsift-publish: keys and signed releases for the online update.
//
//   twinsift-publish keygen <secret-key-file>
//   twinsift-publish sign --key <secret-key-file> --version <text> --base-url <url> <release-folder>
#include "publisher.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

// Returns 1 so that main can return the call itself: 1 means a command that was understood but
// failed, while Usage() gives 2 for a command line that was not.
int Fail(const QString& message)
{
    std::fprintf(stderr, "twinsift-publish: %s\n", qPrintable(message));
    return 1;
}

int Usage()
{
    std::fputs("usage: twinsift-publish keygen <secret-key-file>\n"
               "       twinsift-publish sign --key <secret-key-file> --version <text> --base-url <url> <release-folder>\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() == 2 && args[0] == u"keygen") {
        if (const QString error = twinsift::publish::MakeKeyPair(args[1]); !error.isEmpty())
            return Fail(error);
        std::printf("secret key: %s (keep it private)\npublic key: %s.pub\n", qPrintable(args[1]), qPrintable(args[1]));
        return 0;
    }
    if (args.size() == 8 && args[0] == u"sign") {
        QString key, version, baseUrl;
        // The option pairs stand at 1-2, 3-4 and 5-6, in whatever order, and the release folder at
        // 7. So i takes 1, 3 and 5 and stops at 7, where i + 1 is 8.
        for (int i = 1; i + 1 < 7; i += 2) {
            if (args[i] == u"--key")
                key = args[i + 1];
            else if (args[i] == u"--version")
                version = args[i + 1];
            else if (args[i] == u"--base-url")
                baseUrl = args[i + 1];
            else
                return Usage();
        }
        // With room for just three pairs, an option given twice leaves another one empty: two
        // --key and one --version arrive here without a base URL. An option with an empty value is
        // turned down the same way.
        if (key.isEmpty() || version.isEmpty() || baseUrl.isEmpty())
            return Usage();
        QString error;
        const std::optional<QByteArray> secret = twinsift::publish::ReadSecretKey(key, error);
        if (!secret)
            return Fail(error);
        // Success is the empty text here, whereas ReadSecretKey signals failure by returning
        // nothing and filling `error`.
        if (error = twinsift::publish::PublishRelease(args[7], version.toUtf8(), baseUrl, *secret); !error.isEmpty())
            return Fail(error);
        std::printf("signed %s/Update.ini with the key whose public half is %s\n", qPrintable(args[7]),
                    twinsift::publish::PublicKeyHex(*secret).constData());
        return 0;
    }
    return Usage();
}
