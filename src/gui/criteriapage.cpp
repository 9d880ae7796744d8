/*
 * Lays out the criteria page at fixed pixel positions and turns its controls into a ScanCriteria
 * on request. The constructor builds two background boxes, and the groups, choices and folder tree
 * are placed inside them, so their coordinates count from their own parent. The controls
 * themselves hold the state: Criteria() reads them when called, and ResetCriteria() puts the
 * starting values back. The folder tree takes no part in either.
 */
#include "criteriapage.h"

#include "foldertree.h"
#include "pictures.h"
#include "windowlook.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

#include <climits>

namespace twinsift {
namespace {

const QColor kHeadingColour(32, 121, 168);

// The label serves as the parent of what is shown on it. Without the picture a drawn border stands
// in, so the box keeps its place and size.
QLabel* BoxBackground(QWidget* parent, int x, int y)
{
    auto* box = new QLabel(parent);
    box->setGeometry(x, y, 332, 295);
    const QPixmap picture = ArtPixmap(QStringLiteral("images/criteria-box.png"));
    if (picture.isNull())
        box->setStyleSheet(QStringLiteral("border: 1px solid rgb(160,196,209); border-radius: 6px; background: white;"));
    else
        box->setPixmap(picture);
    return box;
}

QLabel* Heading(QWidget* box, const QString& text)
{
    auto* heading = new QLabel(text, box);
    // Set before adjustSize(), which measures the text in the current font.
    heading->setFont(PixelFont(QStringLiteral("Arial"), 11, true));
    QPalette p = heading->palette();
    p.setColor(QPalette::WindowText, kHeadingColour);
    heading->setPalette(p);
    heading->move(12, 9);
    heading->adjustSize();
    return heading;
}

QGroupBox* Group(QWidget* box, const QString& title, const QRect& geometry)
{
    auto* group = new QGroupBox(title, box);
    group->setFont(PixelFont(QStringLiteral("Arial"), 11, true));
    group->setGeometry(geometry);
    return group;
}

// Radio buttons under one parent exclude each other by default, so the group passed here decides
// which choices compete. The button is sized to its text, which lets the caller place things after
// it.
template <typename Button>
Button* Choice(QGroupBox* group, const QString& text, int x, int y)
{
    auto* button = new Button(text, group);
    button->setFont(PixelFont(QStringLiteral("Arial"), 11));
    button->move(x, y);
    button->adjustSize();
    return button;
}

}  // namespace

CriteriaPage::CriteriaPage(FileSystem& fs, DriveSource& drives, QWidget* parent) : QWidget(parent)
{
    // A plain child widget does not paint its own background unless told to; the white comes from
    // the palette's Window colour.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    QLabel* left = BoxBackground(this, 20, 22);
    Heading(left, QStringLiteral("Scan Criteria for Duplicates with Same Name"));

    QGroupBox* mode = Group(left, QStringLiteral("Scan mode"), {12, 38, 308, 46});
    rbScanFileBye = Choice<QRadioButton>(mode, QStringLiteral("Scan for same byte"), 12, 19);
    rbScanFileBye->setChecked(true);

    QGroupBox* filter = Group(left, QStringLiteral("File Filter"), {12, 94, 308, 68});
    rbAllFiles = Choice<QRadioButton>(filter, QStringLiteral("All files"), 12, 19);
    rbDocumentfiles = Choice<QRadioButton>(filter, QStringLiteral("Documents"), 88, 19);
    rbPicturePhoto = Choice<QRadioButton>(filter, QStringLiteral("Pictures and Photos"), 176, 19);
    rbMusic = Choice<QRadioButton>(filter, QStringLiteral("Music"), 12, 41);
    rbVideoMovies = Choice<QRadioButton>(filter, QStringLiteral("Video and Movies"), 88, 41);
    rbAllFiles->setChecked(true);

    QGroupBox* also = Group(left, QStringLiteral("Duplicates also Have"), {12, 172, 308, 46});
    cbFileSize = Choice<QCheckBox>(also, QStringLiteral("Same size"), 12, 19);
    cbFileModifyTime = Choice<QCheckBox>(also, QStringLiteral("Same date"), 88, 19);

    QGroupBox* dont = Group(left, QStringLiteral("Don't Scan"), {12, 228, 308, 52});
    cbUserFileSize = Choice<QCheckBox>(dont, QStringLiteral("When files size less than"), 12, 22);
    sedUserFileSize = new QSpinBox(dont);
    // Placed from the check box's measured width: if that ends at x = 161, the field starts at
    // 169, ends at 214, and "KB" follows at 220.
    sedUserFileSize->setGeometry(cbUserFileSize->geometry().right() + 8, 18, 46, 22);
    // Without a range QSpinBox keeps to 0 to 99 and clamps larger numbers.
    sedUserFileSize->setRange(INT_MIN, INT_MAX);  // the field sets no bounds of its own
    sedUserFileSize->setValue(10);
    sedUserFileSize->setFont(PixelFont(QStringLiteral("Arial"), 11));
    auto* unit = new QLabel(QStringLiteral("KB"), dont);
    unit->setFont(PixelFont(QStringLiteral("Arial"), 11));
    unit->move(sedUserFileSize->geometry().right() + 6, 22);
    unit->adjustSize();

    QLabel* right = BoxBackground(this, 360, 22);
    Heading(right, QStringLiteral("Select Drives or Directories"));
    tvDiskDir = new DiskDirTree(fs, drives, right);
    // Ends at x = 330 and y = 288, inside the 332 by 295 box.
    tvDiskDir->setGeometry(4, 34, 326, 254);
    tvDiskDir->setFont(PixelFont(QStringLiteral("MS Sans Serif"), 11));
}

ScanCriteria CriteriaPage::Criteria() const
{
    ScanCriteria c;
    // Tested in this order; "All files" holds when none of them is chosen.
    if (rbDocumentfiles->isChecked())
        c.category = Category::Documents;
    else if (rbPicturePhoto->isChecked())
        c.category = Category::Pictures;
    else if (rbMusic->isChecked())
        c.category = Category::Music;
    else if (rbVideoMovies->isChecked())
        c.category = Category::Video;
    c.sameSize = cbFileSize->isChecked();
    c.sameDate = cbFileModifyTime->isChecked();
    c.leaveOutSmall = cbUserFileSize->isChecked();
    // Filled in even when the box is not ticked; leaveOutSmall tells whether the limit applies.
    c.smallerThanKB = sedUserFileSize->value();
    return c;
}

// Repeats the constructor's starting values, the 10 KB included, so a change to one belongs in
// both. Checking "All files" unchecks the other filters by itself.
void CriteriaPage::ResetCriteria()
{
    rbScanFileBye->setChecked(true);
    rbAllFiles->setChecked(true);
    cbFileSize->setChecked(false);
    cbFileModifyTime->setChecked(false);
    cbUserFileSize->setChecked(false);
    sedUserFileSize->setValue(10);
}

}  // namespace twinsift
