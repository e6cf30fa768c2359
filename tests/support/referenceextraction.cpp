// SPDX-License-Identifier: Apache-2.0
#include "support/referenceextraction.h"

#include <QRegularExpression>
#include <QRegularExpressionMatch>

namespace TestSupport {

namespace {

struct Found
{
    int start;
    int length;
};

// The regular-expression engine takes valid UTF-16 only: a lone surrogate is searched as
// U+FFFD, in the same place.
QString searchable(const QString &text)
{
    QString result = text;
    for (int i = 0; i < result.size(); ++i) {
        const bool high = result.at(i).isHighSurrogate();
        const bool low = result.at(i).isLowSurrogate();
        const bool pairedHigh = high && i + 1 < result.size() && result.at(i + 1).isLowSurrogate();
        const bool pairedLow = low && i > 0 && text.at(i - 1).isHighSurrogate();
        if ((high && !pairedHigh) || (low && !pairedLow))
            result[i] = QChar(QChar::ReplacementCharacter);
    }
    return result;
}

QVector<Found> occurrences(const QString &text, const TransactionMarker &marker)
{
    QVector<Found> list;
    if (marker.text.isEmpty())
        return list;
    if (marker.matchType == MatchType::String) {
        for (int at = text.indexOf(marker.text); at >= 0;
             at = text.indexOf(marker.text, at + marker.text.size()))
            list.append({ at, int(marker.text.size()) });
        return list;
    }
    const QRegularExpression expression(marker.text);
    if (!expression.isValid())
        return list;
    const QString subject = searchable(text);
    int offset = 0;
    while (offset <= subject.size()) {
        const QRegularExpressionMatch match = expression.match(subject, offset);
        if (!match.hasMatch())
            break;
        list.append({ int(match.capturedStart(0)), int(match.capturedLength(0)) });
        offset = qMax(int(match.capturedEnd(0)), int(match.capturedStart(0)) + 1);
        // One past an empty match never lands between the halves of a pair.
        if (offset < subject.size() && subject.at(offset).isLowSurrogate()
            && subject.at(offset - 1).isHighSurrogate() && match.capturedLength(0) == 0)
            ++offset;
    }
    return list;
}

// The merge of all occurrences by start, then length, through a heap of marker indices kept
// in an array, exactly as the rules have it, so that ties come out in the same order.
struct Merge
{
    QVector<QVector<Found>> lists;
    QVector<int> cursors;
    QVector<int> heap;

    bool has(int marker) const { return cursors[marker] < lists[marker].size(); }
    const Found &current(int marker) const { return lists[marker][cursors[marker]]; }

    bool ranksLower(int a, int b) const
    {
        if (!has(b))
            return false;
        if (!has(a))
            return true;
        const Found &x = current(a);
        const Found &y = current(b);
        // A full tie goes by marker (Start, End, Canceled), not by the heap's history: with the
        // history, the transactions kept after the cap dropped the oldest data would differ
        // from the whole stream's.
        return y.start < x.start
                || (y.start == x.start && (y.length < x.length || (y.length == x.length && b < a)));
    }

    void placeFrom(int hole, int marker)
    {
        while (hole > 0 && ranksLower(heap[(hole - 1) / 2], marker)) {
            heap[hole] = heap[(hole - 1) / 2];
            hole = (hole - 1) / 2;
        }
        heap[hole] = marker;
    }

    void push(int marker)
    {
        heap.append(marker);
        placeFrom(heap.size() - 1, marker);
    }

    void pop()
    {
        if (heap.size() < 2) {
            heap.clear();
            return;
        }
        const int last = heap.takeLast();
        int hole = 0;
        for (;;) {
            const int left = 2 * hole + 1;
            const int right = 2 * hole + 2;
            if (right < heap.size()) {
                const int child = ranksLower(heap[right], heap[left]) ? left : right;
                heap[hole] = heap[child];
                hole = child;
            } else if (left < heap.size()) {
                heap[hole] = heap[left];
                hole = left;
                break;
            } else {
                break;
            }
        }
        placeFrom(hole, last);
    }
};

// Where occurrences overlap, the stretch between them counts as empty.
QString between(const QString &text, int from, int to)
{
    return to > from ? text.mid(from, to - from) : QString();
}

} // namespace

ReferenceResult referenceExtraction(const QString &text, const QList<TransactionMarker> &markers)
{
    Merge merge;
    int total = 0;
    for (const TransactionMarker &marker : markers) {
        merge.lists.append(occurrences(text, marker));
        total += merge.lists.last().size();
    }
    merge.cursors.fill(0, markers.size());
    for (int marker = 0; marker < markers.size(); ++marker)
        merge.push(marker);

    ReferenceResult result;
    QString pending;
    int pendingAt = 0; // where pending (or an empty leading text) begins
    bool open = false;
    int openedAt = -1;
    int previousStart = 0;
    int previousLength = 0;
    int lastEnd = 0; // where the last complete transaction ends
    bool lastWasStart = false;
    for (int merged = 0; merged < total; ++merged) {
        const int marker = merge.heap.first();
        merge.pop();
        const Found occurrence = merge.current(marker);
        ++merge.cursors[marker];
        merge.push(marker);

        const int previousEnd = previousStart + previousLength;
        TransactionText t;
        t.leadingText = pending;
        pending.clear();
        const bool isStart = marker == 0;
        if (!isStart || open) {
            int position;
            int startMarker = -1;
            if (open) {
                t.startMarker = text.mid(previousStart, previousLength);
                position = pendingAt;
                startMarker = openedAt;
            } else {
                position = qMin(previousEnd, occurrence.start);
            }
            t.body = between(text, previousEnd, occurrence.start);
            if (!isStart)
                t.endMarker = text.mid(occurrence.start, occurrence.length);
            result.transactions.append(t);
            result.positions.append(position);
            result.startMarkers.append(startMarker);
            result.endMarkers.append(isStart ? -1 : occurrence.start);
            if (isStart) {
                // This Start closes the open transaction and opens the next one.
                lastEnd = qMax(previousEnd, occurrence.start);
                pendingAt = occurrence.start;
                openedAt = occurrence.start;
            } else {
                lastEnd = occurrence.start + occurrence.length;
                open = false;
            }
        } else {
            pending = between(text, previousEnd, occurrence.start);
            pendingAt = qMin(previousEnd, occurrence.start);
            openedAt = occurrence.start;
            open = true;
        }
        previousStart = occurrence.start;
        previousLength = occurrence.length;
        lastWasStart = isStart;
    }
    // After a final End, everything behind it; after a final Start still open, everything behind
    // the last complete transaction, so that no text is left out.
    if (!result.transactions.isEmpty())
        result.transactions.last().trailingText =
                text.mid(lastWasStart ? lastEnd : previousStart + previousLength);
    return result;
}

QString differenceFromReference(const ReferenceResult &reference,
                                const QList<TransactionText> &transactions,
                                const QVector<int> &positions, const QVector<int> &startMarkers,
                                const QVector<int> &endMarkers)
{
    if (transactions.size() != reference.transactions.size())
        return QStringLiteral("%1 transactions, the reference has %2")
                .arg(transactions.size())
                .arg(reference.transactions.size());
    for (int i = 0; i < transactions.size(); ++i) {
        const TransactionText &a = transactions.at(i);
        const TransactionText &b = reference.transactions.at(i);
        if (a.leadingText != b.leadingText || a.startMarker != b.startMarker || a.body != b.body
            || a.endMarker != b.endMarker || a.trailingText != b.trailingText)
            return QStringLiteral("transaction %1 differs from the reference").arg(i);
        if (positions.value(i) != reference.positions.at(i)
            || startMarkers.value(i) != reference.startMarkers.at(i)
            || endMarkers.value(i) != reference.endMarkers.at(i))
            return QStringLiteral("transaction %1 lies elsewhere than in the reference").arg(i);
    }
    return QString();
}

} // namespace TestSupport
