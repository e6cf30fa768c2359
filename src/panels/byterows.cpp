// SPDX-License-Identifier: Apache-2.0
#include "panels/byterows.h"

#include "model/notation.h"
#include "model/modelcore.h"

#include <algorithm>

// Lays the model's bytes out as hex rows that begin at multiples of BytesPerRow, with the
// discarded bytes counted in, so a byte keeps its place in its row when older ones are dropped.
// row() turns a row number into positions among the kept bytes, has findStarts() look up where
// characters begin around them, then walks the bytes once, building the hex and text columns
// together. The lookup is cached between rows, so invalidate() has to follow a change of the
// bytes.
void ByteRows::setFormats(const QTextCharFormat &gray, const QTextCharFormat &blue)
{
    grayFormat = gray;
    blueFormat = blue;
}

qint64 ByteRows::discarded() const
{
    return qMax<qint64>(0, model->bytesDiscarded());
}

qint64 ByteRows::firstRow() const
{
    return discarded() / BytesPerRow;
}

int ByteRows::rowCount() const
{
    // The end is rounded up and the start down: with 20 bytes discarded and 30 kept, end is 50, so
    // rows 1 to 3 cover them and the count is 3. An empty model still has one row.
    const qint64 end = discarded() + model->data().size();
    return int(qMax<qint64>(1, (end + BytesPerRow - 1) / BytesPerRow - firstRow()));
}

// keptStart counts among the kept bytes and is negative when the first row begins in discarded
// ones; such a row looks up its stretch on each call.
void ByteRows::findStarts(qint64 keptStart) const
{
    // The rows about the one asked for: a screen's worth either side.
    if (keptStart >= startsFrom && keptStart + BytesPerRow <= startsTo)
        return;
    constexpr qint64 Span = qint64(64) * BytesPerRow;
    startsFrom = qMax<qint64>(0, keptStart - Span / 2);
    startsTo = qMin<qint64>(model->data().size(), startsFrom + Span);
    starts = model->characterStarts(startsFrom, startsTo, &startsKnownTo);
}

// The iterator only moves forward, so a row has to ask for its bytes in rising order.
QString ByteRows::character(qint64 at, uchar byte,
                            QVector<QPair<qint64, int>>::const_iterator &start) const
{
    // Each character at its first byte; a byte inside a character shows nothing.
    while (start != starts.cend() && start->first < at)
        ++start;
    if (start != starts.cend() && start->first == at && start->second < text.size()) {
        const QChar c = text.at(start->second);
        if (!visibleName(c).isEmpty() || c.unicode() < 32)
            return QStringLiteral(".");
        if (c.isHighSurrogate() && start->second + 1 < text.size())
            return text.mid(start->second, 2);
        return QString(displayCharacter(c));
    }
    // Outside the stretch where starts are known the byte stands for itself: 0x41 gives A, 0x0A a
    // dot.
    if (at >= startsKnownTo || at < startsFrom)
        return QString(byte >= 32 && byte < 127 ? QChar(QLatin1Char(char(byte)))
                                                : QChar(QLatin1Char('.')));
    return QString();
}

bool ByteRows::isMarked(qint64 byte) const
{
    return std::any_of(marked.cbegin(), marked.cend(), [byte](const QPair<qint64, qint64> &r) {
        return byte >= r.first && byte < r.second;
    });
}

ShapedLine ByteRows::row(int row) const
{
    // "0000A3F0  1B 40 53 ...  .@S..." with the marked bytes in bold blue.
    ShapedLine shaped;
    shaped.start = shaped.end = -1;
    const QByteArray bytes = model->data();
    const qint64 gone = discarded();
    const qint64 rowStart = (firstRow() + row) * BytesPerRow;
    QString hex = QStringLiteral("%1  ").arg(rowStart, 8, 16, QLatin1Char('0')).toUpper();
    const int offsetWidth = hex.size();
    QString ascii;
    findStarts(rowStart - gone);
    text = model->decodedData();
    // The -1 sorts before any character number, so a start exactly at the row's first byte is
    // included.
    auto start = std::lower_bound(starts.cbegin(), starts.cend(), qMakePair(rowStart - gone, -1));
    QVector<QPair<int, Cell>> blue; // the hex column's place and the text cell of each marked byte
    for (int i = 0; i < BytesPerRow; ++i) {
        if (i == BytesPerRow / 2)
            hex += QLatin1Char(' ');
        const qint64 at = rowStart + i - gone;
        if (at < 0 || at >= bytes.size()) {
            hex += QStringLiteral("   ");
            ascii += QLatin1Char(' ');
            continue;
        }
        const uchar b = uchar(bytes.at(int(at)));
        hex += QStringLiteral("%1 ").arg(b, 2, 16, QLatin1Char('0')).toUpper();
        Cell cell;
        cell.start = ascii.size();
        ascii += character(at, b, start);
        cell.length = ascii.size() - cell.start;
        // Marked ranges count the discarded bytes too, hence rowStart + i and not at. The pair
        // just added is three characters long with its space, so its digits begin at size - 3.
        if (isMarked(rowStart + i))
            blue.append({ int(hex.size()) - 3, cell });
    }
    text.clear();
    shaped.shown = hex + QLatin1Char(' ') + ascii;
    shaped.formats.append({ 0, offsetWidth - 2, grayFormat });
    const int asciiStart = hex.size() + 1;
    for (const auto &mark : qAsConst(blue)) {
        shaped.formats.append({ mark.first, 2, blueFormat });
        // A byte inside a character has an empty text cell: only its hex digits turn blue.
        if (mark.second.length > 0)
            shaped.formats.append(
                    { asciiStart + mark.second.start, mark.second.length, blueFormat });
    }
    shaped.columns = { 0, int(shaped.shown.size()) };
    return shaped;
}
