/*
 * Shows the updater's window and drives a run from the signed list through the downloads to the
 * installed release. Showing the window takes the folder's lock and fills the list; the first
 * activation starts the run, and the button can start another. A download waits in a nested event
 * loop, so progress signals and a close request arrive in the middle of RunUpdate. They talk to it
 * through shared flags: CancelRequested stops the work, m_running says a run is on the stack, and
 * m_endWhenStopped makes its end the program's end. The Update button's enabled state also tells
 * FormClose whether to ask first.
 */
#include "mainform.h"

#include "artresources.h"
#include "desktop.h"
#include "durablefiles.h"
#include "gauge.h"
#include "releasenames.h"
#include "settingsstore.h"
#include "signature.h"
#include "updatemessages.h"
#include "version.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

namespace twinsift::update {
namespace {

// The caption of the completion box, which speaks for the product rather than for the updater.
const QString kProductTitle = QStringLiteral("Tarkeld Twinsift");
// The updater's application title, the caption of its own questions and error boxes. It is not
// set as Qt's display name, which would be appended to the window's caption.
const QString kUpdaterTitle = QStringLiteral("Tarkeld Update");

enum Column { NameColumn = 0, DownloadsColumn = 1 };

// A missing or unreadable file gives the same empty bytes as an empty one; callers that must know
// the difference cannot learn it here.
QByteArray ReadWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

}  // namespace

QPixmap UpdaterPicture(const QSize& size)
{
    QPixmap picture(size);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0.0, QColor(0, 128, 64));
    sky.setColorAt(1.0, QColor(0, 48, 24));
    painter.fillRect(picture.rect(), sky);

    // Two sheets, one over the other: the product's twins, arriving fresh.
    const int w = size.width() * 2 / 5;
    const int h = w * 5 / 4;
    // In a picture 100 wide, w is 40 and h is 50. The first sheet starts at x 50 - 26 = 24 and the
    // second is 13 further right and down, which leaves the pair roughly in the middle.
    const QPoint origin(size.width() / 2 - w * 2 / 3, size.height() / 3 - h / 2);
    for (int i = 0; i < 2; ++i) {
        const QRect sheet(origin + QPoint(i * w / 3, i * w / 3), QSize(w, h));
        painter.setPen(QPen(QColor(0, 64, 32), 1));
        painter.setBrush(i == 0 ? QColor(220, 240, 228) : Qt::white);
        painter.drawRoundedRect(sheet, 3, 3);
        painter.setPen(QPen(QColor(0, 128, 64), 2));
        // Four lines at sixths of the sheet's height; for h = 50 they lie 8, 16, 25 and 33 below
        // its top.
        for (int line = 1; line <= 4; ++line)
            painter.drawLine(sheet.left() + 6, sheet.top() + line * h / 6, sheet.right() - 6, sheet.top() + line * h / 6);
    }
    QPainterPath arrow;
    // The tip is at 68% of the height and the caption starts at 75%, so the arrow, which grows
    // upwards from its tip, stays clear of the text.
    const QPointF tip(size.width() / 2.0, size.height() * 0.68);
    arrow.moveTo(tip);
    arrow.lineTo(tip + QPointF(-14, -14));
    arrow.lineTo(tip + QPointF(-6, -14));
    arrow.lineTo(tip + QPointF(-6, -30));
    arrow.lineTo(tip + QPointF(6, -30));
    arrow.lineTo(tip + QPointF(6, -14));
    arrow.lineTo(tip + QPointF(14, -14));
    arrow.closeSubpath();
    painter.fillPath(arrow, Qt::white);

    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPointSize(9);
    painter.setFont(font);
    painter.drawText(QRect(0, size.height() * 3 / 4, size.width(), size.height() / 4), Qt::AlignHCenter | Qt::AlignTop,
                     QStringLiteral("Twinsift\nUpdate"));
    return picture;
}

// The window has a fixed size, so the children are placed by coordinates without a layout, and the
// flags leave out the maximise button. A change to the size means moving the children as well.
TMainForm::TMainForm(Environment environment, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_env(std::move(environment)),
      m_http(m_env.timeouts)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Tarkeld Twinsift Update"));
    setFixedSize(426, 246);
    QFont small = font();
    small.setPointSize(8);
    setFont(small);

    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setGeometry(8, 8, 115, 229);
    Image1 = new QLabel(Panel1);
    Image1->setGeometry(Panel1->contentsRect());
    // The program's own picture when the pictures are built in; a drawn one otherwise.
    twinsift::art::registerResources();
    const QPixmap picture(QStringLiteral(":/images/updater.png"));
    Image1->setPixmap(picture.isNull() ? UpdaterPicture(Image1->size())
                                       : picture.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    Image1->setAlignment(Qt::AlignCenter);

    FileListView = new QTreeWidget(this);
    FileListView->setGeometry(128, 8, 289, 161);
    FileListView->setColumnCount(2);
    FileListView->setHeaderLabels({QStringLiteral("File Name"), QStringLiteral("Downloads")});
    FileListView->headerItem()->setTextAlignment(DownloadsColumn, Qt::AlignRight | Qt::AlignVCenter);
    FileListView->setColumnWidth(NameColumn, 188);
    FileListView->setColumnWidth(DownloadsColumn, 80);
    FileListView->setRootIsDecorated(false);
    FileListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    FileListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FileListView->header()->setSectionsMovable(false);

    PB_Whole = new Gauge(this);
    PB_Whole->setGeometry(128, 176, 289, 17);

    Bevel1 = new QFrame(this);
    Bevel1->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    Bevel1->setGeometry(128, 200, 289, 2);

    btn_Update = new QPushButton(QStringLiteral("Update"), this);
    btn_Update->setGeometry(216, 208, 97, 30);
    Btn_Cancel = new QPushButton(QStringLiteral("Close"), this);
    Btn_Cancel->setGeometry(320, 208, 97, 30);

    connect(btn_Update, &QPushButton::clicked, this, &TMainForm::btn_UpdateClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &TMainForm::Btn_CancelClick);
    // These slots are called while a fetch waits, that is, from within RunUpdate, when
    // CurrentIndex names the file being fetched.
    connect(&m_http, &HttpClient::workBegin, this, &TMainForm::IdHTTP1WorkBegin);
    connect(&m_http, &HttpClient::work, this, &TMainForm::IdHTTP1Work);
    connect(&m_http, &HttpClient::workEnd, this, &TMainForm::IdHTTP1WorkEnd);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TMainForm::~TMainForm() = default;

// One updater at a time: the lock file in the program folder says which one may change it, and
// the first thing it does with it is to finish or undo an update that a crash cut short.
bool TMainForm::TakeOverFolder()
{
    // Once taken, the lock is kept, so the repair below runs once; RunUpdate's later call ends
    // here. If the first try failed, a later call tries again.
    if (m_lock)
        return true;
    m_lock = FileLock::TryTake(QFile::encodeName(LockPath(m_env.programFolder)).toStdString());
    if (!m_lock) {
        ShowBox(this, kUpdaterTitle,
                QStringLiteral("An update of Tarkeld Twinsift is already running in another window. This one ends "
                               "without changing anything."),
                QMessageBox::Warning, QMessageBox::Ok);
        return false;
    }
    // The repair gets the same ways to record the version and discard an old backup as a normal
    // installation does.
    const SwapHost host{[this](const QByteArray& version) { return RecordVersion(version); }, m_env.discardOldBackup};
    if (const std::optional<SwapEnd> repaired = RepairInterruptedUpdate(m_env.programFolder, host, m_env.steps)) {
        const bool failed = repaired->state == SwapEnd::State::Failed;
        ShowBox(this, kUpdaterTitle, RepairText(*repaired), failed ? QMessageBox::Critical : QMessageBox::Information,
                QMessageBox::Ok);
    }
    return true;
}

// Writes the value that VerifiedRelease reads back to decide whether a release is older than what
// is installed.
bool TMainForm::RecordVersion(const QByteArray& version)
{
    return m_env.settings->WriteString("Version", version.toStdString());
}

QString TMainForm::CloseQuestionText()
{
    // The last character is the full-width question mark, given by its code so that the source
    // text stays ASCII.
    return QStringLiteral("File not download Completed, Aborted") + QChar(0xFF1F);
}

QString TMainForm::CompletionText()
{
    return QStringLiteral("Congratulations. Your copy is completely updated.\r\rTarkeld Twinsift");
}

bool TMainForm::event(QEvent* event)
{
    // Only the first activation starts a run. The window becomes active again whenever a message
    // box over it closes or the user comes back to it, and that must not start another.
    if (event->type() == QEvent::WindowActivate && !m_activated) {
        m_activated = true;
        // Run from the event loop rather than inside the activation itself, which must return.
        QTimer::singleShot(0, this, &TMainForm::FormActivate);
    }
    return QWidget::event(event);
}

void TMainForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window can be shown more than once, but the folder is taken and the list loaded just the
    // first time.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    FormClose(event);
}

void TMainForm::FormShow()
{
    if (!TakeOverFolder()) {
        m_endWhenStopped = true;
        EndProgram();
        return;
    }
    LoadFileList();
    // The run starts when the window becomes active; ask for that, since a program started by
    // another one is not always given the focus.
    activateWindow();
}

void TMainForm::FormActivate()
{
    RunUpdate();
}

void TMainForm::btn_UpdateClick()
{
    RunUpdate();
}

void TMainForm::Btn_CancelClick()
{
    close();
}

// Fills the window for display only: nothing is verified at this point. A run reads the file again
// and installs from the text it has checked.
void TMainForm::LoadFileList()
{
    const QByteArray text = ReadWholeFile(QDir(m_env.programFolder).filePath(QString::fromLatin1(kManifestName)));
    FillList(ParseManifest(text, m_env.baseUrl));
}

// Keeps FileURLs and the rows in the order of manifest.files, so that the index of a file in the
// run is also the index of its row. It also sets NewVersion, which RunUpdate hands to Install.
void TMainForm::FillList(const Manifest& manifest)
{
    FileURLs.clear();
    FileListView->clear();
    for (const ManifestEntry& entry : manifest.files) {
        FileURLs.append(entry.Line());
        auto* row = new QTreeWidgetItem(FileListView, {entry.name, QString()});
        row->setTextAlignment(DownloadsColumn, Qt::AlignRight | Qt::AlignVCenter);
    }
    NewVersion = manifest.version;
}

// The release to install, or nothing after the user has been told why. The signature is checked
// before the text is parsed for use, then the release's own rules, then its version, so the later
// checks work on verified content.
std::optional<Manifest> TMainForm::VerifiedRelease()
{
    const QDir folder(m_env.programFolder);
    const QByteArray text = ReadWholeFile(folder.filePath(QString::fromLatin1(kManifestName)));
    const QByteArray signature = ReadWholeFile(folder.filePath(QString::fromLatin1(kSignatureName)));
    // The bytes checked are the bytes parsed below; the file is not read a second time in between.
    if (!VerifyDetached(text, signature, m_env.publicKey)) {
        Refuse(QStringLiteral("The update list could not be verified as the publisher's."));
        return std::nullopt;
    }
    Manifest manifest = ParseManifest(text, m_env.baseUrl);
    // What runs is what was verified, even if the file changed since the window was shown.
    FillList(manifest);
    if (const QString problem = ReleaseProblem(manifest); !problem.isEmpty()) {
        Refuse(problem);
        return std::nullopt;
    }
    // When no version has been recorded, an empty string is passed beside the version the updater
    // was built with.
    const std::string installed = InstalledVersion(m_env.builtVersion.toStdString(),
                                                   m_env.settings->ReadString("Version").value_or(std::string()));
    // Only an older release is refused. One that compares equal to the installed version goes
    // through, so the same release can be fetched again.
    if (CompareVersions(manifest.version.toStdString(), installed) < 0) {
        Refuse(QStringLiteral("The update (version %1) is older than the installed version %2.")
                   .arg(QString::fromUtf8(manifest.version), QString::fromStdString(installed)));
        return std::nullopt;
    }
    return manifest;
}

void TMainForm::Refuse(const QString& reason)
{
    // Enabled before the box opens: from here on, closing the window needs no question.
    btn_Update->setEnabled(true);
    ShowBox(this, kUpdaterTitle, reason + QStringLiteral("\n\nNo file was changed."),
            QMessageBox::Warning, QMessageBox::Ok);
}

QString TMainForm::FailureText(const ReleaseInstaller& installer, const QString& outcome)
{
    return QStringLiteral("The file \"%1\" could not be updated: %2.\n\n%3").arg(installer.FailedFile(), installer.Problem(), outcome);
}

void TMainForm::ReportFailure(const QString& text)
{
    // Said, not swallowed: the user learns which file, what went wrong and where things stand,
    // and can press Update again.
    btn_Update->setEnabled(true);
    ShowBox(this, kUpdaterTitle, text, QMessageBox::Critical, QMessageBox::Ok);
}

// The whole run, on one call stack. Each way out after m_running is set passes through FinishRun;
// a return without it would leave the updater unable to run again or to end after a close.
void TMainForm::RunUpdate()
{
    // The nested event loop of a download still delivers events, such as the activation timer,
    // which could otherwise start a second run inside the first.
    if (m_running)
        return;
    m_running = true;
    CancelRequested = false;
    PB_Whole->SetProgress(0);
    // Besides blocking clicks, this makes FormClose ask before closing. A refusal or failure
    // enables the button again; after success or a cancel it stays disabled, since the program is
    // about to end.
    btn_Update->setEnabled(false);
    if (!TakeOverFolder()) {
        m_endWhenStopped = true;
        FinishRun();
        return;
    }

    const std::optional<Manifest> release = VerifiedRelease();
    if (!release) {
        FinishRun();
        return;
    }
    // Declared outside the block because the text needs the installer, but the box should appear
    // only after the installer is gone and its clean-up done. "No file was changed." is then
    // already true when it is read.
    QString failure;
    bool versionRecorded = false;
    {
        // Every file is fetched and verified before any installed file is touched. Leaving this
        // block before everything is in removes what the run fetched and the folders it made.
        ReleaseInstaller installer(m_env.programFolder, m_http, m_env.timeouts, m_env.discardOldBackup,
                                   [this](const QByteArray& version) { return RecordVersion(version); }, m_env.steps);
        const int rows = static_cast<int>(release->files.size());
        for (int i = 0; i < rows && failure.isEmpty(); ++i) {
            // A close may be confirmed while no transfer is running, when Abort has nothing to
            // stop; the flag is therefore looked at before each file too.
            if (CancelRequested)
                break;
            CurrentIndex = i;
            PB_Whole->SetProgress(0);
            switch (FetchFile(installer, release->files[static_cast<std::size_t>(i)])) {
            case ReleaseInstaller::Outcome::Done:
                break;
            case ReleaseInstaller::Outcome::Cancelled:
                CancelRequested = true;  // the user chose to close: nothing to say, nothing changed
                break;
            case ReleaseInstaller::Outcome::Failed:
                failure = FailureText(installer, QStringLiteral("No file was changed."));
                break;
            }
        }
        // Catches a cancel during the last file as well. This is the last look at the flag before
        // installed files are touched; once Install has begun, the run does not stop for it.
        if (CancelRequested) {
            FinishRun();
            return;
        }
        // Reached with an empty failure text only when each file was fetched and verified.
        // Restored() then chooses between the two accounts of where a failed installation left the
        // files.
        if (failure.isEmpty() && installer.Install(NewVersion) != ReleaseInstaller::Outcome::Done) {
            failure = FailureText(installer, installer.Restored() ? QStringLiteral("The previous version is back in place.")
                                                                  : QStringLiteral("Not every file could be put back as "
                                                                                   "it was; this is tried again at the "
                                                                                   "next start."));
        }
        // Taken now, because the installer does not outlive this block.
        versionRecorded = failure.isEmpty() && installer.VersionRecorded();
    }
    if (!failure.isEmpty()) {
        ReportFailure(failure);
        FinishRun();
        return;
    }

    // The new files are in place, so this is not reported as a failed update. The window stays
    // open with its button enabled, and the program is not started from here.
    if (!versionRecorded) {
        ShowBox(this, kUpdaterTitle,
                QStringLiteral("The update is installed, but its version could not be recorded in \"%1\".")
                    .arg(QDir::toNativeSeparators(m_env.settings->FilePath())),
                QMessageBox::Critical, QMessageBox::Ok);
        btn_Update->setEnabled(true);
        FinishRun();
        return;
    }
    ShowBox(this, kProductTitle, CompletionText(), QMessageBox::Information, QMessageBox::Ok);
    // Started after the user has dismissed the box and before the updater begins to end.
    m_env.desktop->StartProgram(QDir(m_env.programFolder).filePath(QStringLiteral("Twinsift")).toStdString());
    m_endWhenStopped = true;
    FinishRun();
}

// m_running is cleared first. The end of the program is put off until here so that a close during
// a run lets the installer clean up before anything quits.
void TMainForm::FinishRun()
{
    m_running = false;
    if (m_endWhenStopped)
        EndProgram();
}

void TMainForm::EndProgram()
{
    // Ending closes the window once more; that close must not ask anything.
    m_ending = true;
    if (m_env.requestQuit)
        m_env.requestQuit();
}

ReleaseInstaller::Outcome TMainForm::FetchFile(ReleaseInstaller& installer, const ManifestEntry& entry)
{
    return installer.Stage(entry);
}

void TMainForm::IdHTTP1WorkBegin(qint64 total)
{
    // Without an announced length the total is 0, and the gauge gets 0 as its maximum.
    PB_Whole->SetMaxValue(total > 0 ? total : 0);
}

void TMainForm::IdHTTP1Work(qint64 count)
{
    // A second way to stop besides the Abort in FormClose: a transfer that began after the cancel
    // ends with its first data.
    if (CancelRequested) {
        m_http.Abort();
        return;
    }
    PB_Whole->SetProgress(count);
    // Whole kilobytes, rounded down: 1023 bytes show as "0 KB" and 2047 as "1 KB". The row pointer
    // is null when the index has no row, and then only the gauge moves.
    if (QTreeWidgetItem* row = FileListView->topLevelItem(CurrentIndex))
        row->setText(DownloadsColumn, QStringLiteral("%1 KB").arg(count / 1024));
}

void TMainForm::IdHTTP1WorkEnd()
{
    if (CancelRequested)
        m_http.Abort();
}

// Decides between three cases: the program is already ending, so the close passes; the button is
// enabled, so no run needs stopping and the program ends; or a run is under way and the user is
// asked.
void TMainForm::FormClose(QCloseEvent* event)
{
    if (m_ending) {
        event->accept();
        return;
    }
    if (btn_Update->isEnabled()) {
        event->accept();
        EndProgram();
        return;
    }
    const QMessageBox::StandardButton answer = ShowBox(this, kUpdaterTitle, CloseQuestionText(),
                                                       QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
    // With No, the window stays and the run goes on; it was not stopped for the question.
    if (answer != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    event->accept();
    // Set even if no transfer is running at this moment, so that the loop in RunUpdate stops
    // before its next file.
    CancelRequested = true;
    // The run may have ended while the question was open. No FinishRun would follow then, so the
    // program is ended directly.
    if (!m_running) {
        EndProgram();
        return;
    }
    // The transfer ends now, whether or not data is arriving; the run then stops, removes its
    // partial download and ends the program.
    m_endWhenStopped = true;
    m_http.Abort();
}

}  // namespace twinsift::update
