// SPDX-License-Identifier: Apache-2.0
// Draws the theme images, the Windows program icon and the desktop icons:
//   tarnwick-imagegen [--icon FILE] [--desktop-icons FOLDER] [--sheet FILE] [IMAGES_FOLDER]
// Without IMAGES_FOLDER the images go to src/resources/gui/images, the icon to
// src/resources/tarnwick.ico and the desktop icons to data/icons below the source tree; with
// it, the icon and the desktop icons are written only when their option names a place. --sheet also
// writes a contact sheet of everything, enlarged, for looking at the artwork. The output depends on
// nothing but this program: running it again gives the same bytes.

#include "imagegen/artwork.h"
#include "imagegen/iconfile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <cstdio>

namespace {

const char *sourceDir = TARNWICK_SOURCE_DIR;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size() && file.flush();
}

void fail(const QString &message)
{
    std::fprintf(stderr, "tarnwick-imagegen: %s\n", qPrintable(message));
}

QImage checkerboard(const QSize &size)
{
    QImage board(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            board.setPixel(x, y,
                           ((x / 8 + y / 8) % 2) ? qRgb(0xB0, 0xB0, 0xB0) : qRgb(0x70, 0x70, 0x70));
    return board;
}

// Each group of states in one row, each image four times enlarged on the colour it is seen on
// and on a checkerboard, then the icon: as drawn, as stored with 256 colours, and shrunk to
// the sizes the desktop shows it at.
QImage contactSheet(const QList<ThemeImage> &images, const QImage &icon, const QImage &indexedIcon)
{
    const int scale = 4;
    const int gap = 8;
    QList<QList<ThemeImage>> rows;
    QString lastGroup;
    for (const ThemeImage &image : images) {
        const QString group = image.fileName.left(image.fileName.lastIndexOf(QLatin1Char('_')));
        if (rows.isEmpty() || group != lastGroup)
            rows.append(QList<ThemeImage>());
        rows.last().append(image);
        lastGroup = group;
    }

    int width = 0;
    int height = gap;
    for (const QList<ThemeImage> &row : rows) {
        int rowWidth = gap;
        int rowHeight = 0;
        for (const ThemeImage &image : row) {
            rowWidth += 2 * (image.image.width() * scale + gap) + gap;
            rowHeight = qMax(rowHeight, image.image.height() * scale);
        }
        width = qMax(width, rowWidth);
        height += rowHeight + gap;
    }
    const int iconRowHeight = 2 * 128 + gap;
    width = qMax(width, gap + 4 * (2 * 128 + gap));
    height += iconRowHeight + gap;

    QImage sheet(width, height, QImage::Format_ARGB32);
    sheet.fill(qRgb(0xFF, 0xFF, 0xFF));
    QPainter p(&sheet);
    int y = gap;
    for (const QList<ThemeImage> &row : rows) {
        int x = gap;
        int rowHeight = 0;
        for (const ThemeImage &image : row) {
            const QSize big = image.image.size() * scale;
            p.fillRect(QRect(QPoint(x, y), big), image.backdrop);
            p.drawImage(QRect(QPoint(x, y), big), image.image);
            x += big.width() + gap;
            p.drawImage(QPoint(x, y), checkerboard(big));
            p.drawImage(QRect(QPoint(x, y), big), image.image);
            x += big.width() + 2 * gap;
            rowHeight = qMax(rowHeight, big.height());
        }
        y += rowHeight + gap;
    }

    int x = gap;
    const QSize iconBig(256, 256);
    p.drawImage(QRect(QPoint(x, y), iconBig), icon);
    x += 256 + gap;
    p.fillRect(QRect(QPoint(x, y), iconBig), QColor(0xEE, 0xEE, 0xEE));
    p.drawImage(QRect(QPoint(x, y), iconBig), indexedIcon.convertToFormat(QImage::Format_ARGB32));
    x += 256 + gap;
    p.drawImage(QPoint(x, y), checkerboard(iconBig));
    p.drawImage(QPoint(x, y), indexedIcon.convertToFormat(QImage::Format_ARGB32));
    int sx = x + 128 + gap;
    for (int size : { 48, 32, 16 }) {
        const QImage small =
                indexedIcon.convertToFormat(QImage::Format_ARGB32)
                        .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        p.fillRect(QRect(sx, y, size, size), QColor(0x1E, 0x3A, 0x5A));
        p.drawImage(QPoint(sx, y), small);
        p.fillRect(QRect(sx, y + 64, size, size), QColor(0xEE, 0xEE, 0xEE));
        p.drawImage(QPoint(sx, y + 64), small);
        sx += size + gap;
    }
    p.end();
    return sheet;
}

// Where the command line asks the output to go; an empty path writes nothing there.
struct Options
{
    QString imagesDir;
    QString iconPath;
    QString desktopIconsDir;
    QString sheetPath;
};

// Parses the command line; false (with the message written) when it cannot be used.
bool parseOptions(const QCoreApplication &app, Options *options)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
            QStringLiteral("Draws the theme images and the program icon."));
    parser.addHelpOption();
    const QCommandLineOption iconOption(QStringLiteral("icon"),
                                        QStringLiteral("Write the Windows icon to <file>."),
                                        QStringLiteral("file"));
    const QCommandLineOption sheetOption(
            QStringLiteral("sheet"), QStringLiteral("Also write a contact sheet PNG to <file>."),
            QStringLiteral("file"));
    const QCommandLineOption desktopOption(
            QStringLiteral("desktop-icons"),
            QStringLiteral("Write the desktop icons as <folder>/hicolor/<size>/apps/*.png."),
            QStringLiteral("folder"));
    parser.addOption(iconOption);
    parser.addOption(desktopOption);
    parser.addOption(sheetOption);
    parser.addPositionalArgument(
            QStringLiteral("folder"),
            QStringLiteral("Folder for the PNG images (default: src/resources/gui/images)."),
            QStringLiteral("[folder]"));
    parser.process(app);

    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        fail(QStringLiteral("expected at most one output folder"));
        return false;
    }
    const QDir source(QString::fromUtf8(sourceDir));
    options->imagesDir = positional.isEmpty()
            ? source.filePath(QStringLiteral("src/resources/gui/images"))
            : positional.first();
    options->iconPath = parser.value(iconOption);
    if (options->iconPath.isEmpty() && positional.isEmpty())
        options->iconPath = source.filePath(QStringLiteral("src/resources/tarnwick.ico"));
    options->desktopIconsDir = parser.value(desktopOption);
    if (options->desktopIconsDir.isEmpty() && positional.isEmpty())
        options->desktopIconsDir = source.filePath(QStringLiteral("data/icons"));
    options->sheetPath = parser.value(sheetOption);
    return true;
}

bool writeImages(const QString &folder, const QList<ThemeImage> &images)
{
    if (!QDir().mkpath(folder)) {
        fail(QStringLiteral("cannot create %1").arg(folder));
        return false;
    }
    for (const ThemeImage &image : images) {
        const QString path = QDir(folder).filePath(image.fileName);
        if (!image.image.save(path, "PNG")) {
            fail(QStringLiteral("cannot write %1").arg(path));
            return false;
        }
    }
    return true;
}

bool writeIcon(const QString &path, const QImage &indexedIcon)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!writeFile(path, iconFile(indexedIcon))) {
        fail(QStringLiteral("cannot write %1").arg(path));
        return false;
    }
    return true;
}

// The icon theme's layout: hicolor/<N>x<N>/apps/<name>.png, one file per size.
bool writeDesktopIcons(const QString &folder)
{
    const QList<int> sizes = desktopIconSizes();
    for (int size : sizes) {
        const QString dir = QDir(folder).filePath(QStringLiteral("hicolor/%1x%1/apps").arg(size));
        const QString path = QDir(dir).filePath(QStringLiteral("org.tarnwick.Tarnwick.png"));
        if (!QDir().mkpath(dir) || !applicationIcon(size).save(path, "PNG")) {
            fail(QStringLiteral("cannot write %1").arg(path));
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarnwick-imagegen"));

    Options options;
    if (!parseOptions(app, &options))
        return 2;

    const QList<ThemeImage> images = themeImages();
    if (!writeImages(options.imagesDir, images) || !writeImages(options.imagesDir, themeImages(2)))
        return 1;

    const QImage icon = applicationIcon();
    const QImage indexedIcon = toIndexedIcon(icon);
    if (!options.iconPath.isEmpty() && !writeIcon(options.iconPath, indexedIcon))
        return 1;

    if (!options.desktopIconsDir.isEmpty() && !writeDesktopIcons(options.desktopIconsDir))
        return 1;

    if (!options.sheetPath.isEmpty()
        && !contactSheet(images, icon, indexedIcon).save(options.sheetPath, "PNG")) {
        fail(QStringLiteral("cannot write %1").arg(options.sheetPath));
        return 1;
    }
    return 0;
}
