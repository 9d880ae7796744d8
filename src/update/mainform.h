#pragma once

#include "httpclient.h"
#include "manifest.h"
#include "releaseinstaller.h"
#include "updateconfig.h"

#include <QByteArray>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace twinsift {
class Desktop;
class FileLock;
class SettingsStore;
}  // namespace twinsift

namespace twinsift::update {

class Gauge;

// The updater's only window. Shown, it lists the files of the manifest that the check left in
// the program folder; first activated, it installs them, all or none:
//
//   take the program folder (one updater at a time), and finish or undo an update cut short
//   verify manifest and signature  ->  refuse (message, nothing touched) if it fails
//   refuse an older version than the installed one, names outside the folder, clashes
//   for each row: FetchFile (download beside and verify, unless installed already)
//   install every file at once (ReleaseInstaller), or put every one back
//   all in: record the version, congratulate, start Twinsift, end
//
// A failure stops the run with a message that names the file and says that nothing changed
// (or that the previous version is back); Update then starts the run again.
class TMainForm : public QWidget {
    Q_OBJECT

public:
    struct Environment {
        QString programFolder;
        QString baseUrl;          // the build's update channel outside tests
        QByteArray publicKey;     // likewise
        QByteArray builtVersion;  // BuiltVersion() outside tests
        Timeouts timeouts = kUpdaterTimeouts;
        SettingsStore* settings = nullptr;
        Desktop* desktop = nullptr;
        ReleaseInstaller::DiscardOldBackup discardOldBackup;
        std::function<void()> requestQuit;  // ends the program once its event loop runs
        SwapSteps steps;                    // empty: the system's; tests make them fail or stop there
    };

    explicit TMainForm(Environment environment, QWidget* parent = nullptr);
    ~TMainForm() override;

    void LoadFileList();
    void RunUpdate();

    // The window's parts and state, read by tests and the screenshot.
    QTreeWidget* FileListView = nullptr;
    Gauge* PB_Whole = nullptr;
    QPushButton* btn_Update = nullptr;
    QPushButton* Btn_Cancel = nullptr;
    int CurrentIndex = 0;
    QStringList FileURLs;
    QByteArray NewVersion;
    bool CancelRequested = false;

    bool RunBusy() const { return m_running; }
    HttpClient& IdHTTP1() { return m_http; }

    static QString CloseQuestionText();
    static QString CompletionText();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void FormActivate();
    void FormClose(QCloseEvent* event);
    void btn_UpdateClick();
    void Btn_CancelClick();
    void IdHTTP1WorkBegin(qint64 total);
    void IdHTTP1Work(qint64 count);
    void IdHTTP1WorkEnd();

    // Downloads and verifies one row's file beside its target, unless it is installed already.
    ReleaseInstaller::Outcome FetchFile(ReleaseInstaller& installer, const ManifestEntry& entry);
    void FillList(const Manifest& manifest);
    std::optional<Manifest> VerifiedRelease();
    void FinishRun();
    void EndProgram();
    void Refuse(const QString& reason);
    bool TakeOverFolder();
    bool RecordVersion(const QByteArray& version);
    static QString FailureText(const ReleaseInstaller& installer, const QString& outcome);
    void ReportFailure(const QString& text);

    Environment m_env;
    HttpClient m_http;
    std::unique_ptr<FileLock> m_lock;  // held while this updater may change the program folder
    QFrame* Panel1 = nullptr;
    QLabel* Image1 = nullptr;
    QFrame* Bevel1 = nullptr;
    bool m_shown = false;
    bool m_activated = false;
    bool m_running = false;
    bool m_endWhenStopped = false;
    bool m_ending = false;
};

// The picture on the left of the updater's window.
QPixmap UpdaterPicture(const QSize& size);

}  // namespace twinsift::update
