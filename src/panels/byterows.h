// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "panels/shapedline.h"

#include <QTextCharFormat>
#include <QVector>

class ModelCore;

// The received bytes as rows of a view, a second source of lines beside the decoded text: each
// row the offset (counted since the device was attached), the hex of BytesPerRow bytes and their
// decoded text, each character at its first byte (gray dots for controls, and for bytes whose
// character is not known, ASCII); the marked bytes in bold blue. Where characters begin is found
// only about the rows asked for.
class ByteRows
{
public:
    static constexpr int BytesPerRow = 16;

    explicit ByteRows(const ModelCore *model) : model(model) { }

    void setFormats(const QTextCharFormat &gray, const QTextCharFormat &blue);
    // The bytes moved or changed: where characters begin is found again.
    void invalidate() { startsFrom = startsTo = -1; }
    // The bytes shown in bold blue, as [from, to) counted since the device was attached.
    void setMarked(QVector<QPair<qint64, qint64>> ranges) { marked = std::move(ranges); }

    qint64 firstRow() const;
    int rowCount() const;
    // A row by its number among the kept rows.
    ShapedLine row(int row) const;

private:
    struct Cell
    {
        int start = 0; // in the text column
        int length = 0;
    };

    qint64 discarded() const;
    void findStarts(qint64 keptStart) const;
    QString character(qint64 at, uchar byte,
                      QVector<QPair<qint64, int>>::const_iterator &start) const;
    bool isMarked(qint64 byte) const;

    const ModelCore *model;
    QTextCharFormat grayFormat;
    QTextCharFormat blueFormat;
    QVector<QPair<qint64, qint64>> marked;
    // Where characters begin among the kept bytes [startsFrom, startsTo), as (byte, character).
    mutable QVector<QPair<qint64, int>> starts;
    mutable qint64 startsFrom = -1;
    mutable qint64 startsTo = -1;
    mutable qint64 startsKnownTo = -1;
    mutable QString text; // the decoded text, held only while a row is made
};
