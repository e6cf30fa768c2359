// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/markersearch.h"

#include <QVarLengthArray>
#include <QVector>

#include <functional>

// The merge of all markers' occurrences into one sequence by start and, at equal start, by
// length, through a heap of marker indices kept by hand, so that occurrences found by several
// markers at once always come out in the same order. Its state after the occurrences that no
// later text can change is kept; the rest is merged afresh from there after every update.
class OccurrenceMerge
{
public:
    using Take = std::function<void(int marker, const MarkerOccurrence &occurrence)>;

    void reset(int markers);

    // Takes, in merged order, every further occurrence whose place in the sequence no later
    // text can change: a settled one before `frontier`, compared only where the comparison
    // holds for any text still to come.
    void mergeSettled(const QVector<MarkerSearch *> &searches, int frontier, const Take &take);
    // Takes every occurrence after the settled ones, settled or tentative, leaving the kept
    // state as it is.
    void mergeRest(const QVector<MarkerSearch *> &searches, const Take &take) const;

    // How many of the marker's occurrences the settled merge has taken.
    int taken(int marker) const { return cursors.at(marker); }
    // The settled merge forgets the first `count` occurrences it took of the marker.
    void forget(int marker, int count) { cursors[marker] -= count; }

    using HeapEntries = QVarLengthArray<int, 8>;

private:
    HeapEntries heap; // copied for every step tried; stays on the stack
    QVector<int> cursors;
    bool initialized = false;
};
