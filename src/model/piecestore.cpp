// SPDX-License-Identifier: Apache-2.0
#include "model/piecestore.h"

#include <algorithm>

void PieceStore::take(QList<TransactionText> &list, QVector<TransactionPlace> &places)
{
    transactionList.swap(list);
    placeList.swap(places);
    list.clear();
    places.clear();
    cursor = 0;
}

void PieceStore::clear()
{
    transactionList.clear();
    placeList.clear();
    cursor = 0;
}

QString PieceStore::find(Kind kind, int from, int length) const
{
    const int count = qMin(transactionList.size(), placeList.size());
    if (length <= 0 || count == 0)
        return QString();
    // The last transaction that begins at or before `from`: mostly the one asked last, or the
    // next one.
    const auto beginsAfter = [](int at, const TransactionPlace &place) {
        return at < place.position;
    };
    if (cursor >= count || placeList.at(cursor).position > from) {
        cursor = int(std::upper_bound(placeList.begin(), placeList.begin() + count, from,
                                      beginsAfter)
                     - placeList.begin())
                - 1;
    } else {
        while (cursor + 1 < count && placeList.at(cursor + 1).position <= from)
            ++cursor;
    }
    // Where occurrences overlap, a piece may lie in the transaction before.
    for (int i = cursor; i >= 0 && i >= cursor - 1; --i) {
        const TransactionPlace &place = placeList.at(i);
        // Where each piece began when it was cut: the leading text at the transaction's
        // position, the body right after the Start occurrence or, with none, at the position.
        switch (kind) {
        case Leading:
            if (place.position == from && transactionList.at(i).leadingText.size() == length)
                return transactionList.at(i).leadingText;
            break;
        case Start:
            if (place.startMarker == from && transactionList.at(i).startMarker.size() == length)
                return transactionList.at(i).startMarker;
            break;
        case Body: {
            const TransactionText &t = transactionList.at(i);
            const int bodyFrom = place.startMarker >= 0 ? place.startMarker + t.startMarker.size()
                                                        : place.position;
            if (bodyFrom == from && t.body.size() == length)
                return t.body;
            break;
        }
        case End:
            if (place.endMarker == from && transactionList.at(i).endMarker.size() == length)
                return transactionList.at(i).endMarker;
            break;
        }
    }
    return QString();
}
