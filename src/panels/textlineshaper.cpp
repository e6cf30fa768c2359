// SPDX-License-Identifier: Apache-2.0
#include "panels/textlineshaper.h"

#include "model/notation.h"

#include <algorithm>

void TextLineShaper::setFormats(const QTextCharFormat &gray, const QTextCharFormat &blue)
{
    grayFormat = gray;
    blueFormat = blue;
}

ShapedLine TextLineShaper::shape(const QString &text, int start, int end, bool last,
                                 const QVector<TextRange> &bold, const QString &typed,
                                 int typedAt) const
{
    ShapedLine shaped = plain(text, start, end, last, typed, typedAt);
    highlight(shaped, bold);
    keepWholeSorted(shaped);
    return shaped;
}

int TextLineShaper::shownEnd(const QString &text, int start, int end) const
{
    // Where the line's own end is not shown as a character. In plain text it ends the line;
    // on the display only a line feed does, with a carriage return before it.
    const QChar *data = text.constData();
    const bool feed = end > start && data[end - 1] == QLatin1Char('\n');
    if (ends == Ends::Named || (ends == Ends::FeedOnly && !feed))
        return end;
    if (feed)
        --end;
    if (end > start && data[end - 1] == QLatin1Char('\r'))
        --end;
    return end;
}

ShapedLine TextLineShaper::plain(const QString &text, int start, int end, bool last,
                                 const QString &typed, int typedAt) const
{
    ShapedLine shaped;
    shaped.start = start;
    shaped.end = end;
    const int visibleEnd = shownEnd(text, start, end);
    const int typedHere = typed.isEmpty() ? -1 : typedAt;
    shaped.shown.reserve(end - start + 8);
    shaped.columns.reserve(end - start + 1);
    int grayStart = -1;
    const auto closeGray = [&] {
        if (grayStart >= 0 && shaped.shown.size() > grayStart)
            shaped.formats.append({ grayStart, int(shaped.shown.size()) - grayStart, grayFormat });
        grayStart = -1;
    };
    for (int i = start; i < end; ++i) {
        if (i == typedHere) {
            closeGray();
            shaped.shown += typed;
        }
        shaped.columns.append(shaped.shown.size());
        if (i >= visibleEnd)
            continue;
        const QChar c = text.at(i);
        // A tab in plain text spaces the text as it does on paper; every other character that
        // would show as nothing or as an empty box shows by its gray name.
        const QString name =
                ends != Ends::Named && c == QLatin1Char('\t') ? QString() : visibleName(c);
        if (name.isEmpty()) {
            closeGray();
            shaped.shown += displayCharacter(c);
            continue;
        }
        if (grayStart < 0)
            grayStart = shaped.shown.size();
        shaped.whole.append({ int(shaped.shown.size()), int(shaped.shown.size() + name.size()) });
        shaped.shown += name;
    }
    closeGray();
    if (last && typedHere == end)
        shaped.shown += typed;
    shaped.columns.append(shaped.shown.size());
    return shaped;
}

void TextLineShaper::highlight(ShapedLine &shaped, const QVector<TextRange> &bold) const
{
    // Bold blue over gray: the names inside a range take its look.
    for (const TextRange &range : bold) {
        const int from = qMax(range.start, shaped.start);
        const int to = qMin(range.start + range.length, shaped.end);
        if (to <= from)
            continue;
        const int a = shaped.columns.at(from - shaped.start);
        const int b = shaped.columns.at(to - shaped.start);
        QVector<QTextLayout::FormatRange> kept;
        for (const QTextLayout::FormatRange &gray : qAsConst(shaped.formats)) {
            const int grayEnd = gray.start + gray.length;
            if (grayEnd <= a || gray.start >= b) {
                kept.append(gray);
                continue;
            }
            if (gray.start < a)
                kept.append({ gray.start, a - gray.start, gray.format });
            if (grayEnd > b)
                kept.append({ b, grayEnd - b, gray.format });
        }
        shaped.formats = kept;
        if (b > a) {
            shaped.formats.append({ a, b - a, blueFormat });
            shaped.whole.append({ a, b });
        }
    }
    std::sort(shaped.formats.begin(), shaped.formats.end(),
              [](const QTextLayout::FormatRange &x, const QTextLayout::FormatRange &y) {
                  return x.start < y.start;
              });
}
