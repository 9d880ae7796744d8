#pragma once

#include "fileinstaller.h"
#include "httpclient.h"
#include "manifest.h"
#include "updateconfig.h"

#include <QByteArray>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace twinsift {
class Desktop;
class SettingsStore;
}  // namespace twinsift

namespace twinsift::update {

class Gauge;

// The updater's only window. Shown, it lists the files of the manifest that the check left in
// the program folder; first activated, it fetches them one after the other:
//
//   verify manifest and signature  ->  refuse (message, nothing touched) if it fails
//   refuse an older version than the installed one, names outside the folder, clashes
//   for each row: FetchFile (download beside, verify, back up, move in)
//   all done: record the version, congratulate, start Twinsift, end
//
// A failed row stops the run where it is; rows before it stay installed with their backups.
class TMainForm : public QWidget {
    Q_OBJECT

public:
    struct Environment {
        QString programFolder;
        QString baseUrl;
        QByteArray publicKey;
        Timeouts timeouts = kUpdaterTimeouts;
        SettingsStore* settings = nullptr;
        Desktop* desktop = nullptr;
        FileInstaller::DiscardOldBackup discardOldBackup;
        std::function<void()> requestQuit;  // ends the program once its event loop runs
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
    enum class RowResult { Fetched, Stopped };

    void FormShow();
    void FormActivate();
    void FormClose(QCloseEvent* event);
    void btn_UpdateClick();
    void Btn_CancelClick();
    void IdHTTP1WorkBegin(qint64 total);
    void IdHTTP1Work(qint64 count);
    void IdHTTP1WorkEnd();

    RowResult FetchFile(const ManifestEntry& entry);
    void FillList(const Manifest& manifest);
    std::optional<Manifest> VerifiedRelease();
    void FinishRun();
    void EndProgram();
    void Refuse(const QString& reason);

    Environment m_env;
    HttpClient m_http;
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
