// SPDX-License-Identifier: Apache-2.0
#include "panels/shapedline.h"

#include <QTextOption>
#include <QtMath>

#include <algorithm>

namespace {

// The whole stretch a row's end falls inside, if one starts after the row's start.
int breakBefore(const QVector<QPair<int, int>> &whole, int rowStart, int rowEnd)
{
    // Looks only at the last stretch starting at or before the row's end, which is enough because
    // `whole` is sorted and free of overlaps.
    const auto it = std::upper_bound(
            whole.cbegin(), whole.cend(), rowEnd,
            [](int value, const QPair<int, int> &stretch) { return value < stretch.first; });
    if (it == whole.cbegin())
        return -1;
    const QPair<int, int> &stretch = *(it - 1);
    // With a stretch [8, 14), a row 0 to 10 is cut at 8. A stretch that opens the row gives -1,
    // since cutting there would leave the row empty.
    if (stretch.first < rowEnd && rowEnd < stretch.second && stretch.first > rowStart)
        return stretch.first;
    return -1;
}

} // namespace

void keepWholeSorted(ShapedLine &line)
{
    QVector<QPair<int, int>> &whole = line.whole;
    std::sort(whole.begin(), whole.end());
    int kept = 0;
    for (int i = 0; i < whole.size(); ++i) {
        const QPair<int, int> stretch = whole.at(i);
        // Stretches that only touch stay apart: [2, 6) and [4, 9) become [2, 9), but [2, 5) and
        // [5, 7) remain two.
        if (kept > 0 && stretch.first < whole[kept - 1].second)
            whole[kept - 1].second = qMax(whole[kept - 1].second, stretch.second);
        else
            whole[kept++] = stretch;
    }
    whole.resize(kept);
}

void layOutShapedLine(QTextLayout &layout, const ShapedLine &line, const QFont &font, int width)
{
    layout.setText(line.shown);
    layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFormats(line.formats);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine row = layout.createLine();
        if (!row.isValid())
            break;
        row.setLineWidth(width);
        const int rowEnd = row.textStart() + row.textLength();
        // The last row ends with the text, so it can't split a stretch.
        if (rowEnd < line.shown.size()) {
            const int cut = breakBefore(line.whole, row.textStart(), rowEnd);
            // Shortening the row here, before the next createLine(), makes the following row begin
            // with the whole stretch.
            if (cut > 0)
                row.setNumColumns(cut - row.textStart(), width);
        }
        row.setPosition(QPointF(0, y));
        y += row.height();
    }
    layout.endLayout();
}

void LineLayoutCache::setGeometry(int width, const QFont &font)
{
    // insert() lays out with the width and font stored here, so this has to run first.
    if (width == shownWidth && font == shownFont)
        return;
    entries.clear();
    shownWidth = width;
    shownFont = font;
}

const LineLayoutCache::Entry *LineLayoutCache::find(qint64 key) const
{
    const auto it = entries.find(key);
    return it == entries.end() ? nullptr : &it->second;
}

const LineLayoutCache::Entry &LineLayoutCache::insert(qint64 key, ShapedLine shaped)
{
    // Emptying the map invalidates every entry pointer or reference handed out earlier, even for
    // lines still in use.
    if (int(entries.size()) >= Capacity)
        entries.clear();
    Entry entry;
    entry.layout = std::make_shared<QTextLayout>();
    layOutShapedLine(*entry.layout, shaped, shownFont, shownWidth);
    // Rounded up to whole pixels, and never below 1.
    entry.height = qMax(1, qCeil(entry.layout->boundingRect().height()));
    entry.shaped = std::move(shaped);
    return entries[key] = std::move(entry);
}

void LineLayoutCache::dropFrom(qint64 key)
{
    // `key` itself goes too: of 10, 20 and 30, dropFrom(20) leaves 10.
    entries.erase(entries.lower_bound(key), entries.end());
}

void LineLayoutCache::dropUpTo(qint64 key)
{
    // Also inclusive: dropUpTo(20) leaves 30.
    entries.erase(entries.begin(), entries.upper_bound(key));
}
