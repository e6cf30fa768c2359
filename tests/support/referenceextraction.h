// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/transactionmarker.h"
#include "model/transactiontext.h"

#include <QList>
#include <QString>
#include <QVector>

namespace TestSupport {

// The transactions of a whole text, cut the slow and obvious way straight from the rules of the
// extraction: every occurrence of every marker, one merge by position, one walk. It shares no
// code with the model's incremental extraction, so a fault in that one does not hide here.
// It knows no limits: compare with it where the model reports no marker problem.
struct ReferenceResult
{
    QList<TransactionText> transactions;
    QVector<int> positions; // of each transaction's first character
    QVector<int> startMarkers; // -1 where none
    QVector<int> endMarkers; // -1 where none
};

ReferenceResult referenceExtraction(const QString &text, const QList<TransactionMarker> &markers);

// Empty when the model's list and places agree with the reference, else what differs first.
QString differenceFromReference(const ReferenceResult &reference,
                                const QList<TransactionText> &transactions,
                                const QVector<int> &positions, const QVector<int> &startMarkers,
                                const QVector<int> &endMarkers);

} // namespace TestSupport
