// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QPair>
#include <QString>
#include <QVector>

#include <functional>

// Where the memory cap cuts the oldest received data: the first kept character and the first
// kept byte. Both -1 when nothing can be kept.
struct CapCut
{
    int character = -1;
    qint64 byte = -1;
    bool keepsNothing() const { return character <= 0 || byte <= 0; }
};

// What the cut is chosen from.
struct CapCutInput
{
    QString text; // the decoded text of the kept bytes
    QVector<int> transactionStarts; // where each transaction but the first begins, ascending
    qint64 keptBytes = 0;
    qint64 neededBytes = 0; // at least this many bytes go
    qint64 wantedBytes = 0; // this many go where whole transactions allow it
    int leastCharacter = 0; // about the character at neededBytes
    int enoughCharacter = 0; // about the character at wantedBytes
    // Where a character's bytes begin, or -1 when that is not certain.
    std::function<qint64(int)> bytesBefore;
    // Whether a cut before that character cuts no marker's occurrence, found or still possible.
    std::function<bool(int)> canCutAt;
    // Places at or after neededBytes where byte and character are both known, ascending, as
    // (byte, character).
    QVector<QPair<qint64, int>> knownPlaces;
};

// The cut drops at least the needed bytes and, where a transaction begins late enough, the
// wanted ones, at a transaction's start; where none does, at the start of a line; where the
// bytes of that character are not certain, at the nearest known place after the needed bytes.
// It never cuts through a marker's occurrence, which would put the marker's later occurrences
// out of step with those of the whole stream.
CapCut chooseCapCut(const CapCutInput &input);
