#include "mainwindow.h"

#include "aboutwindow.h"
#include "appsettings.h"
#include "criteriapage.h"
#include "deletionflow.h"
#include "desktophandoff.h"
#include "duplicatesinteraction.h"
#include "duplicatesmodel.h"
#include "duplicatesview.h"
#include "filesystem.h"
#include "foldertree.h"
#include "imagebutton.h"
#include "messagebox.h"
#include "pictures.h"
#include "reportpage.h"
#include "resultspage.h"
#include "rowtexts.h"
#include "scanjob.h"
#include "scanningpage.h"
#include "scanrun.h"
#include "windowlook.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QLabel>
#include <QStackedWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <cstdlib>

#ifndef TWINSIFT_SERVER_HOST
// The build can define this host itself; HelpBtnClick uses it when there is no local help file.
#define TWINSIFT_SERVER_HOST "www.tarkeld.com"
#endif

namespace twinsift {
namespace {

// The window is 740 by 520, so the side bands are 520 - 84 - 38 = 398 high. The notebook takes 332
// of that and leaves 66 for the button row, the height of panel3; a change to one of these heights
// has to be matched in the others.
constexpr int kBandTop = 84;
constexpr int kBandBottom = 38;
constexpr int kSideBand = 15;
constexpr int kNotebookHeight = 332;

const char* const kHelpFile = "Tarkeld Twinsift.chm";
const char* const kOnlineHelpPath = "/products/system-utility/tarkeld-twinsift/help/";

QLabel* Band(QWidget* parent, const QString& picture, const QRect& geometry)
{
    auto* band = new QLabel(parent);
    band->setGeometry(geometry);
    const QPixmap pixmap = ArtPixmap(picture);
    if (pixmap.isNull())
        band->setStyleSheet(QStringLiteral("background: rgb(32,121,168);"));
    else
        band->setPixmap(pixmap);
    MakeWindowDragHandle(band);
    return band;
}

TImageEx* ImageButton(QWidget* parent, const QString& normalPicture, const QRect& geometry)
{
    auto* button = new TImageEx(parent);
    button->setGeometry(geometry);
    button->setCursor(Qt::PointingHandCursor);
    // A loaded picture resizes the label to its own size, so the width and height in geometry last
    // only when no picture can be loaded.
    LoadJpgResource(button, normalPicture, QStringLiteral("JPG"));
    return button;
}

QLabel* LinkLabel(QWidget* parent, const QString& text, int x, int y)
{
    auto* label = new QLabel(text, parent);
    label->setFont(PixelFont(QStringLiteral("MS Sans Serif"), 11));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(p);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setCursor(Qt::PointingHandCursor);
    label->move(x, y);
    label->adjustSize();
    return label;
}

}  // namespace

TFrm_Main::TFrm_Main(PlatformServices& platform, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_platform(platform)
{
    FormCreate();
}

TFrm_Main::~TFrm_Main()
{
    // The scan's thread reads the tree's copy and writes ScanControl: it ends before they go.
    if (ScanRunning())
        m_control.RequestStop();
    // The job is a child of the window, and left to QObject it would be deleted in the base
    // destructor, after m_control and the other members are gone.
    delete m_scanJob;  // joins the thread
}

void TFrm_Main::FormCreate()
{
    setWindowTitle(QStringLiteral("Tarkeld Twinsift"));
    setFixedSize(740, 520);
    setFont(PixelFont(QStringLiteral("MS Sans Serif"), 11));
    // Opens in the middle of the screen it will appear on, whatever that screen's size.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    BuildFrame();
    ApplyRoundedOutline(this);

    m_scanJob = new ScanJob(m_platform.fs, m_control, this);
    connect(m_scanJob, &ScanJob::GroupsHandedOver, this, &TFrm_Main::GroupsHandedOverOnThread);
    connect(m_scanJob, &ScanJob::Ended, this, &TFrm_Main::ScanEndedOnThread);
    ScanTimer = new QTimer(this);
    ScanTimer->setInterval(10);
    connect(ScanTimer, &QTimer::timeout, this, &TFrm_Main::ScanTimerTimer);

    Results->DelLabel->clear();
    auto* interaction = new DuplicatesInteraction(*this);
    new DeletionFlow(*this, *interaction, m_platform.trash);
}

void TFrm_Main::BuildFrame()
{
    Image1 = Band(this, QStringLiteral("images/header.png"), {0, 0, 740, kBandTop});
    Image2 = Band(this, QStringLiteral("images/footer.png"), {0, 520 - kBandBottom, 740, kBandBottom});
    const int sideHeight = 520 - kBandTop - kBandBottom;
    Image3 = Band(this, QStringLiteral("images/side-left.png"), {0, kBandTop, kSideBand, sideHeight});
    Image4 = Band(this, QStringLiteral("images/side-right.png"), {740 - kSideBand, kBandTop, kSideBand, sideHeight});

    MinimizeBtn = ImageButton(Image1, QStringLiteral("MinimizeBtn1"), {668, 0, 27, 18});
    CloseBtn = ImageButton(Image1, QStringLiteral("CloseBtn1"), {695, 0, 27, 18});
    connect(MinimizeBtn, &TImageEx::Click, this, &TFrm_Main::MinimizeBtnClick);
    connect(CloseBtn, &TImageEx::Click, this, &TFrm_Main::CloseBtnClick);

    auto* helpIcon = new QLabel(Image2);
    helpIcon->setGeometry(19, 19, 14, 14);
    helpIcon->setPixmap(ArtPixmap(QStringLiteral("images/help-icon.png")));
    auto* aboutIcon = new QLabel(Image2);
    aboutIcon->setGeometry(70, 19, 14, 14);
    aboutIcon->setPixmap(ArtPixmap(QStringLiteral("images/about-icon.png")));
    HelpBtn = LinkLabel(Image2, QStringLiteral("Help"), 35, 20);
    AboutBtn = LinkLabel(Image2, QStringLiteral("About"), 86, 20);
    HelpBtn->installEventFilter(this);
    AboutBtn->installEventFilter(this);

    auto* mainPanel = new QWidget(this);
    mainPanel->setGeometry(kSideBand, kBandTop, 740 - 2 * kSideBand, sideHeight);
    mainPanel->setAutoFillBackground(true);
    QPalette white = mainPanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    mainPanel->setPalette(white);

    DataNotebook = new QStackedWidget(mainPanel);
    DataNotebook->setGeometry(0, 0, mainPanel->width(), kNotebookHeight);
    Criteria = new CriteriaPage(m_platform.fs, m_platform.drives);
    Scanning = new ScanningPage;
    Results = new ResultsPage(ResultRows);
    Report = new ReportPage;
    // ApplyPageState uses the Page value as the index into this stack, so the order here must
    // match that enum. addWidget also makes the stack the owner of the pages, which are created
    // without a parent.
    for (QWidget* page : {static_cast<QWidget*>(Criteria), static_cast<QWidget*>(Scanning),
                          static_cast<QWidget*>(Results), static_cast<QWidget*>(Report)})
        DataNotebook->addWidget(page);

    BuildButtonRow(mainPanel);
}

void TFrm_Main::BuildButtonRow(QWidget* mainPanel)
{
    auto* panel9 = new QWidget(mainPanel);
    panel9->setGeometry(0, kNotebookHeight, mainPanel->width(), mainPanel->height() - kNotebookHeight);
    auto* panel3 = new QWidget(panel9);
    panel3->setGeometry(panel9->width() - 307, 0, 307, 66);

    // StopButton and DeleteButton fill the same rectangle, FinishButton lies one pixel to their
    // left, and ScanNowButton (x from 102 to 288) also covers part of BackButton (79 to 176). A
    // page state must therefore not show overlapping buttons together.
    BackButton = ImageButton(panel3, QStringLiteral("BackButton1"), {79, 4, 98, 22});
    StopButton = ImageButton(panel3, QStringLiteral("StopButton1"), {189, 4, 98, 22});
    DeleteButton = ImageButton(panel3, QStringLiteral("DeleteButton1"), {189, 4, 98, 22});
    FinishButton = ImageButton(panel3, QStringLiteral("FinishBtn1"), {188, 4, 98, 22});
    ScanNowButton = ImageButton(panel3, QStringLiteral("ScanNowButton1"), {102, 0, 187, 65});

    // MinimizeBtn and CloseBtn share the hover handlers, so BuildFrame has to create them before
    // it calls this method.
    for (TImageEx* button : {ScanNowButton, BackButton, StopButton, DeleteButton, FinishButton, MinimizeBtn, CloseBtn}) {
        connect(button, &TImageEx::MouseEnter, this, &TFrm_Main::ScanNowButtonMouseEnter);
        connect(button, &TImageEx::MouseLeave, this, &TFrm_Main::ScanNowButtonMouseLeave);
    }
    connect(ScanNowButton, &TImageEx::Click, this, &TFrm_Main::ScanNowButtonClick);
    connect(StopButton, &TImageEx::Click, this, &TFrm_Main::StopButtonClick);
    connect(BackButton, &TImageEx::Click, this, &TFrm_Main::BackButtonClick);
    connect(FinishButton, &TImageEx::Click, this, &TFrm_Main::FinishButtonClick);
}

void TFrm_Main::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events can come again, for instance after the window was hidden; running FormShow then
    // would reset the window and throw away the results.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrm_Main::FormShow()
{
    Results->DuplicatesListView->FitFirstColumn();
    Report->FitFileColumn();
    Criteria->tvDiskDir->AddRoot();
    ResetMainWindow();
    Criteria->tvDiskDir->LoadDrives();
    ApplyPageState(PageStateAfter(WindowEvent::FirstShown));
}

// The buttons field is a bit set: a button is shown when its bit is in it and hidden otherwise. A
// state thus describes the whole row, and nothing depends on what was visible before.
void TFrm_Main::ApplyPageState(const PageState& state)
{
    DataNotebook->setCurrentIndex(static_cast<int>(state.page));
    Scanning->SetAnimating(state.page == Page::Scanning);
    const std::pair<TImageEx*, unsigned> buttons[] = {
        {ScanNowButton, ScanNowBit}, {BackButton, BackBit}, {StopButton, StopBit},
        {DeleteButton, DeleteBit},   {FinishButton, FinishBit},
    };
    for (const auto& [button, bit] : buttons)
        button->setVisible(state.buttons & bit);
    DeleteButton->setEnabled(state.deleteEnabled);
}

PageState TFrm_Main::CurrentPageState() const
{
    PageState state{static_cast<Page>(DataNotebook->currentIndex()), 0, DeleteButton->isEnabled()};
    const std::pair<const TImageEx*, unsigned> buttons[] = {
        {ScanNowButton, ScanNowBit}, {BackButton, BackBit}, {StopButton, StopBit},
        {DeleteButton, DeleteBit},   {FinishButton, FinishBit},
    };
    // isHidden looks at the button's own flag, whereas isVisible is also false while the window or
    // another parent is hidden. The bits therefore match the last setVisible calls even when the
    // window is not on screen.
    for (const auto& [button, bit] : buttons)
        if (!button->isHidden())
            state.buttons |= bit;
    return state;
}

namespace {

// The highlighted picture of each image button; its normal picture has the same name with "1"
// appended.
QString HighlightedPictureOf(const TFrm_Main& window, const TImageEx* button)
{
    // The pointers to members are resolved against the given window at each call, so the table can
    // be built once. A button that is not listed gives a null string, and the hover handlers then
    // leave its picture alone.
    static const std::pair<TImageEx* TFrm_Main::*, const char*> pictures[] = {
        {&TFrm_Main::ScanNowButton, "ScanNowButton"}, {&TFrm_Main::BackButton, "BackButton"},
        {&TFrm_Main::StopButton, "StopButton"},       {&TFrm_Main::DeleteButton, "DeleteButton"},
        {&TFrm_Main::FinishButton, "FinishBtn"},      {&TFrm_Main::MinimizeBtn, "MinimizeBtn"},
        {&TFrm_Main::CloseBtn, "CloseBtn"},
    };
    for (const auto& [member, picture] : pictures)
        if (window.*member == button)
            return QString::fromLatin1(picture);
    return {};
}

}  // namespace

// For FinishButton, entering loads "FinishBtn" and leaving loads "FinishBtn1" again, the name
// BuildButtonRow started with.
void TFrm_Main::ScanNowButtonMouseEnter(TImageEx* sender)
{
    const QString picture = HighlightedPictureOf(*this, sender);
    if (!picture.isEmpty())
        LoadJpgResource(sender, picture, QStringLiteral("JPG"));
}

void TFrm_Main::ScanNowButtonMouseLeave(TImageEx* sender)
{
    const QString picture = HighlightedPictureOf(*this, sender);
    if (!picture.isEmpty())
        LoadJpgResource(sender, picture + QLatin1Char('1'), QStringLiteral("JPG"));
}

// Help and About are plain labels without a click signal, so their clicks are made here from raw
// mouse events. Returning true ends the event's delivery; false lets the label handle it too.
bool TFrm_Main::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != HelpBtn && watched != AboutBtn)
        return QWidget::eventFilter(watched, event);
    auto* label = static_cast<QLabel*>(watched);
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave: {  // LinkLabelMouseEnter and LinkLabelMouseLeave
        QFont font = label->font();
        font.setUnderline(event->type() == QEvent::Enter);
        label->setFont(font);
        return false;
    }
    case QEvent::MouseButtonPress:
        return true;  // a press on a link is not a press on the band: it does not move the window
    case QEvent::MouseButtonRelease:
        // Qt sends the release to the label that got the press even when the pointer has left it,
        // so the position is checked: letting go outside cancels the click.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            label->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            if (label == HelpBtn)
                HelpBtnClick();
            else
                AboutBtnClick();
        }
        return true;
    default:
        return false;
    }
}

bool TFrm_Main::ScanRunning() const
{
    return m_scanJob->Running();
}

void TFrm_Main::ScanNowButtonClick()
{
    if (ScanRunning())
        return;
    if (!Criteria->tvDiskDir->AnyNodeTicked()) {
        ShowMessageBox(this, QStringLiteral("Tarkeld Twinsift - Error"),
                       QStringLiteral("You haven't selected any drives or directries.\r"
                                      "Please specify the drives or directories for this scanning."),
                       QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    ApplyPageState(PageStateAfter(WindowEvent::ScanStarted));
    // The scan's groups and rows are gathered as they come.
    Results->Model->SetItemCount(0);
    ScanGroups.clear();
    ScanRoots.clear();
    ResultRows.clear();
    m_rowCounts = {};
    m_liveRows.Start(Order);
    // The counters and the state are set before Start, because the scan works on m_control from
    // then on; setting Running afterwards could wipe out an early end or stop. ScanStartTime
    // likewise comes before the timer, whose handler reads it.
    m_control.ResetCounters();
    m_control.SetState(ScanState::Running);
    ScanStartTime = ToTDateTime(QDateTime::currentDateTime());
    ScanTimer->start();
    m_scanJob->Start(Criteria->Criteria(), Criteria->tvDiskDir->NodeStates(),
                     UseDigestCache(m_platform.settings) ? m_platform.cacheFolder : std::string());
}

void TFrm_Main::StopButtonClick()
{
    // This only asks: the page changes later, when the scan has ended and ScanEndedOnThread runs.
    m_control.RequestStop();
}

void TFrm_Main::ScanTimerTimer()
{
    Scanning->abDuplicates->setText(QString::number(m_control.DuplicateGroups()));
    Scanning->abDupFiles->setText(QString::number(m_control.FilesInDuplicateGroups()));
    Scanning->abScanTime->setText(QString::fromStdString(
        ElapsedTimeText(ScanStartTime, ToTDateTime(QDateTime::currentDateTime()))));
    QLabel* message = Scanning->ScanMessage;
    const QString text = PathText(m_control.Message());
    // The indent is taken off on both sides to get the room for the text. A path that is too long
    // loses its middle, which keeps its start and the file name readable.
    const int room = message->contentsRect().width() - 2 * message->indent();
    message->setText(message->fontMetrics().elidedText(text, Qt::ElideMiddle, room));
}

void TFrm_Main::GroupsHandedOverOnThread(GroupHandOver& changes)
{
    // The groups and their rows are built as the scan decides them; the list shows them once
    // the scan has ended.
    m_liveRows.Take(changes, ResultRows);
}

void TFrm_Main::ScanEndedOnThread()
{
    if (!m_scanJob->HasResult())
        return;  // already taken when the window closed during the scan
    ScanTimer->stop();
    try {
        ScanRoots = m_scanJob->TakeOutcome();
    } catch (const std::exception& e) {
        // The scan failed as a whole (out of memory, say): say so, and show what there is.
        ScanRoots.clear();
        ScanGroups.clear();
        ResultRows.clear();
        m_liveRows.Reset();
        // A scan that threw may not have reached the point where Running becomes Finished, so that
        // is made up for here; a Stopped state is kept.
        if (m_control.State() == ScanState::Running)
            m_control.SetState(ScanState::Finished);
        ShowMessageBox(this, ErrorCaption(), QString::fromLocal8Bit(e.what()), QMessageBox::Critical, QMessageBox::Ok);
    }
    ScanTimerTimer();  // the last figures, so the page never stops short of the result
    Scanning->ScanMessage->clear();
    m_rowCounts = m_liveRows.Finish(ResultRows);
    // The walk turned Running into Finished; a Stop left Stopped.
    ShowResultRows();
    const QString unreadable =
        QString::fromStdString(UnreadableLine(m_control.UnreadableFolders(), m_control.UnreadableFiles()));
    Results->UnreadableLabel->setText(unreadable);
    // The report page repeats the line only when there are no rows; otherwise the empty string
    // clears what an earlier scan left there.
    Report->UnreadableLabel->setText(ResultRows.empty() ? unreadable : QString());
    if (!ResultRows.empty()) {
        Results->DuplicatesListView->FitFirstColumn();
        ApplyPageState(PageStateAfter(WindowEvent::ScanEndedWithRows));
    } else {
        ApplyPageState(PageStateAfter(WindowEvent::ScanEndedWithoutRows));
    }
    m_scanJob->GroupsShown();
    emit ScanEnded();
}

void TFrm_Main::BuildResultRows()
{
    // A scan's groups come to ScanGroups when first needed: the rows are made without them.
    m_liveRows.ArrangeGroups(ScanGroups, ResultRows);
    // The list must never read a row that is gone: empty it before the rows change.
    Results->Model->SetItemCount(0);
    // The qualified name is needed, since inside this class the plain one means this method. The
    // old rows are moved in and replaced by the returned ones, whose group and file counts feed
    // the summary line.
    ResultRowsBuild build = twinsift::BuildResultRows(ScanGroups, Order, std::move(ResultRows));
    ResultRows = std::move(build.rows);
    m_rowCounts = {build.groups, build.files};
    ShowResultRows();
}

void TFrm_Main::ShowResultRows()
{
    Results->Model->SetItemCount(static_cast<int>(ResultRows.size()));
    Results->ScanRoustLabel->setText(QString::fromStdString(SummaryLine(m_rowCounts.groups, m_rowCounts.files)));
}

void TFrm_Main::ResetMainWindow()
{
    Order = SortOrder{};
    // While the scan is still winding down, Idle could overwrite a stop request that its thread
    // has yet to see.
    if (!ScanRunning())
        m_control.SetState(ScanState::Idle);
    Results->Model->SetItemCount(0);
    ScanGroups.clear();
    ScanRoots.clear();
    ResultRows.clear();
    m_rowCounts = {};
    m_liveRows.Reset();
    Criteria->ResetCriteria();
    Scanning->ScanMessage->clear();
    Results->ScanRoustLabel->clear();
    Results->UnreadableLabel->clear();
    Results->cbSelectAllDel->setChecked(false);
    Report->Reset();
}

void TFrm_Main::ReturnToCriteria(WindowEvent event)
{
    // The stop has to be requested here, because ResetMainWindow leaves the scan state alone while
    // the scan runs.
    if (m_control.State() == ScanState::Running)
        m_control.RequestStop();
    ApplyPageState(PageStateAfter(event));
    ResetMainWindow();
    // The root is added once, in FormShow, and stays, so its tick is cleared by hand before the
    // drives are loaded afresh.
    if (DirNode* root = Criteria->tvDiskDir->Root())
        root->SetStateIndex(DiskDirTree::Unticked);
    Criteria->tvDiskDir->LoadDrives();
}

void TFrm_Main::BackButtonClick()
{
    ReturnToCriteria(WindowEvent::BackPressed);
}

void TFrm_Main::FinishButtonClick()
{
    ReturnToCriteria(WindowEvent::FinishPressed);
}

void TFrm_Main::HelpBtnClick()
{
    const std::string helpFile = m_platform.programFolder + kHelpFile;
    // The two parts are joined as they are, so programFolder must end with a separator. Something
    // of that name that is not a regular file, such as a folder, does not count, and the online
    // help opens instead.
    const auto status = m_platform.fs.StatFile(helpFile);
    if (status && status->isRegularFile)
        OpenFileOnDesktop(this, m_platform.desktop, helpFile);
    else
        OpenWebAddressOnDesktop(this, m_platform.desktop, std::string("http://") + TWINSIFT_SERVER_HOST + kOnlineHelpPath);
}

void TFrm_Main::AboutBtnClick()
{
    TFrm_About about(this);
    // exec runs its own event loop, so the timer and the scan's signals are still handled while
    // the box is open.
    about.exec();
}

void TFrm_Main::MinimizeBtnClick()
{
    showMinimized();
}

void TFrm_Main::CloseBtnClick()
{
    close();
}

void TFrm_Main::closeEvent(QCloseEvent* event)
{
    if (ScanRunning()) {
        // Closing stops the scan; the walk heeds the stop within a moment. Should a read hang on
        // a failing disk, the program still ends now: the scan only reads, so nothing is lost.
        m_control.RequestStop();
        ScanTimer->stop();
        // quick_exit runs no destructors, so ~TFrm_Main does not get to wait for a thread that may
        // be stuck in a read.
        if (!m_scanJob->WaitFor(std::chrono::milliseconds(900)))
            std::quick_exit(0);
        try {
            // Once the outcome is taken, HasResult is false, so an Ended signal that arrives later
            // makes ScanEndedOnThread return at once instead of showing results in a closing
            // window.
            m_scanJob->TakeOutcome();
        } catch (const std::exception&) {
            // the window is going: there is nobody left to tell
        }
    }
    event->accept();
}

}  // namespace twinsift
