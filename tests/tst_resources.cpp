// SPDX-License-Identifier: Apache-2.0
// The embedded theme: every image at its size with an alpha channel, every image a style sheet
// names, the style sheets' text form, the combo box's path form, the Windows icon and version
// record, and the image generator reproducing what is committed.

#include "support/imagecompare.h"
#include "support/paths.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using TestSupport::readAllOf;

// Describes a family of theme images that share a size and differ by state. The table of these
// feeds the data methods that make one row per file or per pair of states, and allFileNames(),
// against which the embedded folder, the committed folder and the generator's fresh output are
// compared. The other tests read the style sheets, the Windows icon and version record and the
// help pages directly, or run a generator into a temporary folder and hold its output against the
// source tree. Nothing but the constant tables is shared between tests.
struct ImageGroup
{
    const char *prefix;
    QStringList states;
    // Pixels at scale 1. image_data() multiplies by the scale, so 26 x 28 becomes 52 x 56 for the
    // @2x file.
    QSize size;
};

const QList<ImageGroup> &imageGroups()
{
    // The nine groups hold 30 states, so 60 files at two scales. A new state here needs both its
    // files in the source folder and in the resources, and a generator that draws them, or the
    // folder and generator tests fail. The list is built at first use and lives until the program
    // ends, so the returned reference stays valid.
    static const QList<ImageGroup> groups{
        { "cmb_indicator", { "normal", "hover", "pressed", "disabled" }, QSize(26, 28) },
        { "icon_btn_add", { "normal", "hover", "pressed" }, QSize(24, 24) },
        { "icon_btn_cancel_xs",
          { "normal", "hover", "pressed", "disabled", "playing" },
          QSize(8, 22) },
        { "icon_btn_help_s", { "normal", "hover", "select" }, QSize(18, 18) },
        { "icon_btn_info_s", { "normal", "hover", "select" }, QSize(18, 18) },
        { "icon_btn_next", { "normal", "hover", "pressed", "disabled" }, QSize(24, 24) },
        { "icon_btn_previous", { "normal", "hover", "pressed", "disabled" }, QSize(24, 24) },
        { "scrollbar_v", { "normal", "hover", "pressed" }, QSize(10, 6) },
        { "shadow_footbar", { QString() }, QSize(8, 4) },
    };
    return groups;
}

// Every image is drawn for a 96-dpi screen and, as "name@2x.png", for a 192-dpi one.
const QList<int> &scales()
{
    static const QList<int> all{ 1, 2 };
    return all;
}

QString fileName(const ImageGroup &group, const QString &state, int scale = 1)
{
    return QString::fromLatin1(group.prefix)
            + (state.isEmpty() ? QString() : QLatin1Char('_') + state)
            + (scale == 1 ? QStringLiteral(".png") : QStringLiteral("@%1x.png").arg(scale));
}

QStringList allFileNames()
{
    QStringList names;
    for (const ImageGroup &group : imageGroups())
        for (const QString &state : group.states)
            for (int scale : scales())
                names.append(fileName(group, state, scale));
    // Callers sort their folder listing with the same function, so the comparison does not depend
    // on the order in which QDir lists files.
    names.sort();
    return names;
}

QString sourcePath(const QString &relative)
{
    return TestSupport::sourcePath(relative);
}

// Reads two bytes, low byte first: 80 00 in hex gives 128. The uchar casts keep a byte of 0x80 or
// more from being sign-extended into the high bits. The caller must have checked that at + 1 lies
// inside the data.
quint16 le16(const QByteArray &data, int at)
{
    return quint16(uchar(data.at(at)) | uchar(data.at(at + 1)) << 8);
}

// The low half comes first, so 00 01 00 00 gives 256. The high half is widened before the shift,
// as a quint16 would be promoted to a signed int and could overflow. Needs four bytes from at.
quint32 le32(const QByteArray &data, int at)
{
    return quint32(le16(data, at)) | quint32(le16(data, at + 2)) << 16;
}

} // namespace

// Qt Test runs the private slots as tests in the order declared here, and takes a slot ending in
// _data as the source of rows for its namesake, so the two names must be changed together. A test
// that is not declared here does not run.
class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void image_data();
    void image();
    void statesDiffer_data();
    void statesDiffer();
    void imageFolderHoldsExactlyTheTable();
    void styleSheetUrls_data();
    void styleSheetUrls();
    void styleSheetText_data();
    void styleSheetText();
    void comboPathForm_data();
    void comboPathForm();
    void windowsIcon();
    void windowsVersionRecord_data();
    void windowsVersionRecord();
    void generatorReproducesCommittedFiles_data();
    void generatorReproducesCommittedFiles();
    void desktopIconsAreTheGeneratorsOwn();
    void styleSheetGeneratorReproducesCommittedSheets();
    void helpPagesReadAsSource_data();
    void helpPagesReadAsSource();
};

void TestResources::image_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    for (const ImageGroup &group : imageGroups())
        for (const QString &state : group.states)
            for (int scale : scales()) {
                const QString name = fileName(group, state, scale);
                QTest::newRow(qPrintable(name)) << name << group.size * scale;
            }
}

void TestResources::image()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    const QString path = QStringLiteral(":/gui/images/") + name;
    QVERIFY2(QFile::exists(path), qPrintable(path));
    QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), size);
    QVERIFY(image.hasAlphaChannel());

    // Something is drawn, and not as an opaque block: every image has a see-through part
    // or soft edge, except the scroll-bar handle's middle.
    image = image.convertToFormat(QImage::Format_ARGB32);
    // A half-transparent pixel counts for both: alpha 128 adds one to visible and one to clear. An
    // image made of soft pixels alone therefore passes, while one with alpha 0 throughout or 255
    // throughout fails.
    int visible = 0;
    int clear = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            visible += alpha > 0;
            clear += alpha < 255;
        }
    QVERIFY2(visible > 0, "image is fully transparent");
    QVERIFY2(clear > 0, "image has no transparent pixel");
}

void TestResources::statesDiffer_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // Each pair is taken once, as j starts after i, and only within one scale. Four states give 6
    // pairs and five give 10; shadow_footbar has one state and so adds no row. The table makes 40
    // pairs, 80 rows at both scales.
    for (const ImageGroup &group : imageGroups())
        for (int scale : scales())
            for (int i = 0; i < group.states.size(); ++i)
                for (int j = i + 1; j < group.states.size(); ++j) {
                    const QString a = fileName(group, group.states.at(i), scale);
                    const QString b = fileName(group, group.states.at(j), scale);
                    QTest::newRow(qPrintable(a + QLatin1Char('/') + b)) << a << b;
                }
}

// A widget that switches images on hover or press must show a change.
void TestResources::statesDiffer()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    const QImage a =
            QImage(QStringLiteral(":/gui/images/") + first).convertToFormat(QImage::Format_ARGB32);
    const QImage b =
            QImage(QStringLiteral(":/gui/images/") + second).convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!a.isNull() && !b.isNull());
    // An empty text from imageDifference() means the images match to the eye, so states that
    // differ only within its tolerance fail here too.
    QVERIFY2(!TestSupport::imageDifference(a, b).isEmpty(), "two states look the same");
}

void TestResources::imageFolderHoldsExactlyTheTable()
{
    // Compared as whole lists, so a file missing from the table fails just as a table entry
    // without a file does. The embedded and the committed folder are checked separately, since a
    // file can lie in the source tree without being listed in the resources.
    QStringList embedded = QDir(QStringLiteral(":/gui/images")).entryList(QDir::Files);
    embedded.sort();
    QCOMPARE(embedded, allFileNames());

    QStringList committed =
            QDir(sourcePath(QStringLiteral("src/resources/gui/images"))).entryList(QDir::Files);
    committed.sort();
    QCOMPARE(committed, allFileNames());
}

void TestResources::styleSheetUrls_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<int>("expectedUrls");
    // The first sheet names every image the style sheets use; the second none.
    // 21, and five focus looks that reuse hover images.
    QTest::newRow("gui") << QStringLiteral(":/gui/style.qss") << 26;
    QTest::newRow("style") << QStringLiteral(":/style/style.qss") << 0;
}

void TestResources::styleSheetUrls()
{
    QFETCH(QString, sheet);
    QFETCH(int, expectedUrls);
    const QString text = QString::fromLatin1(readAllOf(sheet));
    // The second sheet is expected to have no URL, so without this check a sheet that could not be
    // read would pass as one with a count of 0.
    QVERIFY(!text.isEmpty());
    // The lazy capture leaves spaces inside the parentheses to the \s* on either side, so "url(
    // :/a.png )" yields ":/a.png". Quotes would be captured as part of the path and fail the
    // prefix check below.
    const QRegularExpression url(QStringLiteral("url\\(\\s*([^)]*?)\\s*\\)"));
    int count = 0;
    for (auto it = url.globalMatch(text); it.hasNext();) {
        const QString path = it.next().captured(1);
        QVERIFY2(path.startsWith(QLatin1String(":/")), qPrintable(path));
        QVERIFY2(QFile::exists(path), qPrintable(path + QStringLiteral(" does not exist")));
        QVERIFY2(!QImage(path).isNull(), qPrintable(path + QStringLiteral(" is no image")));
        // Counts uses, not distinct images: one image named in two rules counts twice. That is why
        // the focus looks that reuse hover images raise the expected number.
        ++count;
    }
    QCOMPARE(count, expectedUrls);
}

void TestResources::styleSheetText_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::newRow("gui") << QStringLiteral(":/gui/style.qss");
    QTest::newRow("style") << QStringLiteral(":/style/style.qss");
}

void TestResources::styleSheetText()
{
    QFETCH(QString, sheet);
    const QByteArray bytes = readAllOf(sheet);
    QVERIFY(!bytes.isEmpty());
    QVERIFY(bytes.endsWith("\r\n"));
    for (int i = 0; i < bytes.size(); ++i) {
        // Taken as unsigned, since where char is signed a byte of 0x80 or more would be negative
        // and slip under the ASCII limit.
        const uchar c = uchar(bytes.at(i));
        QVERIFY2(c < 0x80, qPrintable(QStringLiteral("byte %1 is not ASCII").arg(i)));
        QVERIFY2(c >= 0x20 || c == '\r' || c == '\n',
                 qPrintable(QStringLiteral("control byte %1 at %2").arg(c).arg(i)));
        // The two checks together allow CR and LF only as a pair. In "a\n" the LF at 1 follows an
        // "a" and fails; in "\r\r\n" the first CR is followed by another CR and fails. The index
        // tests come first so that neither end of the data is overrun.
        if (c == '\n')
            QVERIFY2(i > 0 && bytes.at(i - 1) == '\r',
                     qPrintable(QStringLiteral("lone LF at %1").arg(i)));
        if (c == '\r')
            QVERIFY2(i + 1 < bytes.size() && bytes.at(i + 1) == '\n',
                     qPrintable(QStringLiteral("lone CR at %1").arg(i)));
    }
}

void TestResources::comboPathForm_data()
{
    QTest::addColumn<QString>("state");
    for (const char *state : { "normal", "hover", "pressed", "disabled" })
        QTest::newRow(state) << QString::fromLatin1(state);
}

// The combo box writes its resource path without the slash after the colon.
void TestResources::comboPathForm()
{
    QFETCH(QString, state);
    const QString path = QStringLiteral(":gui/images/cmb_indicator_%1.png").arg(state);
    const QPixmap pixmap(path);
    QVERIFY2(!pixmap.isNull(), qPrintable(path));
    QCOMPARE(pixmap.size(), QSize(26, 28));
    // Equal bytes prove that both spellings reach the same resource, which an equal size alone
    // would not.
    QCOMPARE(readAllOf(path),
             readAllOf(QStringLiteral(":/gui/images/cmb_indicator_%1.png").arg(state)));
}

// The icon file is not built here, so its form is checked directly: one 128 x 128 entry with
// 256 colours, an 8-bit DIB with colour rows and AND mask, readable as an icon.
void TestResources::windowsIcon()
{
    const QString path = sourcePath(QStringLiteral("src/resources/tarnwick.ico"));
    const QByteArray ico = readAllOf(path);
    // 22 bytes are the 6-byte icon directory and its single 16-byte entry, 40 the bitmap header.
    // The reads at fixed offsets below stay within these 62 bytes, so this check must come before
    // them.
    QVERIFY2(ico.size() > 22 + 40, qPrintable(path));

    QCOMPARE(le16(ico, 0), quint16(0)); // reserved
    QCOMPARE(le16(ico, 2), quint16(1)); // icon
    QCOMPARE(le16(ico, 4), quint16(1)); // one image
    QCOMPARE(uchar(ico.at(6)), uchar(128)); // width
    QCOMPARE(uchar(ico.at(7)), uchar(128)); // height
    QCOMPARE(uchar(ico.at(8)), uchar(0)); // 0 stands for 256 colours
    QCOMPARE(le16(ico, 12), quint16(8)); // bits per pixel
    const quint32 bytes = le32(ico, 14);
    const quint32 offset = le32(ico, 18);
    QCOMPARE(offset, quint32(22));
    // The one image starts right behind the directory and runs to the end of the file, with
    // nothing after it.
    QCOMPARE(quint32(ico.size()), offset + bytes);

    const QByteArray dib = ico.mid(int(offset));
    QCOMPARE(le32(dib, 0), quint32(40));
    QCOMPARE(le32(dib, 4), quint32(128));
    QCOMPARE(le32(dib, 8), quint32(256)); // colour rows and mask rows
    QCOMPARE(le16(dib, 14), quint16(8));
    QCOMPARE(le32(dib, 16), quint32(0)); // uncompressed
    // A colour count of 0 in a bitmap header means the full palette for the depth, 256 at 8 bits,
    // so both ways of writing it are accepted.
    const quint32 colors = le32(dib, 32) ? le32(dib, 32) : 256;
    QCOMPARE(colors, quint32(256));
    // Header, palette of 4 bytes a colour, one byte a pixel, then the mask at one bit a pixel, 128
    // / 8 = 16 bytes a row. That is 40 + 1024 + 16384 + 2048 = 19496. Rows of 128 and 16 bytes are
    // already multiples of four and need no padding.
    QCOMPARE(quint32(dib.size()), 40 + 4 * colors + 128 * 128 + 16 * 128);

    const QImage icon(path, "ICO");
    QVERIFY2(!icon.isNull(), "the icon plugin cannot read the file");
    QCOMPARE(icon.size(), QSize(128, 128));
    const QImage argb = icon.convertToFormat(QImage::Format_ARGB32);
    // The two top corners must be see-through and the middle solid, which shows that the mask is
    // applied the right way round.
    QCOMPARE(qAlpha(argb.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(argb.pixel(127, 0)), 0);
    QCOMPARE(qAlpha(argb.pixel(64, 64)), 255);
    QSet<QRgb> used;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            used.insert(argb.pixel(x, y));
    // More than 16 colours shows that the 8-bit palette is really used. Transparent pixels count
    // here with their own value.
    QVERIFY(used.size() > 16);
    QVERIFY(used.size() <= 256);
}

void TestResources::windowsVersionRecord_data()
{
    QTest::addColumn<QString>("pattern");
    // Anchored to a whole line, which relies on the multiline option in the test. The \s* before
    // the end also takes a carriage return.
    QTest::newRow("icon") << QStringLiteral("^IDI_ICON1\\s+ICON\\s+\"tarnwick\\.ico\"\\s*$");
    QTest::newRow("file version") << QStringLiteral("^FILEVERSION\\s+1,0,0,4\\s*$");
    QTest::newRow("product version") << QStringLiteral("^PRODUCTVERSION\\s+1,0,0,4\\s*$");
    QTest::newRow("file version text")
            << QStringLiteral("VALUE\\s+\"FileVersion\",\\s+\"1\\.0\\.0\\.4(\\\\0)?\"");
    QTest::newRow("product version text")
            << QStringLiteral("VALUE\\s+\"ProductVersion\",\\s+\"1\\.0\\.0-0004(\\\\0)?\"");
    QTest::newRow("product name") << QStringLiteral(
            "VALUE\\s+\"ProductName\",\\s+\"Tarnwick(\\\\0)?\"");
}

void TestResources::windowsVersionRecord()
{
    QFETCH(QString, pattern);
    const QString rc = QString::fromLatin1(
            readAllOf(TestSupport::generatedPath(QStringLiteral("tarnwick.rc"))));
    QVERIFY(!rc.isEmpty());
    QVERIFY2(QRegularExpression(pattern, QRegularExpression::MultilineOption).match(rc).hasMatch(),
             qPrintable(pattern));
}

void TestResources::generatorReproducesCommittedFiles_data()
{
    QTest::addColumn<QString>("disabledCpuFeatures");
    // An empty list leaves the generator the environment of the test itself.
    QTest::newRow("as built") << QString();
    // Qt's raster engine then draws with its plain code, as on an older processor.
    QTest::newRow("without SSE4 and AVX")
            << QStringLiteral("sse4.1 sse4.2 avx avx2 avx512f fma f16c");
}

// The images and the icon as the generator draws them now are the committed ones: the same
// names, sizes, formats and icon structure exactly; the pixels as the eye sees them (see
// imagecompare.h): antialiased edges differ by a unit or two from one processor to another.
void TestResources::generatorReproducesCommittedFiles()
{
    QFETCH(QString, disabledCpuFeatures);
    const QString program = TestSupport::imageGeneratorProgram();
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
    QTemporaryDir out;
    QVERIFY(out.isValid());
    // Only named here, not created: the generator has to make the folder, or the listing below
    // comes out empty and fails.
    const QString imagesDir = out.filePath(QStringLiteral("images"));
    const QString iconPath = out.filePath(QStringLiteral("tarnwick.ico"));

    // Declared after the temporary folder and so destroyed before it: if a check fails early, the
    // process is ended before its output folder is removed.
    QProcess generator;
    if (!disabledCpuFeatures.isEmpty()) {
        // Starts from the system's environment because setProcessEnvironment() replaces the whole
        // of it; with the one variable alone the generator would lose settings such as PATH.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_NO_CPU_FEATURE"), disabledCpuFeatures);
        generator.setProcessEnvironment(env);
    }
    generator.start(program, { QStringLiteral("--icon"), iconPath, imagesDir });
    // False on a timeout and also when the program could not start. The exit code below has a
    // meaning only after a normal exit, so the order of these three checks matters.
    QVERIFY(generator.waitForFinished(120000));
    QCOMPARE(generator.exitStatus(), QProcess::NormalExit);
    QVERIFY2(generator.exitCode() == 0, generator.readAllStandardError().constData());

    QStringList generated = QDir(imagesDir).entryList(QDir::Files);
    generated.sort();
    QCOMPARE(generated, allFileNames());
    const QDir committed(sourcePath(QStringLiteral("src/resources/gui/images")));
    for (const QString &name : generated) {
        const QByteArray fresh = readAllOf(QDir(imagesDir).filePath(name));
        QVERIFY2(fresh.startsWith("\x89PNG\r\n\x1a\n"),
                 qPrintable(name + QStringLiteral(" is no PNG")));
        const QImage freshImage = QImage::fromData(fresh, "PNG");
        const QImage committedImage(committed.filePath(name), "PNG");
        QVERIFY2(freshImage.hasAlphaChannel(), qPrintable(name));
        // The eye would not notice a change of pixel format, such as from a palette to full
        // colour, so it is compared apart from the pixels.
        QCOMPARE(freshImage.format(), committedImage.format());
        const QString difference = TestSupport::imageDifference(committedImage, freshImage);
        QVERIFY2(difference.isEmpty(), qPrintable(name + QStringLiteral(": ") + difference));
    }

    // The icon: its directory and bitmap header byte for byte, its pixels as above.
    const QByteArray icon = readAllOf(iconPath);
    const QString committedIconPath = sourcePath(QStringLiteral("src/resources/tarnwick.ico"));
    const QByteArray committedIcon = readAllOf(committedIconPath);
    QVERIFY(!icon.isEmpty());
    QCOMPARE(icon.size(), committedIcon.size());
    // The directory, its entry and the bitmap header, 22 + 40 = 62 bytes, hold sizes and offsets
    // where no rounding is acceptable. The palette and pixels after them are left to the image
    // comparison.
    QCOMPARE(icon.left(22 + 40), committedIcon.left(22 + 40));
    const QString difference =
            TestSupport::imageDifference(QImage(committedIconPath, "ICO"), QImage(iconPath, "ICO"));
    QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("tarnwick.ico: ") + difference));
}

// The desktop's icon theme: one square PNG per size, drawn by the generator as the program icon.
void TestResources::desktopIconsAreTheGeneratorsOwn()
{
    const QString program = TestSupport::imageGeneratorProgram();
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString desktopDir = out.filePath(QStringLiteral("desktop"));
    QProcess generator;
    // The images folder is passed as in the test above, but what lands in it is not looked at
    // here.
    generator.start(program,
                    { QStringLiteral("--desktop-icons"), desktopDir,
                      out.filePath(QStringLiteral("images")) });
    QVERIFY(generator.waitForFinished(60000));
    QCOMPARE(generator.exitStatus(), QProcess::NormalExit);
    QVERIFY2(generator.exitCode() == 0, generator.readAllStandardError().constData());

    const QStringList sizes{ "16", "22", "24", "32", "48", "64", "128", "256" };
    for (const QString &size : sizes) {
        // One arg() call fills both places marked %1, so "24" gives hicolor/24x24/apps. The same
        // relative name serves for the fresh file and for the committed one.
        const QString name =
                QStringLiteral("hicolor/%1x%1/apps/org.tarnwick.Tarnwick.png").arg(size);
        const QByteArray fresh = readAllOf(QDir(desktopDir).filePath(name));
        // Must come before the comparison, as two files that both read as empty would be equal.
        QVERIFY2(!fresh.isEmpty(), qPrintable(name));
        QVERIFY2(fresh == readAllOf(sourcePath(QStringLiteral("data/icons/") + name)),
                 qPrintable(name + QStringLiteral(" differs")));
        const QImage image = QImage::fromData(fresh, "PNG");
        QCOMPARE(image.size(), QSize(size.toInt(), size.toInt()));
        QVERIFY(image.hasAlphaChannel());
    }
}

void TestResources::helpPagesReadAsSource_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("enu") << QStringLiteral("help/enu/tarnwick.html");
    QTest::newRow("cht") << QStringLiteral("help/cht/tarnwick.html");
}

// A distribution's checker takes an HTML file with lines of more than 512 bytes for minified
// output with its source missing: the pages are written by hand and must read so.
void TestResources::helpPagesReadAsSource()
{
    QFETCH(QString, page);
    const QByteArray text = readAllOf(sourcePath(page));
    QVERIFY(!text.isEmpty());
    int number = 0;
    // Split at LF only, so a carriage return counts towards the 512, as does each byte of a
    // multi-byte character. A last line without a line end is checked too.
    for (const QByteArray &line : text.split('\n')) {
        ++number;
        QVERIFY2(line.size() <= 512,
                 qPrintable(QStringLiteral("%1:%2 has %3 bytes")
                                    .arg(page)
                                    .arg(number)
                                    .arg(line.size())));
    }
}

TARNWICK_TEST_MAIN(TestResources)
// The style sheets are written by their generator; one edited by hand would be lost the next time
// it runs.
void TestResources::styleSheetGeneratorReproducesCommittedSheets()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // Without an interpreter the test is reported as skipped, not failed, so a run without python3
    // says nothing about the sheets.
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QStringList sheets{ QStringLiteral("gui/style.qss"), QStringLiteral("style/style.qss") };
    // The script gets only the top folder, so the gui and style folders inside it are made
    // beforehand.
    for (const QString &sheet : sheets)
        QVERIFY(QDir().mkpath(QFileInfo(out.filePath(sheet)).absolutePath()));

    QProcess generator;
    generator.start(
            python,
            { sourcePath(QStringLiteral("tools/stylesheets/write_stylesheets.py")), out.path() });
    QVERIFY(generator.waitForFinished(30000));
    QCOMPARE(generator.exitStatus(), QProcess::NormalExit);
    QVERIFY2(generator.exitCode() == 0, generator.readAllStandardError().constData());

    for (const QString &sheet : sheets) {
        const QByteArray committed =
                readAllOf(sourcePath(QStringLiteral("src/resources/") + sheet));
        QVERIFY2(!committed.isEmpty(), qPrintable(sheet));
        // Compared byte by byte, so a change of line ends alone fails as well.
        QVERIFY2(readAllOf(out.filePath(sheet)) == committed, qPrintable(sheet));
    }
}

#include "tst_resources.moc"
