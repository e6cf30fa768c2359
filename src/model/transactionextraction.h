#pragma once

#include "model/transactionmarker.h"
#include "model/transactiontext.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <QVector>

// Where one transaction lies in the text it was cut from: the offset of its first character
// (its leading text) and of its Start and End markers, -1 for a marker it does not have.
struct TransactionPlace
{
    int position = 0;
    int startMarker = -1;
    int endMarker = -1;
    bool canceled = false; // closed by the Canceled marker
};

Q_DECLARE_TYPEINFO(TransactionPlace, Q_PRIMITIVE_TYPE);

// The transactions of a text and the markers' problems, as the whole extraction gives them.
struct ExtractionResult
{
    QList<TransactionText> transactions;
    QVector<TransactionPlace> places;
    QStringList problems; // one per marker, empty when the marker works fully
};

// Cuts the whole text into transactions by the markers, from scratch.
ExtractionResult extractTransactions(const QString &text, const QList<TransactionMarker> &markers);

// The extraction of a text that only grows at its end. After every update() the transactions
// are exactly those the whole extraction gives for the text, but only the part whose result can
// still change is searched, merged and assembled again: plain markers from where a new
// occurrence can begin, patterns from where a partial match says a match may still begin or
// grow, and the transactions from the last one that the new text can no longer change.
class TransactionExtraction
{
public:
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

    TransactionExtraction();
    ~TransactionExtraction();
    TransactionExtraction(const TransactionExtraction &) = delete;
    TransactionExtraction &operator=(const TransactionExtraction &) = delete;

    // Forgets the text; the next update() starts from its first character.
    void setMarkers(const QList<TransactionMarker> &markers);
    void reset();

    // text must begin with the text of the previous update() since the last reset.
    void update(const QString &text);

    // Forgets the first `transactions` transactions and the text before the next one, which
    // begins at `characters`, as if the text had begun there; what was found in the rest
    // stays. False, changing nothing, where that transaction is not settled yet.
    bool dropFront(int transactions, int characters);
    // How many transactions at the front no later text can change.
    int settledCount() const { return settledTransactions; }

    const QList<TransactionText> &transactions() const { return transactionList; }
    const QVector<TransactionPlace> &places() const { return placeList; }
    // Index of the first transaction that may differ from the previous update's list.
    int firstChanged() const { return firstChangedIndex; }
    QString problem(int marker) const;
    QStringList problems() const;

    struct MarkerSearch;

private:
    struct Occurrence
    {
        int marker;
        int start;
        int length;
    };
    struct MergeState
    {
        QVarLengthArray<int, 8> heap; // copied for every step tried; stays on the stack
        QVector<int> cursors;
    };
    struct AssemblyState
    {
        QString pending;
        int pendingPosition = 0;
        bool open = false;
        int openStart = -1;
        int previousStart = 0;
        int previousLength = 0;
        int lastTransactionEnd = 0;
    };

    void assemble(AssemblyState &state, const Occurrence &occurrence, const QString &text,
                  QList<TransactionText> &list, QVector<TransactionPlace> &places) const;

    QList<TransactionMarker> markerList;
    QVector<MarkerSearch *> searches;
    MergeState settledMerge;
    AssemblyState settledAssembly;
    int settledTransactions = 0;
    QString subject; // the text with unpaired surrogates repaired, for the engine
    QList<TransactionText> transactionList;
    QVector<TransactionPlace> placeList;
    int firstChangedIndex = 0;
    int textSize = 0;
    bool initialized = false;
    bool dropped = false; // the front went since the last update
};
