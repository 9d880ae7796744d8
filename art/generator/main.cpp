// twinsift-artgen: draws every picture of the program and writes them, with the Qt
// resource list that carries them, into one folder. The build runs it; nothing it
// writes is kept in the repository.
//
//   twinsift-artgen --logo art/logo/twinsift.svg --small-logo art/logo/twinsift-small.svg
//                   --out DIR [--preview DIR]
//                   [--version 1.0] [--year 2026] [--host www.example.com]

#include "animation.h"
#include "render.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr int kJpegQuality = 92;
// Each size yields two files, one for the program's resources and one for the icon theme. Sizes up
// to 24 use the small drawing.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Writes files below one root folder and keeps the list of those that belong in the resource file.
// The list grows with each successful save or copy, so writeQrc has to come last.
class Output {
public:
    explicit Output(QString root) : m_root(std::move(root)) {}

    // A null alias means the file is written but not listed as a resource. The entry is added only
    // after the write has succeeded.
    bool save(const QImage &image, const QString &relative, const char *format, const QString &alias = QString())
    {
        const QString path = m_root + QLatin1Char('/') + relative;
        // The result is not looked at here: if the folder cannot be made, the write below fails
        // and reports the path.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImageWriter writer(path, format);
        if (qstrcmp(format, "jpeg") == 0) {
            writer.setQuality(kJpegQuality);
            writer.setOptimizedWrite(true);
        }
        // JPEG has no transparency, so the image is handed over in an opaque format. PNG keeps its
        // alpha channel.
        if (!writer.write(qstrcmp(format, "jpeg") == 0 ? image.convertToFormat(QImage::Format_RGB32) : image)) {
            std::fprintf(stderr, "twinsift-artgen: cannot write %s: %s\n", qPrintable(path),
                         qPrintable(writer.errorString()));
            return false;
        }
        if (!alias.isNull())
            m_resources.append({alias, relative});
        return true;
    }

    bool copy(const QString &from, const QString &relative, const QString &alias = QString())
    {
        const QString path = m_root + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        // QFile::copy refuses to replace an existing file, so a second run into the same folder
        // would fail without this.
        QFile::remove(path);
        if (!QFile::copy(from, path)) {
            std::fprintf(stderr, "twinsift-artgen: cannot copy %s to %s\n", qPrintable(from), qPrintable(path));
            return false;
        }
        // The copy takes over the permissions of its source. Setting them gives the same result
        // for a read-only source: writable by the owner, readable by group and others.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        if (!alias.isNull())
            m_resources.append({alias, relative});
        return true;
    }

    void addResource(const QString &alias, const QString &relative) { m_resources.append({alias, relative}); }

    QString path(const QString &relative) const { return m_root + QLatin1Char('/') + relative; }

    // File paths in a resource list are relative to the folder of the list itself. The entries are
    // relative to the root, so the list has to be placed directly in the root.
    bool writeQrc(const QString &relative) const
    {
        QFile file(path(relative));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            return false;
        QTextStream out(&file);
        out << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
        for (const auto &[alias, file_] : m_resources)
            out << "  <file alias=\"" << alias << "\">" << file_ << "</file>\n";
        out << "</qresource>\n</RCC>\n";
        return out.status() == QTextStream::Ok;
    }

private:
    QString m_root;
    // Pairs of alias and path below the root, in the order the files were written. writeQrc keeps
    // that order.
    QList<std::pair<QString, QString>> m_resources;
};

// "jpg/ScanNowButton1" is stored as jpg/ScanNowButton1.jpg and served under its bare name,
// the way the window looks the buttons up; the @2x twin follows Qt's naming.
bool savePicture(Output &output, const art::Picture &picture)
{
    // Writes each picture at both scales and stops at the first failure. Each scale is rendered on
    // its own, not enlarged from the other.
    for (int scale : {1, 2}) {
        const QImage image = art::renderPicture(picture, scale);
        const QString suffix = scale == 2 ? QStringLiteral("@2x") : QString();
        if (picture.format == art::Format::Jpeg) {
            if (!output.save(image, picture.path + suffix + QStringLiteral(".jpg"), "jpeg", picture.path + suffix))
                return false;
        } else {
            QString relative = picture.path;
            relative.insert(relative.lastIndexOf(QLatin1Char('.')), suffix);
            if (!output.save(image, relative, "png", relative))
                return false;
        }
    }
    return true;
}

// The animation is one strip of its frames side by side; the Scanning page steps through it
// on a timer, so no animated image format is needed.
bool saveAnimation(Output &output)
{
    for (int scale : {1, 2}) {
        const std::vector<QImage> frames = art::renderScanFrames(scale);
        // The first frame sets the cell size for the whole strip, so there must be at least one
        // frame and all of them must share its size.
        const QSize frameSize = frames.front().size();
        QImage strip(frameSize.width() * int(frames.size()), frameSize.height(), QImage::Format_ARGB32_Premultiplied);
        // White shows wherever a frame is transparent.
        strip.fill(Qt::white);
        QPainter painter(&strip);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            QImage frame = frames[i];
            // The painter would shrink an image by its pixel ratio, so a frame with ratio 2 would
            // fill only half of its cell in each direction. A ratio of 1 copies pixel for pixel.
            // The local copy is needed because frames is const.
            frame.setDevicePixelRatio(1);
            // Frame i starts at i times the frame width: with frames 100 pixels wide, frame 3
            // begins at x = 300. Whoever steps through the strip has to use the same spacing.
            painter.drawImage(int(i) * frameSize.width(), 0, frame);
        }
        // Painting must be finished before the image is saved.
        painter.end();
        const QString stripName = QStringLiteral("images/scanning-strip%1.png").arg(scale == 2 ? QStringLiteral("@2x") : QString());
        if (!output.save(strip, stripName, "png", stripName))
            return false;
    }
    return true;
}

// Up to 24 pixels the icon comes from the mark's small drawing, made for that grid.
bool saveIcons(Output &output, const QString &logoFile, const QString &smallLogoFile)
{
    QSvgRenderer large(logoFile);
    QSvgRenderer small(smallLogoFile);
    for (int size : kIconSizes) {
        // 16, 22 and 24 pixels take the small drawing, 32 and above the large one. Each icon is
        // drawn from the vector at its own size, never scaled from another bitmap.
        QSvgRenderer &logo = size <= 24 ? small : large;
        QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        logo.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        const QString resource = QStringLiteral("images/app-icon-%1.png").arg(size);
        // With an alias, so this copy goes into the resource list. The one saved next, in the icon
        // theme's folder layout, has none and stays a plain file.
        if (!output.save(icon, resource, "png", resource))
            return false;
        if (!output.save(icon, QStringLiteral("icons/hicolor/%1x%1/apps/twinsift.png").arg(size), "png"))
            return false;
    }
    // The vector file follows the same pattern, first as a resource and then for the theme only.
    // Both copies come from the large drawing, and the second is not tried if the first fails.
    return output.copy(logoFile, QStringLiteral("images/twinsift.svg"), QStringLiteral("images/twinsift.svg"))
        && output.copy(logoFile, QStringLiteral("icons/hicolor/scalable/apps/twinsift.svg"));
}

// Writes every picture as PNG at both scales, the JPEG ones included, so previews show them before
// JPEG compression. Nothing here enters the resource list.
bool writePreview(const QString &folder, const std::vector<art::Picture> &pictures, const QString &logoFile,
                  const QString &smallLogoFile)
{
    QDir().mkpath(folder);
    for (const art::Picture &picture : pictures) {
        QString base = picture.path;
        base.replace(QLatin1Char('/'), QLatin1Char('_'));
        if (base.endsWith(QStringLiteral(".png")))
            base.chop(4);
        for (int scale : {1, 2}) {
            const QString name = folder + QLatin1Char('/') + base + (scale == 2 ? QStringLiteral("@2x") : QString()) + QStringLiteral(".png");
            if (!art::renderPicture(picture, scale).save(name, "png"))
                return false;
        }
    }
    // The contact sheet uses the frames at scale 1 only.
    const std::vector<QImage> frames = art::renderScanFrames(1);
    return art::contactSheet(pictures, frames, logoFile, smallLogoFile).save(folder + QStringLiteral("/contact-sheet.png"), "png");
}

} // namespace

int main(int argc, char *argv[])
{
    // Drawing text needs a font database but no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform while this object is built, so the variable above has to be set before
    // it.
    QGuiApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Draws the pictures of Twinsift."));
    parser.addHelpOption();
    const QCommandLineOption logoOption(QStringLiteral("logo"), QStringLiteral("The mark as SVG."), QStringLiteral("file"));
    const QCommandLineOption smallLogoOption(QStringLiteral("small-logo"), QStringLiteral("The mark for 16 to 24 pixels, as SVG."), QStringLiteral("file"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Folder for the resources."), QStringLiteral("dir"));
    const QCommandLineOption previewOption(QStringLiteral("preview"), QStringLiteral("Folder for review PNGs."), QStringLiteral("dir"));
    const QCommandLineOption versionOption(QStringLiteral("version"), QStringLiteral("Version shown."), QStringLiteral("x.y"), QStringLiteral("1.0"));
    const QCommandLineOption yearOption(QStringLiteral("year"), QStringLiteral("Copyright year."), QStringLiteral("yyyy"), QStringLiteral("2026"));
    const QCommandLineOption hostOption(QStringLiteral("host"), QStringLiteral("Server name shown."), QStringLiteral("name"), QStringLiteral("www.tarkeld.com"));
    parser.addOptions({logoOption, smallLogoOption, outOption, previewOption, versionOption, yearOption, hostOption});
    // Prints the help text or an error about unknown options and ends the program itself, so the
    // code below sees only options that parsed.
    parser.process(app);

    // Wrong usage returns 2, a failure while working returns 1. The two SVG files are needed in
    // either mode, and --out and --preview may be given together.
    if (!parser.isSet(logoOption) || !parser.isSet(smallLogoOption)
        || (!parser.isSet(outOption) && !parser.isSet(previewOption))) {
        std::fprintf(stderr, "twinsift-artgen: --logo, --small-logo and one of --out or --preview are required\n");
        return 2;
    }
    const QString logoFile = parser.value(logoOption);
    // Checked before anything is drawn, so an unreadable mark ends the run with no file written.
    if (!art::loadLogo(logoFile)) {
        std::fprintf(stderr, "twinsift-artgen: %s is not a readable SVG file\n", qPrintable(logoFile));
        return 1;
    }

    const art::Facts facts{parser.value(versionOption), parser.value(yearOption), parser.value(hostOption)};
    // Built once, so the resources and the previews show the same pictures with the same version,
    // year and host.
    const std::vector<art::Picture> pictures = art::allPictures(facts);

    if (parser.isSet(outOption)) {
        Output output(parser.value(outOption));
        // The first failure ends the run. Files already written stay in the folder, but the
        // resource list is not written.
        for (const art::Picture &picture : pictures)
            if (!savePicture(output, picture))
                return 1;
        if (!saveAnimation(output) || !saveIcons(output, logoFile, parser.value(smallLogoOption)))
            return 1;
        // Must follow all saves and copies, since they fill the list it writes.
        if (!output.writeQrc(QStringLiteral("twinsift_art.qrc"))) {
            std::fprintf(stderr, "twinsift-artgen: cannot write the resource list\n");
            return 1;
        }
    }
    // Independent of --out: with --preview alone only this step writes files.
    if (parser.isSet(previewOption) && !writePreview(parser.value(previewOption), pictures, logoFile, parser.value(smallLogoOption))) {
        std::fprintf(stderr, "twinsift-artgen: cannot write the preview\n");
        return 1;
    }
    return 0;
}
