// SPDX-License-Identifier: Apache-2.0
#include "model/transactionassembly.h"

#include "model/piecestore.h"

#include <cstring>

namespace {

// A piece that grew at its end since the last update (a pattern's match that runs to the end
// of the text, a transaction whose end moved on): what was cut out then is extended, not
// copied again, so that an arrival costs what arrived rather than the whole piece.
QString grown(QString &earlier, const QString &text, int from, int length)
{
    QString piece = std::move(earlier);
    piece.append(text.midRef(from + piece.size(), length - piece.size()));
    return piece;
}

// Appends the transaction and its place, noting which pieces hold text.
void append(const TransactionText &transaction, TransactionPlace place,
            QList<TransactionText> &list, QVector<TransactionPlace> &places)
{
    place.hasStartText = !transaction.startMarker.isEmpty();
    place.hasBody = !transaction.body.isEmpty();
    place.hasEndText = !transaction.endMarker.isEmpty();
    list.append(transaction);
    places.append(place);
}

// The transaction the last update assembled at `at` (relative to its base), when it began at
// the same place with the same Start, and with `sameEnd` also closed at the same place.
TransactionText *earlierAt(const EarlierPieces &earlier, int at, const TransactionPlace &place,
                           bool sameEnd)
{
    if (!earlier.list || at < 0 || at >= earlier.list->size())
        return nullptr;
    const TransactionPlace &before = earlier.places->at(at);
    if (before.position != place.position || before.startMarker != place.startMarker
        || (sameEnd && before.endMarker != place.endMarker))
        return nullptr;
    return &(*earlier.list)[at];
}

// The earlier transaction's piece of the given length, shared; else a fresh cut.
template<typename Cut>
QString sharedOrCut(const TransactionText *earlier, QString TransactionText::*piece, int length,
                    Cut fresh)
{
    if (earlier && (earlier->*piece).size() == length && !(earlier->*piece).isNull())
        return earlier->*piece;
    return fresh();
}

} // namespace

QString TransactionAssembly::cut(int kind, const QString &text, int from, int length,
                                 const EarlierPieces &earlier) const
{
    // Where occurrences overlap, the stretch between one's end and the next one's start is
    // negative; it counts as empty, so that no piece reaches past the occurrence that ends it.
    if (length <= 0)
        return text.mid(from, 0);
    if (earlier.store) {
        QString stored = earlier.store->find(PieceStore::Kind(kind), from, length);
        if (!stored.isNull())
            return stored;
    }
    constexpr int Short = 64;
    if (length > Short)
        return text.mid(from, length);
    QString &last = recent.at(size_t(kind));
    if (last.size() != length || from + length > text.size()
        || std::memcmp(last.constData(), text.constData() + from, size_t(length) * sizeof(QChar))
                != 0)
        last = text.mid(from, length);
    return last;
}

TransactionText TransactionAssembly::pieces(const TransactionPlace &place, bool withStart,
                                            int bodyEnd, int endLength, const QString &text,
                                            int index, const EarlierPieces &earlier) const
{
    const int previousEnd = previousStart + previousLength;
    const int at = index - earlier.base;
    TransactionText *t = earlierAt(earlier, at, place, true);
    const int startLength = withStart ? previousLength : 0;
    const int bodyLength = qMax(0, bodyEnd - previousEnd);
    TransactionText transaction;
    transaction.leadingText =
            t && t->leadingText.size() == pending.size() ? t->leadingText : pending;
    if (withStart)
        transaction.startMarker = sharedOrCut(t, &TransactionText::startMarker, startLength, [&] {
            return cut(PieceStore::Start, text, previousStart, previousLength, earlier);
        });
    // The same transaction, or one whose end moved on (a tentative match that went on to a
    // later end): a body that began at the same place is the start of this one.
    TransactionText *begun = earlierAt(earlier, at, place, false);
    if (begun && withStart && begun->startMarker.size() != startLength)
        begun = nullptr;
    if (begun && !begun->body.isEmpty() && begun->body.size() < bodyLength) {
        transaction.body = grown(begun->body, text, previousEnd, bodyLength);
    } else {
        transaction.body = sharedOrCut(t, &TransactionText::body, bodyLength, [&] {
            return cut(PieceStore::Body, text, previousEnd, bodyLength, earlier);
        });
    }
    // Each earlier piece is looked at by one transaction only, so it may be taken over.
    const bool earlierEnd = t && !t->endMarker.isEmpty();
    if (earlierEnd && t->endMarker.size() < endLength) {
        transaction.endMarker = grown(t->endMarker, text, bodyEnd, endLength);
    } else if (endLength > 0 || earlierEnd) {
        transaction.endMarker = sharedOrCut(t, &TransactionText::endMarker, endLength, [&] {
            return cut(PieceStore::End, text, bodyEnd, endLength, earlier);
        });
    }
    return transaction;
}

void TransactionAssembly::take(int marker, bool canceling, const MarkerOccurrence &occurrence,
                               const QString &text, QList<TransactionText> &list,
                               QVector<TransactionPlace> &places, const EarlierPieces &earlier)
{
    const int previousEnd = previousStart + previousLength;
    TransactionPlace place;
    if (marker != MarkerUsage::Start) {
        if (open) {
            place.position = pendingPosition;
            place.startMarker = openStart;
        } else {
            place.position = qMin(previousEnd, occurrence.start);
        }
        place.endMarker = occurrence.start;
        place.canceled = canceling;
        append(pieces(place, open, occurrence.start, occurrence.length, text, list.size(), earlier),
               place, list, places);
        pending.clear();
        transactionEnd = occurrence.start + occurrence.length;
        open = false;
    } else if (open) {
        // This Start closes the open transaction and opens the next one at once.
        place.position = pendingPosition;
        place.startMarker = openStart;
        append(pieces(place, true, occurrence.start, 0, text, list.size(), earlier), place, list,
               places);
        pending.clear();
        transactionEnd = qMax(previousEnd, occurrence.start);
        pendingPosition = occurrence.start;
        openStart = occurrence.start;
    } else {
        pending = cut(PieceStore::Leading, text, previousEnd, occurrence.start - previousEnd,
                      earlier);
        pendingPosition = qMin(previousEnd, occurrence.start);
        openStart = occurrence.start;
        open = true;
    }
    previousStart = occurrence.start;
    previousLength = occurrence.length;
}

bool TransactionAssembly::holdsNothingBefore(int characters) const
{
    return previousStart >= characters && transactionEnd >= characters
            && (!open || (pendingPosition >= characters && openStart >= characters));
}

void TransactionAssembly::dropFront(int characters)
{
    pendingPosition -= characters;
    openStart -= characters;
    previousStart -= characters;
    transactionEnd -= characters;
}
