#include "model/transactionextraction.h"

#include <QCoreApplication>
#include <QRegularExpressionMatch>
#include <QStringRef>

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
            problem = QCoreApplication::translate("TransactionExtraction", "%1 at offset %2")
                              .arg(plainPattern.errorString(),
                                   QString::number(plainPattern.patternErrorOffset()));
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
        // Looking for the line that fails on its own, the engine must try every start: its
        // quick checks (a character the match needs is not in the line) would pass over it.
        probeExpression.setPattern(
                QStringLiteral("(*LIMIT_MATCH=%1)(*NO_START_OPT)").arg(MatchLimit) + marker.text);
        if (!probeExpression.isValid())
            probeExpression = expression;
        probeExpression.optimize();
        const QRegularExpressionMatch probe =
                expression.match(QStringLiteral("\x01\x01"), 1, QRegularExpression::NormalMatch,
                                 QRegularExpression::AnchoredMatchOption);
        if (probe.hasMatch() && probe.capturedLength(0) == 0) {
            limit = EmptyMatchOccurrenceLimit;
            problem = QCoreApplication::translate(
                    "TransactionExtraction",
                    "matches the empty string: every position becomes a transaction");
        }
    }

    int frontier() const { return kind == Unused || done ? Never : resume; }
    int count() const { return settled.size() + tentative.size(); }
    const Found &at(int index) const
    {
        return index < settled.size() ? settled.at(index) : tentative.at(index - settled.size());
    }

    QString problemForCount() const
    {
        return QCoreApplication::translate("TransactionExtraction",
                                           "more than %1 occurrences; the rest are not searched")
                .arg(limit);
    }

    // Extends the occurrences that no later text can change, up to where a change can begin.
    void settle(const QString &subject)
    {
        tentative.clear();
        tentativeProblem.clear();
        tentativeFailures = 0;
        tentativeOverlong = 0;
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

    Step step(const QString &subject, int offset, bool settling) const
    {
        const int size = subject.size();
        const int windowEnd = size - offset > MatchWindow ? offset + MatchWindow : size;
        const bool last = windowEnd == size;
        const QStringRef window(&subject, 0, windowEnd);
        const QRegularExpressionMatch match =
                expression.match(window, offset,
                                 last && !settling ? QRegularExpression::NormalMatch
                                                   : QRegularExpression::PartialPreferFirstMatch,
                                 QRegularExpression::DontCheckSubjectStringMatchOption);
        if (!match.isValid())
            return failedLine(subject, offset, windowEnd, settling);
        if (match.hasPartialMatch()) {
            // The engine may name the second half of a pair (an assertion that looked at the
            // last code unit); the search resumes at the character's start.
            int start = match.capturedStart(0);
            if (insidePair(subject, start))
                --start;
            if (tiedToOffset || start <= offset)
                start = offset;
            if (last)
                return { Step::Wait, start };
            if (start > offset)
                return { Step::Move, start };
            if (tiedToOffset)
                return { Step::End, offset };
            return { Step::Skip, windowEnd, 0, true };
        }
        if (!match.hasMatch()) {
            if (tiedToOffset)
                return { settling ? Step::Wait : Step::End, offset };
            return last ? Step{ Step::End, size } : Step{ Step::Move, windowEnd };
        }
        const int start = match.capturedStart(0);
        const int end = match.capturedEnd(0);
        // A match that reaches the end may still grow; it stays open.
        if (settling && end >= size)
            return { Step::Wait, offset };
        return { Step::Match, start, end - start };
    }

    // A call from `offset` hit the matching limit. The line that fails on its own is skipped,
    // so that one hostile line costs one failure; where no line fails alone, the rest of the
    // window is.
    Step failedLine(const QString &subject, int offset, int windowEnd, bool settling) const
    {
        const bool last = windowEnd == subject.size();
        for (int line = offset; line < windowEnd;) {
            const int lineEnd = subject.indexOf(QLatin1Char('\n'), line);
            const bool complete = lineEnd >= 0 && lineEnd < windowEnd;
            if (!complete && last && settling)
                return { Step::Wait, offset };
            const int probeEnd = complete ? lineEnd + 1 : windowEnd;
            const QStringRef probe(&subject, 0, probeEnd);
            for (int at = line; at <= probeEnd;) {
                const QRegularExpressionMatch match = probeExpression.match(
                        probe, at,
                        complete || last ? QRegularExpression::NormalMatch
                                         : QRegularExpression::PartialPreferFirstMatch,
                        QRegularExpression::DontCheckSubjectStringMatchOption);
                if (!match.isValid())
                    return { Step::Skip, probeEnd };
                if (!match.hasMatch())
                    break;
                at = nextOffset(subject, match.capturedStart(0), match.capturedEnd(0));
            }
            line = probeEnd;
        }
        if (last && settling)
            return { Step::Wait, offset };
        return { Step::Skip, windowEnd };
    }

    // Counts a skipped stretch; false when the search stops there: after FailureLimit of them
    // the marker is not searched any further.
    bool skipped(const Step &s, bool settling)
    {
        if (settling)
            ++(s.overlong ? overlong : failures);
        else
            ++(s.overlong ? tentativeOverlong : tentativeFailures);
        if (failures + tentativeFailures + overlong + tentativeOverlong < FailureLimit)
            return true;
        const QString stop = QCoreApplication::translate(
                                     "TransactionExtraction",
                                     "hit the matching limit %1 times; the rest are not searched")
                                     .arg(FailureLimit);
        if (settling) {
            done = true;
            problem = stop;
        } else {
            tentativeProblem = stop;
        }
        return false;
    }

    void settlePattern(const QString &subject)
    {
        const int size = subject.size();
        while (!done && resume <= size) {
            const Step s = step(subject, resume, true);
            if (s.kind == Step::Wait) {
                resume = s.at;
                break;
            }
            if (s.kind == Step::End) {
                resume = s.at;
                break;
            }
            if (s.kind == Step::Move) {
                resume = s.at;
                continue;
            }
            if (s.kind == Step::Skip) {
                resume = s.at;
                if (!skipped(s, true))
                    break;
                continue;
            }
            if (settled.size() >= limit) {
                done = true;
                if (problem.isEmpty())
                    problem = problemForCount();
                break;
            }
            settled.append({ s.at, s.length });
            resume = nextOffset(subject, s.at, s.at + s.length);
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
            const Step s = step(subject, offset, false);
            if (s.kind == Step::End || s.kind == Step::Wait)
                break;
            if (s.kind == Step::Move || s.kind == Step::Skip) {
                offset = s.at;
                if (s.kind == Step::Skip && !skipped(s, false))
                    break;
                continue;
            }
            if (count() >= limit) {
                tentativeProblem = problemForCount();
                break;
            }
            tentative.append({ s.at, s.length });
            offset = nextOffset(subject, s.at, s.at + s.length);
        }
    }

    QString currentProblem() const
    {
        if (!problem.isEmpty())
            return problem;
        if (!tentativeProblem.isEmpty())
            return tentativeProblem;
        QStringList parts;
        const int lines = failures + tentativeFailures;
        if (lines == 1)
            parts << QCoreApplication::translate("TransactionExtraction",
                                                 "hit the matching limit on 1 line, which is "
                                                 "skipped");
        else if (lines > 1)
            parts << QCoreApplication::translate("TransactionExtraction",
                                                 "hit the matching limit on %1 lines, which are "
                                                 "skipped")
                             .arg(lines);
        const int stretches = overlong + tentativeOverlong;
        if (stretches > 0)
            parts << QCoreApplication::translate("TransactionExtraction",
                                                 "a match would need more than %1 characters; "
                                                 "%2 stretches of that size are skipped")
                             .arg(MatchWindow)
                             .arg(stretches);
        return parts.join(QStringLiteral("; "));
    }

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
    trailing.clear();
    trailingFrom = -1;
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
    // The pieces of the transaction the last update assembled at this index, where they cover
    // the same stretch of the same text: taken over instead of copied out of the text again
    // (the last transaction may be long, and its End marker still growing).
    const auto assembleFrom = [&](bool withStart, int bodyEnd, int endLength) {
        const int at = list.size() - earlierBase;
        const bool same = at >= 0 && at < earlierList.size()
                && earlierPlaces.at(at).position == place.position
                && earlierPlaces.at(at).startMarker == place.startMarker
                && earlierPlaces.at(at).endMarker == place.endMarker;
        const TransactionText *t = same ? &earlierList.at(at) : nullptr;
        const int startLength = withStart ? state.previousLength : 0;
        const int bodyLength = qMax(0, bodyEnd - previousEnd);
        transaction.leadingText =
                t && t->leadingText.size() == state.pending.size() ? t->leadingText : state.pending;
        if (withStart)
            transaction.startMarker = t && t->startMarker.size() == startLength
                    ? t->startMarker
                    : text.mid(state.previousStart, state.previousLength);
        transaction.body =
                t && t->body.size() == bodyLength ? t->body : between(text, previousEnd, bodyEnd);
        if (endLength > 0 || (t && !t->endMarker.isEmpty()))
            transaction.endMarker = t && t->endMarker.size() == endLength
                    ? t->endMarker
                    : text.mid(bodyEnd, endLength);
    };
    if (occurrence.marker != Start) {
        if (state.open) {
            place.position = state.pendingPosition;
            place.startMarker = state.openStart;
        } else {
            place.position = qMin(previousEnd, occurrence.start);
        }
        place.endMarker = occurrence.start;
        place.canceled = markerList.at(occurrence.marker).usage == Canceled;
        assembleFrom(state.open, occurrence.start, occurrence.length);
        state.pending.clear();
        list.append(transaction);
        places.append(place);
        state.lastTransactionEnd = occurrence.start + occurrence.length;
        state.open = false;
    } else if (state.open) {
        // This Start closes the open transaction and opens the next one at once.
        place.position = state.pendingPosition;
        place.startMarker = state.openStart;
        assembleFrom(true, occurrence.start, 0);
        state.pending.clear();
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
    earlierBase = settledTransactions;
    if (transactionList.size() > settledTransactions) {
        if (!dropped) {
            earlierList = transactionList.mid(settledTransactions);
            earlierPlaces = placeList.mid(settledTransactions);
            // The trailing text is grown in place; no other reference may hold it.
            earlierList.last().trailingText.clear();
        }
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
    if (!transactionList.isEmpty()) {
        // Mostly the same stretch as last time, grown at its end: appended to, not copied
        // again, so that an arrival does not cost what lies behind the last transaction.
        const int from = assembly.lastTransactionEnd;
        if (from != trailingFrom || trailingFrom + trailing.size() > size) {
            trailing = text.mid(from);
            trailingFrom = from;
        } else {
            trailing.append(text.midRef(trailingFrom + trailing.size()));
        }
        transactionList.last().trailingText = trailing;
    }

    earlierList.clear();
    earlierPlaces.clear();
    firstChangedIndex = dropped ? 0 : qMax(0, previousSettled - 1);
    dropped = false;
}

bool TransactionExtraction::canCutAt(int position, int textSize) const
{
    for (const MarkerSearch *search : searches) {
        if (search->kind == MarkerSearch::Plain && position > textSize - search->needle.size())
            return false;
        // One marker's occurrences do not overlap: only the last one starting before the
        // position can reach over it.
        int low = 0;
        int high = search->count();
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (search->at(middle).start < position)
                low = middle + 1;
            else
                high = middle;
        }
        if (low > 0) {
            const MarkerSearch::Found &found = search->at(low - 1);
            if (found.start + found.length > position)
                return false;
        }
    }
    return true;
}

bool TransactionExtraction::dropFront(int transactions, int characters)
{
    if (transactions < 1 || transactions >= settledTransactions || characters <= 0
        || placeList.at(transactions).position != characters)
        return false;
    // A pattern may look behind or anchor at the start: what is kept is searched again, as a
    // capture that started there would be.
    for (const MarkerSearch *search : qAsConst(searches)) {
        if (search->kind == MarkerSearch::Pattern)
            return false;
    }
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
    if (trailingFrom >= characters) {
        trailingFrom -= characters;
    } else {
        trailing.clear();
        trailingFrom = -1;
    }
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
