// SPDX-License-Identifier: Apache-2.0
#include "support/transactions.h"

namespace TestSupport {

// Adds no separator between pieces, so the result can be compared directly with decoded text; an
// empty list gives an empty string.
QString joinedPieces(const QList<TransactionText> &list)
{
    QString all;
    for (const TransactionText &t : list)
        all += t.leadingText + t.startMarker + t.body + t.endMarker + t.trailingText;
    return all;
}

} // namespace TestSupport
