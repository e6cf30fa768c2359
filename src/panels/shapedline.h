// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <QVector>

#include <map>
#include <memory>

// One line as a view shows it: its text, where each of its characters begins in what is shown,
// its formats, and the stretches a wrap keeps together (a control's name, a highlighted range).
struct ShapedLine
{
    QString shown;
    int start = 0; // in the decoded text; for the note and for rows of bytes, -1
    int end = 0;
    QVector<int> columns; // columns[i]: where character start + i begins; one more at the end
    QVector<QTextLayout::FormatRange> formats;
    QVector<QPair<int, int>> whole; // [from, to) in `shown`, sorted
};

// Sorts the line's whole stretches and joins those that overlap.
void keepWholeSorted(ShapedLine &line);

// Lays the line out in rows of `width` pixels, broken between words where it can and never
// inside one of its whole stretches unless that stretch alone is wider than a row.
void layOutShapedLine(QTextLayout &layout, const ShapedLine &line, const QFont &font, int width);

// Lines laid out, by a key that stays with the line while the text grows and loses its front,
// for the width and font they were laid out at: a frame lays out only what changed.
class LineLayoutCache
{
public:
    struct Entry
    {
        ShapedLine shaped;
        std::shared_ptr<QTextLayout> layout;
        int height = 1;
    };

    // Drops everything when the width or the font differ from the last call.
    void setGeometry(int width, const QFont &font);
    const Entry *find(qint64 key) const;
    const Entry &insert(qint64 key, ShapedLine shaped);
    void clear() { entries.clear(); }
    // The lines from `key` on, or up to it, changed.
    void dropFrom(qint64 key);
    void dropUpTo(qint64 key);
    int size() const { return int(entries.size()); }
    int width() const { return shownWidth; }

    // More than this many lines kept and the cache starts again: a screen holds far fewer.
    static constexpr int Capacity = 2048;

private:
    std::map<qint64, Entry> entries;
    int shownWidth = -1;
    QFont shownFont;
};
