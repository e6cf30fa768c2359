// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "panels/shapedline.h"

#include <QString>
#include <QTextCharFormat>
#include <QVector>

// A stretch of the decoded text, by offset and length.
struct TextRange
{
    int start;
    int length;
    bool operator==(const TextRange &other) const
    {
        return start == other.start && length == other.length;
    }
};

// A plain value: QVector may move it with memcpy.
Q_DECLARE_TYPEINFO(TextRange, Q_PRIMITIVE_TYPE);

// How one line of the decoded text shows: control characters by their gray names, C1 and
// invisible characters by their gray codes, given ranges in bold blue (over the gray), and what
// was typed into the view at its place.
class TextLineShaper
{
public:
    // How the line's own end and tabs show.
    enum class Ends {
        Hidden, // a line end ends the line and shows as nothing; a tab spaces
        Named, // line ends and tabs show by their names
        FeedOnly, // only a line feed (with a carriage return before it) ends the line unseen
    };

    explicit TextLineShaper(Ends ends) : ends(ends) { }
    void setFormats(const QTextCharFormat &gray, const QTextCharFormat &blue);

    // The line [start, end) of the text; `last`: the text's last line. `typed` shows before the
    // character at `typedAt` (at the end of the last line when that is the text's end).
    ShapedLine shape(const QString &text, int start, int end, bool last,
                     const QVector<TextRange> &bold, const QString &typed = QString(),
                     int typedAt = -1) const;

private:
    ShapedLine plain(const QString &text, int start, int end, bool last, const QString &typed,
                     int typedAt) const;
    int shownEnd(const QString &text, int start, int end) const;
    void highlight(ShapedLine &shaped, const QVector<TextRange> &bold) const;

    Ends ends;
    QTextCharFormat grayFormat;
    QTextCharFormat blueFormat;
};
