// SPDX-License-Identifier: Apache-2.0
#include "imagegen/iconfile.h"

#include <QMap>

#include <algorithm>

namespace {

// Pixels at least this opaque are kept (as fully opaque) in the icon; the rest are masked.
const int OpaqueFrom = 128;

struct Entry
{
    QRgb color;
    int count;
};

int channel(QRgb color, int c)
{
    return c == 0 ? qRed(color) : c == 1 ? qGreen(color) : qBlue(color);
}

} // namespace

Q_DECLARE_TYPEINFO(Entry, Q_PRIMITIVE_TYPE);

namespace {

// A run of the colour list that becomes one palette entry.
struct Box
{
    int begin;
    int end;
    int widestChannel = 0;
    int range = 0;
    qint64 pixels = 0;
};

} // namespace

Q_DECLARE_TYPEINFO(Box, Q_MOVABLE_TYPE);

namespace {

void measure(Box &box, const QVector<Entry> &entries)
{
    int low[3] = { 255, 255, 255 };
    int high[3] = { 0, 0, 0 };
    box.pixels = 0;
    for (int i = box.begin; i < box.end; ++i) {
        for (int c = 0; c < 3; ++c) {
            low[c] = std::min(low[c], channel(entries[i].color, c));
            high[c] = std::max(high[c], channel(entries[i].color, c));
        }
        box.pixels += entries[i].count;
    }
    box.range = -1;
    for (int c = 0; c < 3; ++c) {
        if (high[c] - low[c] > box.range) {
            box.range = high[c] - low[c];
            box.widestChannel = c;
        }
    }
}

QRgb average(const Box &box, const QVector<Entry> &entries)
{
    qint64 sum[3] = { 0, 0, 0 };
    for (int i = box.begin; i < box.end; ++i)
        for (int c = 0; c < 3; ++c)
            sum[c] += qint64(channel(entries[i].color, c)) * entries[i].count;
    const qint64 n = box.pixels;
    return qRgb(int((sum[0] + n / 2) / n), int((sum[1] + n / 2) / n), int((sum[2] + n / 2) / n));
}

void put16(QByteArray &out, quint16 value)
{
    out.append(char(value & 0xFF));
    out.append(char(value >> 8));
}

void put32(QByteArray &out, quint32 value)
{
    put16(out, quint16(value & 0xFFFF));
    put16(out, quint16(value >> 16));
}

} // namespace

QVector<QRgb> iconPalette(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    QMap<QRgb, int> histogram; // ordered, so the result does not depend on hashing
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) >= OpaqueFrom)
                ++histogram[line[x] | 0xFF000000u];
    }

    QVector<Entry> entries;
    entries.reserve(histogram.size());
    for (auto it = histogram.constBegin(); it != histogram.constEnd(); ++it)
        entries.append({ it.key(), it.value() });

    const int available = 255;
    QVector<QRgb> palette{ qRgba(0, 0, 0, 0) };
    if (entries.size() <= available) {
        for (const Entry &entry : entries)
            palette.append(entry.color);
        return palette;
    }

    // Median cut: split the box whose widest channel spans most, weighted by how many pixels
    // it holds, at the pixel median of that channel.
    QVector<Box> boxes{ Box{ 0, int(entries.size()) } };
    measure(boxes[0], entries);
    while (boxes.size() < available) {
        int pick = -1;
        qint64 best = 0;
        for (int i = 0; i < boxes.size(); ++i) {
            const Box &box = boxes[i];
            const qint64 score = qint64(box.range) * box.pixels;
            if (box.end - box.begin > 1 && score > best) {
                best = score;
                pick = i;
            }
        }
        if (pick < 0)
            break;
        Box box = boxes[pick];
        const int c = box.widestChannel;
        std::sort(entries.begin() + box.begin, entries.begin() + box.end,
                  [c](const Entry &a, const Entry &b) {
                      const int ka = channel(a.color, c), kb = channel(b.color, c);
                      return ka != kb ? ka < kb : a.color < b.color;
                  });
        qint64 seen = 0;
        int split = box.begin + 1;
        for (int i = box.begin; i < box.end - 1; ++i) {
            seen += entries[i].count;
            split = i + 1;
            if (2 * seen >= box.pixels)
                break;
        }
        Box low{ box.begin, split };
        Box high{ split, box.end };
        measure(low, entries);
        measure(high, entries);
        boxes[pick] = low;
        boxes.append(high);
    }
    for (const Box &box : qAsConst(boxes))
        palette.append(average(box, entries));
    return palette;
}

QImage toIndexedIcon(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    QVector<QRgb> palette = iconPalette(image);
    // Opaque pixels look up their nearest colour among the entries after the first, so that
    // none of them lands on the index the mask is drawn from.
    QVector<QRgb> colors = palette.mid(1);
    if (colors.isEmpty())
        colors.append(qRgb(0xFF, 0xFF, 0xFF));
    const QImage opaque = image.convertToFormat(QImage::Format_RGB32);
    QImage indexed = opaque.convertToFormat(QImage::Format_Indexed8, colors,
                                            Qt::ThresholdDither | Qt::AvoidDither);
    while (palette.size() < 256)
        palette.append(qRgb(0, 0, 0));
    indexed.setColorTable(palette);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        uchar *out = indexed.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            out[x] = qAlpha(line[x]) < OpaqueFrom ? 0 : uchar(out[x] + 1);
    }
    indexed.setDotsPerMeterX(picture.dotsPerMeterX());
    indexed.setDotsPerMeterY(picture.dotsPerMeterY());
    return indexed;
}

QByteArray iconFile(const QImage &indexed)
{
    const int width = indexed.width();
    const int height = indexed.height();
    const int colorRowBytes = (width + 3) / 4 * 4;
    const int maskRowBytes = ((width + 31) / 32) * 4;
    const QVector<QRgb> table = indexed.colorTable();

    QByteArray dib;
    // BITMAPINFOHEADER; an icon's DIB counts the colour rows and the mask rows in its height.
    put32(dib, 40);
    put32(dib, quint32(width));
    put32(dib, quint32(2 * height));
    put16(dib, 1);
    put16(dib, 8);
    put32(dib, 0); // BI_RGB
    put32(dib, quint32((colorRowBytes + maskRowBytes) * height));
    put32(dib, 0);
    put32(dib, 0);
    put32(dib, 256);
    put32(dib, 0);
    for (int i = 0; i < 256; ++i) {
        const QRgb color = i < table.size() ? table.at(i) : qRgb(0, 0, 0);
        dib.append(char(qBlue(color)));
        dib.append(char(qGreen(color)));
        dib.append(char(qRed(color)));
        dib.append(char(0));
    }
    // Colour rows, bottom row first; masked pixels are index 0, black, so that the screen
    // shows through unchanged.
    for (int y = height - 1; y >= 0; --y) {
        const uchar *line = indexed.constScanLine(y);
        dib.append(reinterpret_cast<const char *>(line), width);
        dib.append(QByteArray(colorRowBytes - width, '\0'));
    }
    // AND mask, bottom row first: a set bit is a transparent pixel.
    for (int y = height - 1; y >= 0; --y) {
        const uchar *line = indexed.constScanLine(y);
        QByteArray row(maskRowBytes, '\0');
        for (int x = 0; x < width; ++x)
            if (line[x] == 0)
                row[x / 8] = char(uchar(row[x / 8]) | (0x80 >> (x % 8)));
        dib.append(row);
    }

    QByteArray file;
    // ICONDIR
    put16(file, 0);
    put16(file, 1);
    put16(file, 1);
    // ICONDIRENTRY; 0 stands for 256 in the size and colour fields.
    file.append(char(width >= 256 ? 0 : width));
    file.append(char(height >= 256 ? 0 : height));
    file.append(char(0));
    file.append(char(0));
    put16(file, 1);
    put16(file, 8);
    put32(file, quint32(dib.size()));
    put32(file, 6 + 16);
    file.append(dib);
    return file;
}
