#pragma once

#include "httpclient.h"
#include "updateconfig.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace twinsift {
class SettingsStore;
}

namespace twinsift::update {

// What the check needs from the program around it: its dialogs, starting the updater and
// ending the program. The window program supplies the real ones, tests a recording fake.
class CheckHost {
public:
    virtual ~CheckHost() = default;
    // A plain message with only an OK button; returns when it was closed.
    virtual void Inform(const QString& caption, const QString& text) = 0;
    // A question with Yes and No and the information icon; true for Yes.
    virtual bool AskYesNo(const QString& caption, const QString& text) = 0;
    // A failure the user must see (error icon, OK).
    virtual void ShowError(const QString& caption, const QString& text) = 0;
    // Starts a program without waiting for it; false when it could not be started.
    virtual bool StartProgram(const QString& path) = 0;
    // Asks the program to end once it is back in its event loop.
    virtual void RequestQuit() = 0;
};

// The update check that the data module runs at start-up when "CheckUpdate" is "1": fetch the
// signed manifest, compare versions, ask, hand over to the updater.
class UpdateCheck {
public:
    struct Config {
        QString programFolder;   // where "Update.ini" is kept and "Update" lies
        QString baseUrl;         // the build's update channel outside tests
        QByteArray publicKey;    // likewise
        QByteArray builtVersion; // BuiltVersion() outside tests
        Timeouts timeouts = kCheckTimeouts;  // wholeBase bounds the manifest and signature together
    };

    UpdateCheck(Config config, SettingsStore& settings, CheckHost& host);

    // The whole check with its prompt and the hand-over.
    void CheckForUpdate();

    // Fetches and verifies the manifest, keeps it in the program folder, shows the versions and
    // tells whether the server's release is newer. Failures of the network and manifests that do
    // not verify give false without a word, and so does a server too slow to deliver both within
    // the check's time limit. Throws FileError when the verified manifest cannot be stored.
    bool IsNewerVersionAvailable();

    // Fetches `url` and replaces `fileName` with its body, at once and whole: nothing is written
    // unless the whole body of a 2xx answer arrived within `maxBytes` and `accept` (when given)
    // approves it, so on any failure the previous file stays exactly as it was. Throws FileError
    // when the body cannot be written.
    bool DownloadToFile(const QString& url, const QString& fileName, qint64 maxBytes = kMaxManifestBytes,
                        const std::function<bool(const QByteArray&)>& accept = {},
                        QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

    // The installed version: the newer of this build's and the one the updater recorded last.
    QByteArray GetInstalledVersion() const;

    HttpClient& Client() { return m_http; }

    static QString QuestionText();
    // What the user is told when the updater cannot be started.
    static QString UpdaterMissingText(const QString& path);

private:
    std::optional<QByteArray> Fetch(const QString& url, qint64 maxBytes, QDeadlineTimer deadline);

    Config m_config;
    SettingsStore& m_settings;
    CheckHost& m_host;
    HttpClient m_http;
};

// A file in the program folder that could not be written.
class FileError {
public:
    explicit FileError(QString message) : m_message(std::move(message)) {}
    const QString& Message() const { return m_message; }

private:
    QString m_message;
};

// Writes `data` over `fileName` at once (beside it first, then renamed over it).
void SaveFileAtomically(const QString& fileName, const QByteArray& data);

}  // namespace twinsift::update
