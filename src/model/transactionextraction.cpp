#include "model/transactionextraction.h"

#include <QRegularExpressionMatch>

#include <limits>

namespace {

constexpr int Never = std::numeric_limits<int>::max();

bool insidePair(const QString &text, int position)
{
    return position > 0 && position < text.size() && text.at(position).isLowSurrogate()
            && text.at(position - 1).isHighSurrogate();
}

// Where the search goes on after a match: one past a zero-length match, stepping over a
// surrogate pair rather than into it.
int nextOffset(const QString &text, int start, int end)
{
    if (end > start)
        return end;
    int next = start + 1;
    if (insidePair(text, next))
        ++next;
    return next;
}

// Where the search goes on after a call that failed (matching limit): the next line.
int afterFailure(const QString &text, int offset)
{
    const int lineEnd = text.indexOf(QLatin1Char('\n'), offset);
    return lineEnd < 0 ? -1 : lineEnd + 1;
}

bool hasUnpairedSurrogate(const QString &text, int from)
{
    const int size = text.size();
    for (int i = qMax(0, from); i < size; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 < size && text.at(i + 1).isLowSurrogate())
                ++i;
            else
                return true;
        } else if (c.isLowSurrogate()) {
            if (i == 0 || !text.at(i - 1).isHighSurrogate())
                return true;
        }
    }
    return false;
}

// The engine needs valid UTF-16; an unpaired surrogate is searched as U+FFFD, which keeps
// every position as it is.
void appendRepaired(QString &subject, const QString &text, int from)
{
    const int size = text.size();
    subject.reserve(size);
    for (int i = from; i < size; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            subject.append(c);
            subject.append(text.at(++i));
        } else if (c.isSurrogate()) {
            subject.append(QChar(QChar::ReplacementCharacter));
        } else {
            subject.append(c);
        }
    }
}

// Where occurrences overlap, the stretch between one's end and the next one's start is
// negative; it counts as empty, so that no piece reaches past the occurrence that ends it.
QString between(const QString &text, int from, int to)
{
    return text.mid(from, qMax(0, to - from));
}

} // namespace

struct TransactionExtraction::MarkerSearch
{
    struct Found
    {
        int start;
        int length;
    };

    enum Kind { Unused, Plain, Pattern };

    explicit MarkerSearch(const TransactionMarker &marker)
    {
        if (marker.text.isEmpty())
            return;
        if (marker.matchType == String) {
            kind = Plain;
            needle = marker.text;
            return;
        }
        const QRegularExpression plainPattern(marker.text);
        if (!plainPattern.isValid()) {
            problem = plainPattern.errorString() + QStringLiteral(" at offset ")
                    + QString::number(plainPattern.patternErrorOffset());
            return;
        }
        kind = Pattern;
        // \G ties a match to the offset the search passes, so the search may not skip ahead.
        tiedToOffset = marker.text.contains(QLatin1String("\\G"));
        // The engine's own limit lets one call run for seconds; a lower one fails the call
        // instead, which the search steps over.
        expression.setPattern(QStringLiteral("(*LIMIT_MATCH=%1)").arg(MatchLimit) + marker.text);
        if (!expression.isValid())
            expression = plainPattern;
        expression.optimize();
        const QRegularExpressionMatch probe =
                expression.match(QStringLiteral("\x01\x01"), 1, QRegularExpression::NormalMatch,
                                 QRegularExpression::AnchoredMatchOption);
        if (probe.hasMatch() && probe.capturedLength(0) == 0) {
            limit = EmptyMatchOccurrenceLimit;
            problem = QStringLiteral(
                    "matches the empty string: every position becomes a transaction");
        }
    }

    int frontier() const { return kind == Unused || done ? Never : resume; }
    int count() const { return settled.size() + tentative.size(); }
    const Found &at(int index) const
    {
        return index < settled.size() ? settled.at(index) : tentative.at(index - settled.size());
    }

    void failed(QString &where)
    {
        if (where.isEmpty() || where == problemForLimit())
            where = problemForLimit();
    }
    static QString problemForLimit()
    {
        return QStringLiteral("hit the matching limit; some occurrences may be missing");
    }
    QString problemForCount() const
    {
        return QStringLiteral("more than %1 occurrences; the rest are not searched").arg(limit);
    }

    // Extends the occurrences that no later text can change, up to where a change can begin.
    void settle(const QString &subject)
    {
        tentative.clear();
        tentativeProblem.clear();
        if (kind == Plain)
            settlePlain(subject);
        else if (kind == Pattern)
            settlePattern(subject);
    }

    void settlePlain(const QString &subject)
    {
        const int size = subject.size();
        while (!done) {
            const int at = subject.indexOf(needle, resume, Qt::CaseSensitive);
            if (at < 0)
                break;
            if (settled.size() >= limit) {
                done = true;
                problem = problemForCount();
                break;
            }
            settled.append({ at, needle.size() });
            resume = at + needle.size();
        }
        // No occurrence begins before the last needle-length stretch of the text.
        if (!done)
            resume = qMax(resume, size - needle.size() + 1);
    }

    void settlePattern(const QString &subject)
    {
        const int size = subject.size();
        while (!done && resume <= size) {
            const QRegularExpressionMatch match =
                    expression.match(subject, resume, QRegularExpression::PartialPreferFirstMatch,
                                     QRegularExpression::DontCheckSubjectStringMatchOption);
            if (!match.isValid()) {
                // A failed call fails the same way with more text: the limit was hit before
                // the end was reached. It is counted once, wherever the search waits.
                if (failedAt != resume) {
                    failedAt = resume;
                    ++failures;
                    failed(problem);
                    if (failures >= FailureLimit) {
                        done = true;
                        problem = QStringLiteral("hit the matching limit %1 times; the rest are "
                                                 "not searched")
                                          .arg(FailureLimit);
                        break;
                    }
                }
                const int next = afterFailure(subject, resume);
                if (next < 0)
                    break; // waits for the end of the failing line
                resume = next;
                continue;
            }
            if (match.hasPartialMatch()) {
                // The engine may name the second half of a pair (an assertion that looked at
                // the last code unit); the search resumes at the character's start.
                int start = match.capturedStart(0);
                if (insidePair(subject, start))
                    --start;
                if (!tiedToOffset)
                    resume = qMax(resume, start);
                break;
            }
            if (!match.hasMatch()) {
                if (!tiedToOffset)
                    resume = size;
                break;
            }
            const int start = match.capturedStart(0);
            const int end = match.capturedEnd(0);
            // A match that reaches the end may still grow; it stays open.
            if (end >= size)
                break;
            if (settled.size() >= limit) {
                done = true;
                if (problem.isEmpty() || problem == problemForLimit())
                    problem = problemForCount();
                break;
            }
            settled.append({ start, end - start });
            resume = nextOffset(subject, start, end);
        }
    }

    // The occurrences from the frontier to the end of the text as it is now.
    void searchTentative(const QString &subject)
    {
        if (done)
            return;
        if (kind == Plain) {
            int from = resume;
            for (;;) {
                const int at = subject.indexOf(needle, from, Qt::CaseSensitive);
                if (at < 0)
                    break;
                if (count() >= limit) {
                    tentativeProblem = problemForCount();
                    break;
                }
                tentative.append({ at, needle.size() });
                from = at + needle.size();
            }
            return;
        }
        if (kind != Pattern)
            return;
        const int size = subject.size();
        int offset = resume;
        while (offset <= size) {
            const QRegularExpressionMatch match =
                    expression.match(subject, offset, QRegularExpression::NormalMatch,
                                     QRegularExpression::DontCheckSubjectStringMatchOption);
            if (!match.isValid()) {
                failed(tentativeProblem);
                offset = afterFailure(subject, offset);
                if (offset < 0)
                    break;
                continue;
            }
            if (!match.hasMatch())
                break;
            if (count() >= limit) {
                tentativeProblem = problemForCount();
                break;
            }
            const int start = match.capturedStart(0);
            const int end = match.capturedEnd(0);
            tentative.append({ start, end - start });
            offset = nextOffset(subject, start, end);
        }
    }

    QString currentProblem() const
    {
        if (!problem.isEmpty() && problem != problemForLimit())
            return problem;
        if (!tentativeProblem.isEmpty() && tentativeProblem != problemForLimit())
            return tentativeProblem;
        return problem.isEmpty() ? tentativeProblem : problem;
    }

    Kind kind = Unused;
    bool tiedToOffset = false;
    QString needle;
    QRegularExpression expression;
    int limit = OccurrenceLimit;
    QVector<Found> settled; // no later text changes these
    QVector<Found> tentative; // from the frontier to the end of the text as it is now
    int resume = 0; // where a change of the occurrences can begin
    bool done = false; // no further occurrence is searched
    int failures = 0;
    int failedAt = -1;
    QString problem;
    QString tentativeProblem;
};

namespace {

using Search = TransactionExtraction::MarkerSearch;

// How one marker's next occurrence is seen by a merge that may only use what no later text
// can change: known (a settled occurrence before the frontier), none left for good, or
// unknown (it may come, at the frontier or later).
enum class Head { Known, None, Unknown };

struct MergeView
{
    const QVector<Search *> &searches;
    const QVector<int> &cursors;
    bool settledOnly;
    int frontier;

    Head head(int marker) const
    {
        const Search *search = searches[marker];
        const int cursor = cursors[marker];
        if (!settledOnly)
            return cursor < search->count() ? Head::Known : Head::None;
        if (cursor < search->settled.size() && search->settled.at(cursor).start < frontier)
            return Head::Known;
        if (search->frontier() == Never && cursor >= search->settled.size())
            return Head::None;
        return Head::Unknown;
    }

    const Search::Found &found(int marker) const { return searches[marker]->at(cursors[marker]); }

    // True when marker a's next occurrence should come out after marker b's. Sets inexact
    // when the answer could differ once the unknown occurrences are known.
    bool ranksLower(int a, int b, bool *inexact) const
    {
        const Head hb = head(b);
        if (hb != Head::Known) {
            if (hb == Head::Unknown && head(a) != Head::Known && inexact)
                *inexact = true;
            return false;
        }
        if (head(a) != Head::Known)
            return true;
        const Search::Found &x = found(a);
        const Search::Found &y = found(b);
        return y.start < x.start || (y.start == x.start && y.length < x.length);
    }
};

// The merge's heap of marker indices, kept by hand so that occurrences found by several
// markers at once always come out in the same order.
using HeapEntries = QVarLengthArray<int, 8>;

struct Heap
{
    HeapEntries &entries;
    const MergeView &view;
    bool inexact = false;

    void push(int marker)
    {
        entries.append(marker);
        siftUp(entries.size() - 1, marker);
    }

    void pop()
    {
        if (entries.size() < 2) {
            entries.clear();
            return;
        }
        const int last = entries.last();
        entries.removeLast();
        const int size = entries.size();
        int hole = 0;
        while (2 * hole + 2 < size) {
            int child = 2 * hole + 2;
            if (view.ranksLower(entries[child], entries[child - 1], &inexact))
                --child;
            entries[hole] = entries[child];
            hole = child;
        }
        if (2 * hole + 1 < size) {
            entries[hole] = entries[2 * hole + 1];
            hole = 2 * hole + 1;
        }
        siftUp(hole, last);
    }

    void siftUp(int hole, int marker)
    {
        while (hole > 0) {
            const int parent = (hole - 1) / 2;
            if (!view.ranksLower(entries[parent], marker, &inexact))
                break;
            entries[hole] = entries[parent];
            hole = parent;
        }
        entries[hole] = marker;
    }
};

} // namespace

TransactionExtraction::TransactionExtraction() = default;

TransactionExtraction::~TransactionExtraction()
{
    qDeleteAll(searches);
}

void TransactionExtraction::setMarkers(const QList<TransactionMarker> &markers)
{
    markerList = markers;
    reset();
}

void TransactionExtraction::reset()
{
    qDeleteAll(searches);
    searches.clear();
    for (const TransactionMarker &marker : qAsConst(markerList))
        searches.append(new MarkerSearch(marker));
    settledMerge = MergeState();
    settledMerge.cursors.fill(0, searches.size());
    settledAssembly = AssemblyState();
    settledTransactions = 0;
    subject.clear();
    transactionList.clear();
    placeList.clear();
    firstChangedIndex = 0;
    textSize = 0;
    initialized = false;
    dropped = false;
}

QString TransactionExtraction::problem(int marker) const
{
    if (marker < 0 || marker >= searches.size())
        return QString();
    return searches[marker]->currentProblem();
}

QStringList TransactionExtraction::problems() const
{
    QStringList result;
    for (int i = 0; i < searches.size(); ++i)
        result << problem(i);
    return result;
}

void TransactionExtraction::assemble(AssemblyState &state, const Occurrence &occurrence,
                                     const QString &text, QList<TransactionText> &list,
                                     QVector<TransactionPlace> &places) const
{
    const int previousEnd = state.previousStart + state.previousLength;
    TransactionText transaction;
    TransactionPlace place;
    transaction.leadingText = state.pending;
    state.pending.clear();
    if (occurrence.marker != Start) {
        if (state.open) {
            transaction.startMarker = text.mid(state.previousStart, state.previousLength);
            place.position = state.pendingPosition;
            place.startMarker = state.openStart;
        } else {
            place.position = qMin(previousEnd, occurrence.start);
        }
        transaction.body = between(text, previousEnd, occurrence.start);
        transaction.endMarker = text.mid(occurrence.start, occurrence.length);
        place.endMarker = occurrence.start;
        place.canceled = markerList.at(occurrence.marker).usage == Canceled;
        list.append(transaction);
        places.append(place);
        state.lastTransactionEnd = occurrence.start + occurrence.length;
        state.open = false;
    } else if (state.open) {
        // This Start closes the open transaction and opens the next one at once.
        transaction.startMarker = text.mid(state.previousStart, state.previousLength);
        transaction.body = between(text, previousEnd, occurrence.start);
        place.position = state.pendingPosition;
        place.startMarker = state.openStart;
        list.append(transaction);
        places.append(place);
        state.lastTransactionEnd = qMax(previousEnd, occurrence.start);
        state.pendingPosition = occurrence.start;
        state.openStart = occurrence.start;
    } else {
        state.pending = between(text, previousEnd, occurrence.start);
        state.pendingPosition = qMin(previousEnd, occurrence.start);
        state.openStart = occurrence.start;
        state.open = true;
    }
    state.previousStart = occurrence.start;
    state.previousLength = occurrence.length;
}

void TransactionExtraction::update(const QString &text)
{
    const int size = text.size();
    // Until the text needs repair, the engine searches the text itself.
    if (!subject.isEmpty() || hasUnpairedSurrogate(text, textSize - 1))
        appendRepaired(subject, text, subject.size());
    const QString &searched = subject.isEmpty() ? text : subject;
    textSize = size;

    int frontier = Never;
    for (MarkerSearch *search : qAsConst(searches)) {
        search->settle(searched);
        frontier = qMin(frontier, search->frontier());
    }
    for (MarkerSearch *search : qAsConst(searches))
        search->searchTentative(searched);

    // Drop what the last update assembled past the settled transactions.
    const int previousSettled = settledTransactions;
    if (transactionList.size() > settledTransactions) {
        transactionList.erase(transactionList.begin() + settledTransactions, transactionList.end());
        placeList.resize(settledTransactions);
    }
    if (!transactionList.isEmpty() && !transactionList.last().trailingText.isEmpty())
        transactionList.last().trailingText.clear();

    // Merge and assemble what no later text can change.
    const int markers = searches.size();
    {
        const MergeView view{ searches, settledMerge.cursors, true, frontier };
        if (!initialized) {
            HeapEntries entries;
            Heap heap{ entries, view };
            for (int marker = 0; marker < markers; ++marker)
                heap.push(marker);
            if (!heap.inexact) {
                settledMerge.heap = entries;
                initialized = true;
            }
        }
        while (initialized && !settledMerge.heap.isEmpty()) {
            const int top = settledMerge.heap.first();
            if (view.head(top) != Head::Known)
                break;
            // Try the step on a copy: it is taken only where its comparisons hold for any
            // later text. With three markers, the two that are not taken may be compared
            // while neither is known: that only decides their order in the heap, and the next
            // step compares them again, with what is known then; where they tie there, they
            // have tied all along, as they did here.
            HeapEntries entries = settledMerge.heap;
            Heap heap{ entries, view };
            heap.pop();
            const bool lockstep = heap.inexact;
            if (lockstep && markers != 3)
                break;
            heap.inexact = false;
            const Search::Found found = view.found(top);
            ++settledMerge.cursors[top];
            heap.push(top);
            if (heap.inexact) {
                --settledMerge.cursors[top];
                break;
            }
            settledMerge.heap = entries;
            assemble(settledAssembly, { top, found.start, found.length }, text, transactionList,
                     placeList);
        }
    }
    settledTransactions = transactionList.size();

    // The rest, from the settled state to the end of the text as it is now.
    MergeState merge = settledMerge;
    AssemblyState assembly = settledAssembly;
    const MergeView view{ searches, merge.cursors, false, Never };
    Heap heap{ merge.heap, view };
    if (!initialized) {
        merge.heap.clear();
        merge.cursors.fill(0, markers);
        for (int marker = 0; marker < markers; ++marker)
            heap.push(marker);
    }
    while (!merge.heap.isEmpty() && view.head(merge.heap.first()) == Head::Known) {
        const int top = merge.heap.first();
        heap.pop();
        const Search::Found found = view.found(top);
        ++merge.cursors[top];
        heap.push(top);
        assemble(assembly, { top, found.start, found.length }, text, transactionList, placeList);
    }

    // After a final End this is everything behind it; after a final Start still open, it is
    // everything behind the last complete transaction, so no received text goes missing.
    if (!transactionList.isEmpty())
        transactionList.last().trailingText = text.mid(assembly.lastTransactionEnd);

    firstChangedIndex = dropped ? 0 : qMax(0, previousSettled - 1);
    dropped = false;
}

bool TransactionExtraction::dropFront(int transactions, int characters)
{
    if (transactions < 1 || transactions >= settledTransactions || characters <= 0
        || placeList.at(transactions).position != characters)
        return false;
    const AssemblyState &a = settledAssembly;
    if (a.previousStart < characters || a.lastTransactionEnd < characters
        || (a.open && (a.pendingPosition < characters || a.openStart < characters)))
        return false;
    // Every occurrence before the cut has been merged already.
    QVector<int> removed(searches.size(), 0);
    for (int k = 0; k < searches.size(); ++k) {
        const QVector<MarkerSearch::Found> &settled = searches[k]->settled;
        while (removed[k] < settled.size() && settled.at(removed[k]).start < characters)
            ++removed[k];
        if (removed[k] > settledMerge.cursors[k])
            return false;
    }
    for (int k = 0; k < searches.size(); ++k) {
        MarkerSearch *search = searches[k];
        search->settled.remove(0, removed[k]);
        for (MarkerSearch::Found &found : search->settled)
            found.start -= characters;
        search->tentative.clear();
        search->resume = qMax(0, search->resume - characters);
        if (search->failedAt >= 0)
            search->failedAt = qMax(-1, search->failedAt - characters);
        settledMerge.cursors[k] -= removed[k];
    }
    AssemblyState &b = settledAssembly;
    b.pendingPosition -= characters;
    b.openStart -= characters;
    b.previousStart -= characters;
    b.lastTransactionEnd -= characters;
    transactionList.erase(transactionList.begin(), transactionList.begin() + transactions);
    placeList.remove(0, transactions);
    for (TransactionPlace &place : placeList) {
        place.position -= characters;
        if (place.startMarker >= 0)
            place.startMarker -= characters;
        if (place.endMarker >= 0)
            place.endMarker -= characters;
    }
    settledTransactions -= transactions;
    if (!subject.isEmpty())
        subject.remove(0, characters);
    textSize -= characters;
    dropped = true;
    return true;
}

ExtractionResult extractTransactions(const QString &text, const QList<TransactionMarker> &markers)
{
    TransactionExtraction extraction;
    extraction.setMarkers(markers);
    extraction.update(text);
    ExtractionResult result;
    result.transactions = extraction.transactions();
    result.places = extraction.places();
    result.problems = extraction.problems();
    return result;
}
