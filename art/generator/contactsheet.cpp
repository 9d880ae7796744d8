// The review sheet: a mock-up of the main window built only from the pictures (plus the
// few texts the window itself draws), then every picture at 1x and 2x, small ones enlarged
// with hard pixels so their edges can be judged, and a run of animation frames.

#include "palette.h"
#include "render.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace art {
namespace {

// Lays out labelled images in rows from left to right. The height is unknown until everything has
// been placed, so section and place only record items with their positions, and finish creates the
// image and paints them. The calls therefore have to come in reading order, with finish last.
class Sheet {
public:
    explicit Sheet(int width) : m_width(width) {}

    // Ends the current row and reserves 40 pixels for a heading, so the next image starts at the
    // left margin below it.
    void section(const QString &title)
    {
        newRow();
        m_items.push_back({QImage(), title, QPoint(kMargin, m_y + 10), true});
        m_y += 40;
    }

    void place(const QImage &image, const QString &label)
    {
        // Narrow pictures still take 120 pixels, which leaves room for their labels. A picture 15
        // wide moves the next one 144 pixels on, counting the gap of 24.
        const int w = std::max(image.width(), 120);
        // An image that does not fit starts a new row. One wider than the sheet is still placed,
        // at the left margin, and is cut off at the right edge.
        if (m_x + w > m_width - kMargin)
            newRow();
        m_items.push_back({image, label, QPoint(m_x, m_y), false});
        m_x += w + 24;
        // The extra 22 pixels hold the label, whose baseline is 14 below the image.
        m_rowHeight = std::max(m_rowHeight, image.height() + 22);
    }

    QImage finish()
    {
        // Closes the last row; without this its height would be missing from m_y and the bottom
        // images would be cut off.
        newRow();
        QImage sheet(m_width, m_y + kMargin, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(QColor(226, 230, 234));
        QPainter painter(&sheet);
        painter.setRenderHint(QPainter::TextAntialiasing);
        for (const Item &item : m_items) {
            if (item.heading) {
                painter.setFont(uiFont(18, true));
                painter.setPen(palette::kNavy);
                painter.drawText(item.at + QPoint(0, 20), item.label);
                continue;
            }
            // A checkerboard behind transparent pictures shows where they end.
            painter.fillRect(QRect(item.at, item.image.size()), QBrush(checkerboard()));
            painter.drawImage(item.at, item.image);
            painter.setFont(uiFont(11));
            painter.setPen(QColor(60, 70, 80));
            painter.drawText(item.at + QPoint(0, item.image.height() + 14), item.label);
        }
        return sheet;
    }

private:
    static constexpr int kMargin = 24;

    // A recorded heading or image. For a heading the image is null and only the label and position
    // are used.
    struct Item {
        QImage image;
        QString label;
        QPoint at;
        bool heading;
    };

    // Builds a tile with two darker squares on one diagonal. Used as a brush it repeats every 16
    // pixels and gives an even pattern of 8-pixel squares.
    static QImage checkerboard()
    {
        QImage tile(16, 16, QImage::Format_RGB32);
        tile.fill(QColor(250, 250, 250));
        QPainter painter(&tile);
        painter.fillRect(0, 0, 8, 8, QColor(234, 234, 234));
        painter.fillRect(8, 8, 8, 8, QColor(234, 234, 234));
        return tile;
    }

    void newRow()
    {
        // The x position has moved only if the row holds an image, so calling this on an empty row
        // adds no space. That lets section and finish call it without checking.
        if (m_x > kMargin)
            m_y += m_rowHeight + 12;
        m_x = kMargin;
        m_rowHeight = 0;
    }

    int m_width;
    // The position where the next image goes; m_y is the top of the current row.
    int m_x = kMargin;
    int m_y = kMargin;
    // Height of the tallest item in the current row so far, label included.
    int m_rowHeight = 0;
    std::vector<Item> m_items;
};

QImage enlarged(const QImage &image, int factor)
{
    // Fast transformation repeats pixels without blending: with factor 4 each pixel becomes a
    // block of 4 by 4.
    return image.scaled(image.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// The main window as the window program will put it together, on the Criteria page.
QImage mainWindowMock(const QHash<QString, QImage> &at1x)
{
    QImage window(740, 520, QImage::Format_ARGB32_Premultiplied);
    window.fill(Qt::transparent);
    QPainter painter(&window);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    QPainterPath outline;
    // The outline is one unit larger than the window, so the curves on the right and bottom begin
    // just outside it. The clip is set before the white fill, which leaves the corners
    // transparent.
    outline.addRoundedRect(QRectF(0, 0, 741, 521), 8, 8);
    painter.setClipPath(outline);
    painter.fillRect(window.rect(), Qt::white);

    // A path not in the table yields a null image, which draws nothing, so a misspelled name shows
    // up as a gap and not as an error.
    const auto put = [&](const char *path, int x, int y) { painter.drawImage(x, y, at1x.value(QString::fromLatin1(path))); };
    // The bands fill the height exactly: 84 for the header, 398 for the sides and 38 for the
    // footer make 520.
    put("images/header.png", 0, 0);
    put("jpg/MinimizeBtn1", 668, 0);
    put("jpg/CloseBtn", 695, 0);
    put("images/side-left.png", 0, 84);
    put("images/side-right.png", 725, 84);
    put("images/footer.png", 0, 482);
    put("images/help-icon.png", 19, 501);
    put("images/about-icon.png", 70, 501);
    painter.setFont(uiFont(11));
    painter.setPen(Qt::white);
    painter.drawText(QPointF(35, 512), QStringLiteral("Help"));
    QFont underlined = uiFont(11);
    underlined.setUnderline(true);
    painter.setFont(underlined);
    painter.drawText(QPointF(86, 512), QStringLiteral("About"));

    // Top left of the white work area, inside the side band and under the header. The positions
    // below are relative to it.
    const QPoint main(15, 84);
    for (int box = 0; box < 2; ++box) {
        // The boxes start at window x 35 and 375. Each is 332 wide, so 8 pixels lie between them.
        const QPoint origin = main + QPoint(box == 0 ? 20 : 360, 22);
        painter.drawImage(origin, at1x.value(QStringLiteral("images/criteria-box.png")));
        painter.setFont(uiFont(11, true));
        painter.setPen(QColor(32, 121, 168));
        painter.drawText(origin + QPoint(10, 19), box == 0 ? QStringLiteral("Scan Criteria for Duplicates with Same Name")
                                                           : QStringLiteral("Select Drives or Directories"));
    }
    // Starts 4 pixels inside the right box and 34 below its top, just under the heading band and
    // its rule.
    const QPoint tree = main + QPoint(360 + 4, 22 + 34);
    const QStringList nodes{QStringLiteral("My Computer"), QStringLiteral("System (/)"), QStringLiteral("Data (/srv)"),
                            QStringLiteral("Photos"), QStringLiteral("Music")};
    painter.setFont(uiFont(11));
    painter.setPen(QColor(20, 20, 20));
    for (int i = 0; i < nodes.size(); ++i) {
        // The first node is the root, the next two are its children and the rest lie one level
        // deeper. Each level indents by 19 pixels, so the node at index 3 starts 4 + 38 = 42 from
        // the tree's left edge.
        const int level = i == 0 ? 0 : (i < 3 ? 1 : 2);
        const QPoint row = tree + QPoint(4 + level * 19, 4 + i * 18);
        const char *state = i == 2 || i == 3 ? "images/check-2.png" : "images/check-1.png";
        const char *icon = i == 0 ? "images/tree-computer.png" : (level == 1 ? "images/tree-drive.png" : "images/tree-folder.png");
        painter.drawImage(row, at1x.value(QString::fromLatin1(state)));
        painter.drawImage(row + QPoint(18, 0), at1x.value(QString::fromLatin1(icon)));
        painter.drawText(row + QPoint(38, 12), nodes[i]);
    }
    const QPoint buttons = main + QPoint(403, 332);
    // This puts the button at window x 520; being 187 wide it ends at 707, in line with the right
    // Criteria box.
    put("jpg/ScanNowButton1", buttons.x() + 102, buttons.y());
    // The small buttons are shown to the left for comparison; the window shows one at a time.
    put("jpg/BackButton1", main.x() + 20, buttons.y() + 4);
    put("jpg/DeleteButton", main.x() + 130, buttons.y() + 4);
    put("jpg/FinishBtn1", main.x() + 240, buttons.y() + 4);
    put("images/warning.png", main.x() + 360, buttons.y() + 8);
    return window;
}

} // namespace

// Renders the pictures once at each scale, then fills the sheet section by section from those
// results. Pictures named directly are looked up by path, while the button and small-picture
// sections go through the whole list and so pick up new entries by themselves.
QImage contactSheet(const std::vector<Picture> &pictures, const std::vector<QImage> &scanFrames, const QString &logoFile,
                    const QString &smallLogoFile)
{
    QHash<QString, QImage> at1x;
    QHash<QString, QImage> at2x;
    for (const Picture &picture : pictures) {
        at1x.insert(picture.path, renderPicture(picture, 1));
        at2x.insert(picture.path, renderPicture(picture, 2));
    }

    Sheet sheet(1600);
    sheet.section(QStringLiteral("Main window put together from the pictures (Criteria page, 1x)"));
    sheet.place(mainWindowMock(at1x), QStringLiteral("740 x 520; Minimize normal, Close highlighted"));

    // Works on a separate copy, so the OK button painted on it does not get into the stored About
    // picture.
    QImage about = at1x.value(QStringLiteral("images/about.png")).copy();
    {
        // The surrounding block ends this painter before the image is placed on the sheet.
        QPainter painter(&about);
        painter.drawImage(336, 259, at1x.value(QStringLiteral("jpg/OK")));
    }
    sheet.section(QStringLiteral("Windows"));
    sheet.place(at1x.value(QStringLiteral("images/splash.png")), QStringLiteral("images/splash.png 452 x 252"));
    sheet.place(about, QStringLiteral("images/about.png 493 x 350 with jpg/OK at 336,259"));
    sheet.place(at1x.value(QStringLiteral("images/updater.png")), QStringLiteral("images/updater.png"));
    sheet.place(at2x.value(QStringLiteral("images/updater.png")), QStringLiteral("@2x"));

    sheet.section(QStringLiteral("Image buttons: normal, highlighted (1x), then both at 2x"));
    for (const Picture &picture : pictures) {
        // The JPEG format marks the buttons; mid(4) then removes the leading "jpg/" from the
        // label.
        if (picture.format != Format::Jpeg)
            continue;
        sheet.place(at1x.value(picture.path), picture.path.mid(4));
    }
    for (const Picture &picture : pictures) {
        // The width limit of 90 leaves out the title buttons, which are 27 wide. They are shown
        // enlarged in the next loop.
        if (picture.format != Format::Jpeg || picture.size.width() < 90)
            continue;
        sheet.place(at2x.value(picture.path), picture.path.mid(4) + QStringLiteral("@2x"));
    }
    for (const Picture &picture : pictures) {
        if (picture.format == Format::Jpeg && picture.size.width() < 90)
            sheet.place(enlarged(at1x.value(picture.path), 4), picture.path.mid(4) + QStringLiteral(" x4"));
    }

    sheet.section(QStringLiteral("Small pictures: 1x enlarged 6 times, 2x enlarged 3 times"));
    for (const Picture &picture : pictures) {
        // Both sides must be at most 43, so the side bands, 15 wide but 398 high, do not count as
        // small. Small buttons are skipped as well because they were shown above.
        if (picture.size.width() > 43 || picture.size.height() > 43)
            continue;
        if (picture.format == Format::Jpeg)
            continue;
        const QString name = picture.path.section(QLatin1Char('/'), -1);
        // The 2x picture has twice the pixels and gets half the factor, so both come out equally
        // large for comparison: 16 times 6 and 32 times 3 are both 96.
        sheet.place(enlarged(at1x.value(picture.path), 6), name);
        sheet.place(enlarged(at2x.value(picture.path), 3), name + QStringLiteral(" @2x"));
    }

    sheet.section(QStringLiteral("Bands and boxes"));
    sheet.place(at1x.value(QStringLiteral("images/criteria-box.png")), QStringLiteral("images/criteria-box.png"));
    sheet.place(at1x.value(QStringLiteral("images/side-left.png")), QStringLiteral("side-left"));
    sheet.place(at1x.value(QStringLiteral("images/side-right.png")), QStringLiteral("side-right"));

    sheet.section(QStringLiteral("Scanning animation: every fourth of the 52 frames"));
    // A full set of 52 frames gives 13 pictures, frames 0 to 48; an empty list leaves just the
    // heading.
    for (std::size_t i = 0; i < scanFrames.size(); i += 4)
        sheet.place(scanFrames[i], QStringLiteral("frame %1").arg(i));

    sheet.section(QStringLiteral("Program icon from the mark"));
    QSvgRenderer large(logoFile);
    QSvgRenderer small(smallLogoFile);
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        // Sizes up to 24 use the separate small drawing of the mark, larger ones the main drawing.
        QSvgRenderer &logo = size <= 24 ? small : large;
        QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        logo.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        // Icons under 64 pixels are enlarged four times, so 16 becomes 64 and 48 becomes 192; from
        // 64 up they appear at their real size.
        sheet.place(size < 64 ? enlarged(icon, 4) : icon, QStringLiteral("%1 px%2").arg(size).arg(size < 64 ? QStringLiteral(" x4") : QString()));
    }
    return sheet.finish();
}

} // namespace art
