// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/limitedpattern.h"
#include "model/transactionmarker.h"

#include <QRegularExpression>
#include <QString>
#include <QVector>

#include <limits>

// Where one marker occurs in the text, by offset and length.
struct MarkerOccurrence
{
    int start;
    int length;
};

Q_DECLARE_TYPEINFO(MarkerOccurrence, Q_PRIMITIVE_TYPE);

// The occurrences of one marker in a text that only grows at its end: those no later text can
// change (settled) and those found up to the end of the text as it is now (tentative). Why a
// settled occurrence cannot change is said in transactionextraction.h.
struct MarkerSearch
{
    using Found = MarkerOccurrence;

    // Patterns get at most this many backtracking steps per call (with bounds on memory and
    // depth too), so that one hostile stretch cannot stall the program.
    static constexpr int MatchLimit = LimitedPattern::MatchLimit;
    // At most this many occurrences per marker are kept; a marker finding more stops there.
    static constexpr int OccurrenceLimit = 1000000;
    // A pattern that matches the empty string anywhere is stopped much earlier.
    static constexpr int EmptyMatchOccurrenceLimit = 1000;
    // After this many skipped lines or stretches a marker is not searched further, which bounds
    // the work of one recompute (a failed call costs well under a millisecond).
    static constexpr int FailureLimit = 1000;
    // The engine sees at most this many characters from where a search step starts, so that
    // the work of an arrival does not grow with the text kept; a longer match is not found.
    static constexpr int MatchWindow = 65536;
    // No occurrence will come: the search is done or the marker takes no part.
    static constexpr int Never = std::numeric_limits<int>::max();

    enum Kind { Unused, Plain, Pattern };

    explicit MarkerSearch(const TransactionMarker &marker);

    // Where a change of the occurrences can begin; Never when none can.
    int frontier() const { return kind == Unused || done ? Never : resume; }
    int count() const { return settled.size() + tentative.size(); }
    const Found &at(int index) const
    {
        return index < settled.size() ? settled.at(index) : tentative.at(index - settled.size());
    }

    // Extends the settled occurrences up to where a change can begin.
    void settle(const QString &subject);
    // The occurrences from the frontier to the end of the text as it is now.
    void searchTentative(const QString &subject);
    // How many settled occurrences begin before `characters`.
    int settledBefore(int characters) const;
    // Forgets the first `removed` settled occurrences and the text before `characters`, as if
    // the text had begun there.
    void dropFront(int removed, int characters);

    QString currentProblem() const;

    Kind kind = Unused;
    bool tiedToOffset = false;
    QString needle;
    QRegularExpression expression;
    QRegularExpression probeExpression;
    int limit = OccurrenceLimit;
    QVector<Found> settled; // no later text changes these
    QVector<Found> tentative; // from the frontier to the end of the text as it is now
    int resume = 0; // where a change of the occurrences can begin
    bool done = false; // no further occurrence is searched
    int failures = 0; // lines skipped after the matching limit, in the settled part
    int overlong = 0; // stretches skipped where a match would need more than MatchWindow
    int tentativeFailures = 0;
    int tentativeOverlong = 0;
    QString problem;
    QString tentativeProblem;

private:
    // One step of a pattern's search from `offset`. The engine sees at most MatchWindow
    // characters from there, so that the work of one step does not grow with the text; a match
    // that would need more is not found. Where the window is not the end of the text, every
    // look at its end (a longer match, $, \b, a lookahead) gives a partial result, so that what
    // the window finds is what the whole text gives. `settling` searches for what no later text
    // can change (it waits where that is not known yet); otherwise the text is taken as it is.
    struct Step
    {
        enum Kind { Match, Move, Skip, Wait, End } kind;
        int at; // Match: the start; Move and Skip: where to go on; Wait: where to wait
        int length = 0;
        bool overlong = false;
    };

    void settlePlain(const QString &subject);
    void settlePattern(const QString &subject);
    Step step(const QString &subject, int offset, bool settling) const;
    Step failedLine(const QString &subject, int offset, int windowEnd, bool settling) const;
    bool skipped(const Step &s, bool settling);
    QString problemForCount() const;
};
