// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/ruleentry.h"
#include "model/transactionextraction.h"
#include "model/transactionmarker.h"

#include <QList>
#include <QString>

// How the transactions of a text fall out under a set of markers: closed by the End marker
// (and, when a Start marker is set, opened by it), closed by the Canceled marker, closed
// without a Start where one is set, not closed yet, or with nothing between their markers.
// Each transaction counts once; an empty one counts as empty only.
struct TransactionCounts
{
    int complete = 0;
    int canceled = 0;
    int withoutStart = 0;
    int open = 0;
    int empty = 0;

    // The counts of an extraction of `text` by `markers`. A Start that nothing has closed yet
    // at the end of the text counts as open (the extraction says so; the text is not searched
    // again).
    static TransactionCounts of(const QString &text, const QList<TransactionMarker> &markers,
                                const ExtractionResult &extraction);
    static TransactionCounts of(const QString &text, const QList<TransactionMarker> &markers);
    // The counts as the display will show them, as the proposal promises and the checker
    // reports: a transaction whose body the rules leave blank counts as empty.
    static TransactionCounts withRules(const QString &text, const QList<TransactionMarker> &markers,
                                       const ExtractionResult &extraction,
                                       const QList<RuleEntry> &rules);

    enum Kind { Complete, CanceledKind, WithoutStart, Open, Empty };
    static Kind kindOf(const TransactionText &transaction, const QList<TransactionMarker> &markers);
    // The same from where the extraction found it, without looking at its text: what closed it
    // is known there. `startMarkerSet`: the markers have a Start.
    static Kind kindOf(const TransactionPlace &place, bool startMarkerSet);
    // The kind as the display shows it, for every count that speaks of the display (the
    // wizard's counter, the proposal, the checker): one whose body the rules leave blank is
    // empty.
    static Kind kindWithRules(const TransactionPlace &place, const TransactionText &transaction,
                              bool startMarkerSet, const QList<RuleEntry> &rules);
    static bool hasStartMarker(const QList<TransactionMarker> &markers);
    void add(Kind kind);
    // "5 complete, 1 open": the kinds that occur, complete always.
    QString summary() const;
    // Every kind with its count, one per line.
    QString details() const;

    // Whether the Canceled marker (and not the End marker) closed the transaction.
    static bool isCanceled(const TransactionText &transaction,
                           const QList<TransactionMarker> &markers);

    int total() const { return complete + canceled + withoutStart + open + empty; }
    bool operator==(const TransactionCounts &o) const
    {
        return complete == o.complete && canceled == o.canceled && withoutStart == o.withoutStart
                && open == o.open && empty == o.empty;
    }
};
