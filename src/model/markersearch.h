#pragma once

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
    // Patterns get at most this many backtracking steps per call, far below the engine's
    // default, so that one hostile stretch cannot stall the program.
    static constexpr int MatchLimit = 100000;
    // At most this many occurrences per marker are kept; a marker finding more stops there.
    static constexpr int OccurrenceLimit = 1000000;
    // A pattern that matches the empty string anywhere is stopped much earlier.
    static constexpr int EmptyMatchOccurrenceLimit = 1000;
    // After this many failed calls a marker is not searched further, which bounds the work of
    // one recompute (a failed call costs well under a millisecond).
    static constexpr int FailureLimit = 1000;
    // No occurrence will come: the search is done or the marker takes no part.
    static constexpr int Never = std::numeric_limits<int>::max();

    enum class Kind { Unused, Plain, Pattern };

    explicit MarkerSearch(const TransactionMarker &marker);

    // Where a change of the occurrences can begin; Never when none can.
    int frontier() const { return kind == Kind::Unused || done ? Never : resume; }
    int count() const { return settled.size() + tentative.size(); }
    const MarkerOccurrence &at(int index) const
    {
        return index < settled.size() ? settled.at(index) : tentative.at(index - settled.size());
    }

    // Extends the settled occurrences up to where a change can begin.
    void settle(const QString &subject);
    // The occurrences from the frontier to the end of the text as it is now.
    void searchTentative(const QString &subject);
    // Forgets the settled occurrences before `characters` (the first `removed` of them) and the
    // text before it, as if the text had begun there.
    void dropFront(int removed, int characters);
    // How many settled occurrences begin before `characters`.
    int settledBefore(int characters) const;

    QString currentProblem() const;

    Kind kind = Kind::Unused;
    bool tiedToOffset = false;
    QString needle;
    QRegularExpression expression;
    int limit = OccurrenceLimit;
    QVector<MarkerOccurrence> settled; // no later text changes these
    QVector<MarkerOccurrence> tentative; // from the frontier to the end of the text as it is now
    int resume = 0; // where a change of the occurrences can begin
    bool done = false; // no further occurrence is searched
    int failures = 0;
    int failedAt = -1;
    QString problem;
    QString tentativeProblem;

private:
    void settlePlain(const QString &subject);
    void settlePattern(const QString &subject);
    void searchTentativePlain(const QString &subject);
    void searchTentativePattern(const QString &subject);
    // Counts a call that hit the matching limit; false when the marker is given up.
    bool countFailure();
    void failed(QString &where) const;
    static QString problemForLimit();
    QString problemForCount() const;
};
