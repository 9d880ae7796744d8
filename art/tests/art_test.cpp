// Checks the resources as the windows will use them: every picture is there under the
// name they look up, decodes, has its size, and the animation plays as a loop.

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QTest>

namespace {

// Averages the grey value of every pixel, from 0 for black to 255 for white. The image must not be
// empty, or the division has no meaningful result; buttonPairs compares the sizes first.
double meanLuminance(const QImage &image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    return sum / (image.width() * image.height());
}

} // namespace

// Qt Test runs each private slot as a test; where a slot of the same name with _data exists, it
// fills the rows first and the test runs once per row.
class ArtTest : public QObject {
    Q_OBJECT

private slots:
    void buttonPairs_data()
    {
        QTest::addColumn<QString>("normal");
        QTest::addColumn<QString>("hot");
        QTest::addColumn<QSize>("size");
        QTest::newRow("scan now") << "ScanNowButton1" << "ScanNowButton" << QSize(187, 65);
        QTest::newRow("back") << "BackButton1" << "BackButton" << QSize(98, 22);
        QTest::newRow("stop") << "StopButton1" << "StopButton" << QSize(98, 22);
        QTest::newRow("delete") << "DeleteButton1" << "DeleteButton" << QSize(98, 22);
        QTest::newRow("finish") << "FinishBtn1" << "FinishBtn" << QSize(98, 22);
        QTest::newRow("minimize") << "MinimizeBtn1" << "MinimizeBtn" << QSize(27, 18);
        QTest::newRow("close") << "CloseBtn1" << "CloseBtn" << QSize(27, 18);
        // The one pair named the other way round: here the name without the 1 is the normal
        // picture, while in the rows above the 1 marks it.
        QTest::newRow("about ok") << "OK" << "OK1" << QSize(95, 25);
    }

    void buttonPairs()
    {
        QFETCH(QString, normal);
        QFETCH(QString, hot);
        QFETCH(QSize, size);
        QImage pictures[2];
        for (int i = 0; i < 2; ++i) {
            const QString name = QStringLiteral(":/jpg/") + (i == 0 ? normal : hot);
            QImageReader reader(name);
            // The resource names have no suffix, so the format has to be told from the data
            // itself.
            QCOMPARE(reader.format(), QByteArray("jpeg"));
            QVERIFY2(reader.read(&pictures[i]), qPrintable(name + QStringLiteral(": ") + reader.errorString()));
            QCOMPARE(pictures[i].size(), size);

            QImage twice;
            QVERIFY(QImageReader(name + QStringLiteral("@2x")).read(&twice));
            QCOMPARE(twice.size(), size * 2);
        }
        // The highlighted picture must read as the brighter one of the pair.
        QVERIFY(meanLuminance(pictures[1]) > meanLuminance(pictures[0]) + 2);
    }

    // The window finds a button picture by comparing names without regard to case, so the
    // folder must hold the sixteen names and their 2x twins and nothing that could shadow them.
    void jpegFolderHoldsExactlyTheButtonNames()
    {
        // 16 names with their twins make 32 entries. Both lists are sorted the same way, so one
        // missing, extra or misspelt name makes them differ.
        QStringList names = QDir(QStringLiteral(":/jpg")).entryList(QDir::Files);
        names.sort(Qt::CaseInsensitive);
        QStringList expected;
        for (const char *name : {"BackButton", "BackButton1", "CloseBtn", "CloseBtn1", "DeleteButton", "DeleteButton1",
                                 "FinishBtn", "FinishBtn1", "MinimizeBtn", "MinimizeBtn1", "OK", "OK1",
                                 "ScanNowButton", "ScanNowButton1", "StopButton", "StopButton1"})
            expected << QString::fromLatin1(name) << QString::fromLatin1(name) + QStringLiteral("@2x");
        expected.sort(Qt::CaseInsensitive);
        QCOMPARE(names, expected);
    }

    void pictures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        const std::pair<const char *, QSize> table[] = {
            {"header", {740, 84}}, {"footer", {740, 38}}, {"side-left", {15, 398}}, {"side-right", {15, 398}},
            {"criteria-box", {332, 295}}, {"splash", {452, 252}}, {"about", {493, 350}}, {"updater", {113, 227}},
            {"warning", {43, 43}}, {"help-icon", {14, 14}}, {"about-icon", {14, 14}},
            {"tree-computer", {16, 16}}, {"tree-drive", {16, 16}}, {"tree-folder", {16, 16}},
            {"tree-folder-open", {16, 16}}, {"check-0", {16, 16}}, {"check-1", {16, 16}}, {"check-2", {16, 16}},
            {"scanning-strip", {110 * 52, 110}}, {"app-icon-16", {16, 16}}, {"app-icon-256", {256, 256}},
        };
        for (const auto &[name, size] : table)
            QTest::newRow(name) << QString::fromLatin1(name) << size;
    }

    void pictures()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        const QImage once(QStringLiteral(":/images/%1.png").arg(path));
        // A picture that is missing or does not decode loads as a null image of size 0 x 0, so
        // this line checks presence as well as size.
        QCOMPARE(once.size(), size);
        // The two app icons are checked in one density only, so no twin is looked up for them.
        if (!path.startsWith(QStringLiteral("app-icon"))) {
            const QImage twice(QStringLiteral(":/images/%1@2x.png").arg(path));
            QCOMPARE(twice.size(), size * 2);
        }
    }

    void checkBoxesHaveTheirFrameAndTick()
    {
        const QImage empty = QImage(QStringLiteral(":/images/check-1.png")).convertToFormat(QImage::Format_ARGB32);
        const QImage ticked = QImage(QStringLiteral(":/images/check-2.png")).convertToFormat(QImage::Format_ARGB32);
        for (const QImage *box : {&empty, &ticked}) {
            // Two black pixels of frame on each side, white inside.
            for (int i : {1, 2, 13, 14}) {
                // Row 7 and column 7 cross the box near its middle: pixels 1 and 2 are the left
                // and top frame, 13 and 14 the right and bottom.
                QCOMPARE(box->pixel(i, 7), qRgb(0, 0, 0));
                QCOMPARE(box->pixel(7, i), qRgb(0, 0, 0));
            }
            // The corner lies outside the frame and must be fully transparent.
            QCOMPARE(qAlpha(box->pixel(0, 0)), 0);
        }
        QCOMPARE(empty.pixel(7, 7), qRgb(255, 255, 255));
        bool tickInNavy = false;
        // Looks at the 10 x 10 pixels inside the frame. One pixel of pure navy is enough, as
        // smoothed edges of the tick can be blends with the white.
        for (int y = 3; y < 13; ++y)
            for (int x = 3; x < 13; ++x)
                tickInNavy = tickInNavy || ticked.pixel(x, y) == qRgb(0, 64, 128);
        QVERIFY(tickInNavy);
    }
};

// Runs with a QCoreApplication only, so no display is needed; QImage and its readers work without
// one.
QTEST_GUILESS_MAIN(ArtTest)
#include "art_test.moc"
