#include "updatecheck.h"

#include "manifest.h"
#include "settingsstore.h"
#include "signature.h"
#include "version.h"

#include <QBuffer>
#include <QDir>
#include <QSaveFile>

namespace twinsift::update {
namespace {

const QString kTitle = QStringLiteral("Tarkeld Twinsift");

// The check blocks start-up, as it always has: the splash window may repaint while it waits,
// but no click reaches the program until it is over.
constexpr QEventLoop::ProcessEventsFlags kWaitFlags = QEventLoop::ExcludeUserInputEvents;

}  // namespace

void SaveFileAtomically(const QString& fileName, const QByteArray& data)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError(QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
    if (file.write(data) != data.size() || !file.commit())
        throw FileError(QStringLiteral("Cannot write file \"%1\". %2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
}

UpdateCheck::UpdateCheck(Config config, SettingsStore& settings, CheckHost& host)
    : m_config(std::move(config)), m_settings(settings), m_host(host), m_http(m_config.timeouts)
{
}

QString UpdateCheck::UpdaterMissingText(const QString& path)
{
    return QStringLiteral("The updater \"%1\" could not be started, so the update is not installed. Tarkeld Twinsift "
                          "stays open.")
        .arg(QDir::toNativeSeparators(path));
}

QString UpdateCheck::QuestionText()
{
    return QStringLiteral("A newer version of Tarkeld Twinsift is available. Would you like to update now?");
}

void UpdateCheck::CheckForUpdate()
{
    bool newer = false;
    try {
        newer = IsNewerVersionAvailable();
    } catch (const FileError& error) {
        m_host.ShowError(kTitle, error.Message());
        return;
    }
    if (!newer)
        return;
    if (!m_host.AskYesNo(kTitle, QuestionText()))
        return;
    const QString updater = QDir(m_config.programFolder).filePath(QStringLiteral("Update"));
    if (!m_host.StartProgram(updater)) {
        // Ending now would leave the user with no program at all, at every start.
        m_host.ShowError(kTitle, UpdaterMissingText(updater));
        return;
    }
    m_host.RequestQuit();
}

bool UpdateCheck::IsNewerVersionAvailable()
{
    // The signature first: the manifest is only ever stored once it is proven to be the
    // publisher's, and a manifest that fails the proof is treated like one that never arrived.
    const QDeadlineTimer deadline(m_config.timeouts.wholeBase);
    const std::optional<QByteArray> signature = Fetch(SignatureUrl(m_config.baseUrl), kMaxSignatureBytes, deadline);
    if (!signature)
        return false;
    QByteArray manifestText;
    const QDir folder(m_config.programFolder);
    const bool stored = DownloadToFile(ManifestUrl(m_config.baseUrl), folder.filePath(QString::fromLatin1(kManifestName)),
                                       kMaxManifestBytes, [&](const QByteArray& body) {
                                           if (!VerifyDetached(body, *signature, m_config.publicKey))
                                               return false;
                                           manifestText = body;
                                           return true;
                                       },
                                       deadline);
    if (!stored)
        return false;
    SaveFileAtomically(folder.filePath(QString::fromLatin1(kSignatureName)), *signature);

    const Manifest release = ParseManifest(manifestText, m_config.baseUrl);
    const QByteArray remote = release.version;
    const QByteArray local = GetInstalledVersion();
    m_host.Inform(kTitle, QString::fromUtf8(remote + ',' + local));
    // A release the updater would refuse (no files, a name outside the folder) is not offered.
    return IsNewerVersion(remote.toStdString(), local.toStdString()) && ReleaseProblem(release).isEmpty();
}

bool UpdateCheck::DownloadToFile(const QString& url, const QString& fileName, qint64 maxBytes,
                                 const std::function<bool(const QByteArray&)>& accept, QDeadlineTimer deadline)
{
    const std::optional<QByteArray> body = Fetch(url, maxBytes, deadline);
    if (!body)
        return false;
    if (accept && !accept(*body))
        return false;
    SaveFileAtomically(fileName, *body);
    return true;
}

QByteArray UpdateCheck::GetInstalledVersion() const
{
    const std::string recorded = m_settings.ReadString("Version").value_or(std::string());
    return QByteArray::fromStdString(InstalledVersion(m_config.builtVersion.toStdString(), recorded));
}

std::optional<QByteArray> UpdateCheck::Fetch(const QString& url, qint64 maxBytes, QDeadlineTimer deadline)
{
    QByteArray body;
    QBuffer buffer(&body);
    buffer.open(QIODevice::WriteOnly);
    if (!m_http.Get(QUrl(url), buffer, maxBytes, kWaitFlags, deadline).Ok())
        return std::nullopt;
    buffer.close();
    return body;
}

}  // namespace twinsift::update
