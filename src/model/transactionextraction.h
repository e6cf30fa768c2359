// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/transactionmarker.h"
#include "model/transactionplace.h"
#include "model/transactiontext.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

// The transactions of a text and the markers' problems, as the whole extraction gives them.
struct ExtractionResult
{
    QList<TransactionText> transactions;
    QVector<TransactionPlace> places;
    QStringList problems; // one per marker, empty when the marker works fully
    bool endsOpen = false; // see TransactionExtraction::endsOpen()
};

// Cuts the whole text into transactions by the markers, from scratch.
ExtractionResult extractTransactions(const QString &text, const QList<TransactionMarker> &markers);

// The extraction of a text that only grows at its end. After every update() the transactions
// are exactly those the whole extraction gives for the text, but only the part whose result can
// still change is searched (markersearch.h), merged (occurrencemerge.h) and assembled
// (transactionassembly.h) again. What is kept from one update to the next is "settled": no
// text appended later can change it. Why each settled part cannot change:
//
// - A plain marker's occurrences are found left to right without overlap, so one that lies
//   wholly in the text stays. No new one can begin before the last (length - 1) characters, or
//   the search would have found it: the search resumes there.
// - A pattern is searched with partial matching that prefers the first match (Qt's
//   PartialPreferFirstMatch, PCRE2_PARTIAL_HARD). The engine then takes the end of the text as
//   a place where more text follows (so $, \z and lookaheads do not succeed there) and reports
//   a partial match as soon as any path it tries reaches the end, before a complete match that
//   a path it prefers less would give. So a complete match that ends before the end of the text is
//   the one any longer text gives from that offset, and it is settled; a match that reaches the end
//   may still grow and is not. A partial match gives the earliest place where a match may still
//   begin or grow, and the search resumes there (at the start of the character, where the engine
//   names the second half of a pair after looking back). No match and no partial match: no match
//   can begin before the end of the text, unless the pattern holds \G, which ties a match to the
//   offset the search is given, so such a search never skips ahead. The engine sees at most
//   MatchWindow characters from where a step starts; where the window ends before the text
//   does, the window's end counts as more text to come, so a settled match found in the window
//   is the one the whole text gives. A call that fails (the matching limit) fails the same way
//   with more text, since the engine had not reached the end; the line that fails on its own
//   is skipped, once.
// - The frontier is the earliest place where any marker's occurrences may still change. The
//   merge takes a settled occurrence only when it begins before the frontier and every
//   comparison of the heap step holds whatever occurrences come later; so the merged sequence
//   up to there is the start of the whole text's sequence.
// - The assembly is a walk over that sequence; its state after the settled occurrences is
//   kept, and the transactions it has appended from them are final, except for the last one's
//   trailing text, which is taken again after every update.
class TransactionExtraction
{
public:
    TransactionExtraction();
    ~TransactionExtraction();
    TransactionExtraction(const TransactionExtraction &) = delete;
    TransactionExtraction &operator=(const TransactionExtraction &) = delete;

    // Forgets the text; the next update() starts from its first character.
    void setMarkers(const QList<TransactionMarker> &markers);
    void reset();
    // The same, for a next update() with the same text as the last one: a marker that stays
    // keeps what its search found, and the pieces of the transactions found so far are shared
    // where the new ones have them too, so that a marker change costs the changed marker's search
    // and a walk over the occurrences, not a search and a copy of the whole text per marker.
    void changeMarkers(const QList<TransactionMarker> &markers);

    // text must begin with the text of the previous update() since the last reset.
    void update(const QString &text);

    // Forgets the first `transactions` transactions and the text before the next one, which
    // begins at `characters`, as if the text had begun there; what was found in the rest
    // stays. False, changing nothing, where that transaction is not settled yet.
    bool dropFront(int transactions, int characters);
    // Whether the text may be cut at `position` without cutting a marker's occurrence (found,
    // or still possible within the last characters of a text of `textSize`).
    bool canCutAt(int position, int textSize) const;
    // For each plain marker, in marker order, where its search goes on in the text so far
    // (a later occurrence begins there or after); -1 for a marker that is no plain one.
    QVector<int> plainResumes() const;

    const QList<TransactionText> &transactions() const { return transactionList; }
    const QVector<TransactionPlace> &places() const { return placeList; }
    // Index of the first transaction that may differ from the previous update's list.
    int firstChanged() const { return firstChangedIndex; }
    // How many transactions at the front were cut from settled occurrences alone: no text
    // appended later changes them (the last one's trailing text aside).
    int settledCount() const { return settledTransactions; }
    // Whether the text ends in a transaction that a Start has opened and nothing has closed
    // yet: the walk's own state after the last occurrence, not a search of its own.
    bool endsOpen() const { return open; }
    QString problem(int marker) const;
    QStringList problems() const;
    // How often the marker occurs in the text as it is now; -1 for a marker that takes no part.
    int occurrences(int marker) const;

private:
    void search(const QString &text);
    bool isCanceling(int marker) const;
    void dropUnsettled();

    QList<TransactionMarker> markerList;
    // The searches, the merge and the walk, behind a pointer: what uses the extraction does
    // not see how it searches.
    struct Engine;
    std::unique_ptr<Engine> engine;
    int settledTransactions = 0;
    QString subject; // the text with unpaired surrogates repaired, for the engine
    QList<TransactionText> transactionList;
    QVector<TransactionPlace> placeList;
    int firstChangedIndex = 0;
    bool open = false;
    int textSize = 0;
    bool dropped = false; // the front went since the last update
    // During update(): what the last update assembled past the settled transactions, from
    // index earlierBase on.
    QList<TransactionText> earlierList;
    QVector<TransactionPlace> earlierPlaces;
    int earlierBase = 0;
    QString trailing; // the last transaction's trailing text, grown in place
    int trailingFrom = -1; // where it begins in the text
};
