// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/markersearch.h"
#include "model/transactionplace.h"
#include "model/transactiontext.h"

#include <QList>
#include <QString>
#include <QVector>

#include <array>

// What the last update assembled past the settled transactions, from index `base` on: its
// pieces are taken over where a transaction covers the same stretch, instead of copied out of
// the text again (the last transaction may be long, and its End marker still growing).
class PieceStore;

struct EarlierPieces
{
    // Not const: a piece that grew is taken over and extended.
    QList<TransactionText> *list = nullptr;
    const QVector<TransactionPlace> *places = nullptr;
    int base = 0;
    // The pieces of the same text cut under other markers, shared where they fit.
    const PieceStore *store = nullptr;
};

// The walk over the merged occurrences: a Start opens a transaction, an End or Canceled closes
// it, and the text around and between them becomes the pieces. A copy goes on from the same
// point, which is how the extraction assembles the unsettled rest after every update.
class TransactionAssembly
{
public:
    // Appends the transaction that this occurrence of the marker closes, if any; `canceling`:
    // the marker is the Canceled one.
    void take(int marker, bool canceling, const MarkerOccurrence &occurrence, const QString &text,
              QList<TransactionText> &list, QVector<TransactionPlace> &places,
              const EarlierPieces &earlier = EarlierPieces());

    // Where the last complete transaction ends: after a final End, its trailing text begins
    // there; after a final Start still open, the text from there on is all it has.
    int lastTransactionEnd() const { return transactionEnd; }
    // Whether a Start is open that nothing has closed yet.
    bool isOpen() const { return open; }

    // Whether nothing the walk still holds lies before `characters`.
    bool holdsNothingBefore(int characters) const;
    // The text before `characters` is gone.
    void dropFront(int characters);

private:
    // The text's `length` characters from `from`: a stored piece where one covers them.
    QString cut(int kind, const QString &text, int from, int length,
                const EarlierPieces &earlier) const;

    // The pieces of the transaction that `place` holds, closed where the body ends at `bodyEnd`
    // by an End occurrence of `endLength` (0 for none).
    TransactionText pieces(const TransactionPlace &place, bool withStart, int bodyEnd,
                           int endLength, const QString &text, int index,
                           const EarlierPieces &earlier) const;

    QString pending;
    int pendingPosition = 0;
    bool open = false;
    int openStart = -1;
    int previousStart = 0;
    int previousLength = 0;
    int transactionEnd = 0;
    // The last short piece of each kind: markers and the text between transactions repeat, and
    // a piece equal to the last one shares its text instead of taking memory of its own.
    mutable std::array<QString, 4> recent;
};
