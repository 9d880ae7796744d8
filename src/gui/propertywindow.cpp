/*
 * Turns a file's details into label and value lines and shows them in a small fixed-size dialog.
 * FilePropertyLines does the wording and touches no widget; TFrm_Property takes the finished lines
 * and stacks them in the order given, so that order is the one on screen. The dialog's height
 * grows with the wrapped values, which is why the size, the outline and the position are settled
 * last.
 */
#include "propertywindow.h"

#include "datetime.h"
#include "imagebutton.h"
#include "rowtexts.h"
#include "windowlook.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>

namespace twinsift {
namespace {

constexpr int kWidth = 460;
constexpr int kBand = 30;
constexpr int kLabelWidth = 96;
constexpr int kMargin = 16;
const QColor kFrame(160, 196, 209);
const QColor kHeading(32, 121, 168);

QString TimeText(const FileTime& time)
{
    return DateText(InstantOf(time));
}

// A long path breaks anywhere, not only at blanks, so every character of it stays in sight.
QString BrokenToWidth(const QString& text, const QFontMetrics& metrics, int width)
{
    QString broken;
    QString row;
    for (const QChar c : text) {
        // A row is closed before the character that would overflow it. The check for an empty row
        // lets a single character wider than the limit stand alone instead of adding blank rows.
        // With room for three letters, "abcdefg" gives "abc", "def" and "g".
        if (!row.isEmpty() && metrics.horizontalAdvance(row + c) > width) {
            broken += row + QLatin1Char('\n');
            row.clear();
        }
        row += c;
    }
    return broken + row;
}

// The window's face: white, a light band with the heading, a frame in the program's line colour.
class PropertyFace final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.fillRect(QRect(0, 0, width(), kBand), QColor(236, 244, 248));
        painter.setPen(kFrame);
        painter.drawLine(0, kBand, width(), kBand);
        // A one-pixel pen draws a rectangle one pixel beyond its width and height, so without the
        // adjustment the right and bottom edges would fall outside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

}  // namespace

// Builds the nine letters from owner to others, then adds the same bits in octal: 04755 gives
// "rwsr-xr-x (4755)" and 01777 gives "rwxrwxrwt (1777)".
QString PermissionText(std::uint32_t p)
{
    const auto bit = [p](std::uint32_t mask, char set) { return (p & mask) ? set : '-'; };
    // The set-id and sticky bits share the place of the execute bit, so the letter's case tells
    // whether execute is set as well: small with it, capital without.
    const auto exec = [p](std::uint32_t x, std::uint32_t special, char withX, char withoutX) {
        if (p & special)
            return (p & x) ? withX : withoutX;
        return (p & x) ? 'x' : '-';
    };
    const char text[] = {bit(0400, 'r'), bit(0200, 'w'), exec(0100, 04000, 's', 'S'),
                         bit(040, 'r'),  bit(020, 'w'),  exec(010, 02000, 's', 'S'),
                         bit(04, 'r'),   bit(02, 'w'),   exec(01, 01000, 't', 'T'), '\0'};
    // The mask drops bits above the permissions, such as a file type, and the padding keeps four
    // digits, so 0100644 reads 0644.
    return QStringLiteral("%1 (%2)").arg(QLatin1String(text)).arg(p & 07777, 4, 8, QLatin1Char('0'));
}

std::vector<PropertyLine> FilePropertyLines(const std::string& path, const std::optional<FileSystem::Details>& details,
                                            const std::vector<FixedDrive>& drives)
{
    std::vector<PropertyLine> lines{{QStringLiteral("Name and Path"), PathText(path)}};
    if (!details) {
        lines.push_back({QStringLiteral("Status"), QStringLiteral("The file is no longer there or cannot be read.")});
        return lines;
    }
    const FixedDrive* drive = nullptr;
    // Several drives can hold the path, and the longest matching folder wins: for
    // "/mnt/data/a.txt", "/mnt/data/" beats "/". With equal lengths the earlier drive stays, and
    // with no match the pointer stays null.
    for (const FixedDrive& d : drives)
        if (path.starts_with(d.path) && (!drive || d.path.size() > drive->path.size()))
            drive = &d;
    lines.push_back({QStringLiteral("Size"), QStringLiteral("%1 bytes").arg(details->size)});
    lines.push_back({QStringLiteral("Modified"), TimeText(details->modified)});
    lines.push_back({QStringLiteral("Created"),
                     details->created ? TimeText(*details->created) : QStringLiteral("not kept by this file system")});
    lines.push_back({QStringLiteral("Changed"), TimeText(details->changed)});
    lines.push_back({QStringLiteral("Owner"), QStringLiteral("%1 (group %2)").arg(QString::fromStdString(details->owner),
                                                                              QString::fromStdString(details->group))});
    lines.push_back({QStringLiteral("Permissions"), PermissionText(details->permissions)});
    lines.push_back({QStringLiteral("Hard links"), QString::number(details->links)});
    lines.push_back({QStringLiteral("Drive"), drive ? PathText(drive->name) : QStringLiteral("not on a listed drive")});
    return lines;
}

TFrm_Property::TFrm_Property(const std::vector<PropertyLine>& lines, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    // Closing deletes the object, and so does accept() from the OK button, so the dialog must be
    // created with new and not be used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Property"));
    auto* face = new PropertyFace(this);

    auto* heading = new QLabel(QStringLiteral("Property"), face);
    heading->setFont(PixelFont(QStringLiteral("Arial"), 11, true));
    QPalette blue = heading->palette();
    blue.setColor(QPalette::WindowText, kHeading);
    heading->setPalette(blue);
    heading->setGeometry(1, 1, kWidth - 2, kBand - 1);
    heading->setIndent(kMargin - 1);
    MakeWindowDragHandle(heading);

    const QFont labelFont = PixelFont(QStringLiteral("Arial"), 11, true);
    const QFont valueFont = PixelFont(QStringLiteral("Arial"), 11);
    const int valueLeft = kMargin + kLabelWidth;
    const int valueWidth = kWidth - valueLeft - kMargin;
    // y is the top of the next line. Each value moves it down by its wrapped height plus a gap of
    // 6, so a long path pushes everything below it further down.
    int y = kBand + 12;
    for (const PropertyLine& line : lines) {
        auto* label = new QLabel(line.label, face);
        label->setFont(labelFont);
        auto* value = new QLabel(line.value, face);
        // The value can be found by its label through findChild, so labels should stay distinct
        // within one window.
        value->setObjectName(line.label);
        value->setFont(valueFont);
        // File names may contain text that looks like markup; plain text shows it character by
        // character.
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The wrap measures with the label's own metrics, so the font has to be set before this.
        // The width available is 460 - 112 - 16 = 332 pixels.
        value->setText(BrokenToWidth(line.value, value->fontMetrics(), valueWidth));
        value->adjustSize();
        label->setGeometry(kMargin, y, kLabelWidth - 8, label->sizeHint().height());
        value->move(valueLeft, y);
        y += value->height() + 6;
    }

    OKBtn = new TImageEx(face);
    LoadJpgResource(OKBtn, QStringLiteral("OK"), QStringLiteral("JPG"));
    OKBtn->setCursor(Qt::PointingHandCursor);
    OKBtn->move(kWidth - kMargin - 95, y + 8);
    connect(OKBtn, &TImageEx::MouseEnter, this, [this] { LoadJpgResource(OKBtn, QStringLiteral("OK1"), QStringLiteral("JPG")); });
    connect(OKBtn, &TImageEx::MouseLeave, this, [this] { LoadJpgResource(OKBtn, QStringLiteral("OK"), QStringLiteral("JPG")); });
    connect(OKBtn, &TImageEx::Click, this, &QDialog::accept);

    // The button starts at y + 8 and 39 pixels remain below that point. The size must be fixed
    // before the next lines, because the face and the centring both read rect().
    setFixedSize(kWidth, y + 8 + 25 + 14);
    face->setGeometry(rect());
    ApplyRoundedOutline(this);
    // Centres on the owner's top-level window, even if the owner is a widget inside it. Without an
    // owner the position is left to the system.
    if (owner)
        move(owner->window()->geometry().center() - rect().center());
}

}  // namespace twinsift
