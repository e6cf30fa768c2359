// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/transactionassembly.h"
#include "model/transactiontext.h"

#include <QList>
#include <QString>
#include <QVector>

// The transactions last cut from a text, looked up by the stretch of the text each piece
// covers. When the same text is cut again under other markers, a piece covering the same
// stretch is shared instead of copied out of the text again: a rule change would otherwise copy,
// and free, every kept character.
class PieceStore
{
public:
    // Takes over the transactions cut from the text and their places.
    void take(QList<TransactionText> &list, QVector<TransactionPlace> &places);
    void clear();
    bool isEmpty() const { return placeList.isEmpty(); }

    enum Kind { Leading, Start, Body, End };

    // The piece of that kind that covers exactly `length` characters from `from`; a null
    // string where none does. Asked in the order of the text, each call costs little.
    QString find(Kind kind, int from, int length) const;

private:
    QList<TransactionText> transactionList;
    QVector<TransactionPlace> placeList;
    mutable int cursor = 0; // the transaction the last call looked at
};
