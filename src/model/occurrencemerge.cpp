// SPDX-License-Identifier: Apache-2.0
#include "model/occurrencemerge.h"

namespace {

// How one marker's next occurrence is seen by a merge that may only use what no later text
// can change: known (a settled occurrence before the frontier), none left for good, or
// unknown (it may come, at the frontier or later).
enum class Head { Known, None, Unknown };

struct MergeView
{
    const QVector<MarkerSearch *> &searches;
    const QVector<int> &cursors;
    bool settledOnly;
    int frontier;

    Head head(int marker) const
    {
        const MarkerSearch *search = searches[marker];
        const int cursor = cursors[marker];
        if (!settledOnly)
            return cursor < search->count() ? Head::Known : Head::None;
        if (cursor < search->settled.size() && search->settled.at(cursor).start < frontier)
            return Head::Known;
        if (search->frontier() == MarkerSearch::Never && cursor >= search->settled.size())
            return Head::None;
        return Head::Unknown;
    }

    const MarkerOccurrence &found(int marker) const
    {
        return searches[marker]->at(cursors[marker]);
    }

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
        const MarkerOccurrence &x = found(a);
        const MarkerOccurrence &y = found(b);
        // A full tie goes by marker (Start, End, Canceled), not by the heap's history: with the
        // history, the transactions kept after the cap dropped the oldest data would differ
        // from the whole stream's.
        return y.start < x.start
                || (y.start == x.start && (y.length < x.length || (y.length == x.length && b < a)));
    }
};

using HeapEntries = OccurrenceMerge::HeapEntries;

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

void OccurrenceMerge::reset(int markers)
{
    heap.clear();
    cursors.fill(0, markers);
    initialized = false;
}

void OccurrenceMerge::mergeSettled(const QVector<MarkerSearch *> &searches, int frontier,
                                   const Take &take)
{
    const int markers = searches.size();
    const MergeView view{ searches, cursors, true, frontier };
    if (!initialized) {
        HeapEntries entries;
        Heap start{ entries, view };
        for (int marker = 0; marker < markers; ++marker)
            start.push(marker);
        if (start.inexact)
            return;
        heap = entries;
        initialized = true;
    }
    while (!heap.isEmpty()) {
        const int top = heap.first();
        if (view.head(top) != Head::Known)
            break;
        // Try the step on a copy: it is taken only where its comparisons hold for any later
        // text. With three markers, the two that are not taken may be compared while neither
        // is known: that only decides their order in the heap, and the next step compares
        // them again, with what is known then; where they tie there, they have tied all along,
        // as they did here.
        HeapEntries entries = heap;
        Heap step{ entries, view };
        step.pop();
        if (step.inexact && markers != 3)
            break;
        step.inexact = false;
        const MarkerOccurrence found = view.found(top);
        ++cursors[top];
        step.push(top);
        if (step.inexact) {
            --cursors[top];
            break;
        }
        heap = entries;
        take(top, found);
    }
}

void OccurrenceMerge::mergeRest(const QVector<MarkerSearch *> &searches, const Take &take) const
{
    const int markers = searches.size();
    HeapEntries entries = heap;
    QVector<int> restCursors = cursors;
    const MergeView view{ searches, restCursors, false, MarkerSearch::Never };
    Heap rest{ entries, view };
    if (!initialized) {
        entries.clear();
        restCursors.fill(0, markers);
        for (int marker = 0; marker < markers; ++marker)
            rest.push(marker);
    }
    while (!entries.isEmpty() && view.head(entries.first()) == Head::Known) {
        const int top = entries.first();
        rest.pop();
        const MarkerOccurrence found = view.found(top);
        ++restCursors[top];
        rest.push(top);
        take(top, found);
    }
}
