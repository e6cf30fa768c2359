#include "model/transactionassembly.h"

namespace {

// Where occurrences overlap, the stretch between one's end and the next one's start is
// negative; it counts as empty, so that no piece reaches past the occurrence that ends it.
QString between(const QString &text, int from, int to)
{
    return text.mid(from, qMax(0, to - from));
}

} // namespace

void TransactionAssembly::take(int marker, bool canceling, const MarkerOccurrence &occurrence,
                               const QString &text, QList<TransactionText> &list,
                               QVector<TransactionPlace> &places)
{
    const int previousEnd = previousStart + previousLength;
    TransactionText transaction;
    TransactionPlace place;
    transaction.leadingText = pending;
    pending.clear();
    if (marker != MarkerUsage::Start) {
        if (open) {
            transaction.startMarker = text.mid(previousStart, previousLength);
            place.position = pendingPosition;
            place.startMarker = openStart;
        } else {
            place.position = qMin(previousEnd, occurrence.start);
        }
        transaction.body = between(text, previousEnd, occurrence.start);
        transaction.endMarker = text.mid(occurrence.start, occurrence.length);
        place.endMarker = occurrence.start;
        place.canceled = canceling;
        list.append(transaction);
        places.append(place);
        transactionEnd = occurrence.start + occurrence.length;
        open = false;
    } else if (open) {
        // This Start closes the open transaction and opens the next one at once.
        transaction.startMarker = text.mid(previousStart, previousLength);
        transaction.body = between(text, previousEnd, occurrence.start);
        place.position = pendingPosition;
        place.startMarker = openStart;
        list.append(transaction);
        places.append(place);
        transactionEnd = qMax(previousEnd, occurrence.start);
        pendingPosition = occurrence.start;
        openStart = occurrence.start;
    } else {
        pending = between(text, previousEnd, occurrence.start);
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
