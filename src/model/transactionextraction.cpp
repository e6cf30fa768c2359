// SPDX-License-Identifier: Apache-2.0
#include "model/transactionextraction.h"

#include "model/textrepair.h"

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

void TransactionExtraction::changeMarkers(const QList<TransactionMarker> &markers)
{
    QVector<MarkerSearch *> kept(markers.size(), nullptr);
    for (int i = 0; i < markers.size() && i < markerList.size(); ++i) {
        const TransactionMarker &before = markerList.at(i);
        const TransactionMarker &after = markers.at(i);
        if (before.text == after.text && before.matchType == after.matchType) {
            kept[i] = searches[i];
            searches[i] = nullptr;
        }
    }
    PieceStore earlier;
    earlier.take(transactionList, placeList);
    const QString keptSubject = subject;
    const int keptSize = textSize;
    markerList = markers;
    reset();
    std::swap(store, earlier);
    for (int i = 0; i < kept.size(); ++i) {
        if (kept[i]) {
            delete searches[i];
            searches[i] = kept[i];
        }
    }
    subject = keptSubject;
    textSize = keptSize;
}

void TransactionExtraction::reset()
{
    qDeleteAll(searches);
    searches.clear();
    for (const TransactionMarker &marker : qAsConst(markerList))
        searches.append(new MarkerSearch(marker));
    settledMerge.reset(searches.size());
    settledAssembly = TransactionAssembly();
    settledTransactions = 0;
    subject.clear();
    transactionList.clear();
    placeList.clear();
    firstChangedIndex = 0;
    textSize = 0;
    dropped = false;
    trailing.clear();
    trailingFrom = -1;
    earlierList.clear();
    earlierPlaces.clear();
    store.clear();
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

void TransactionExtraction::search(const QString &text)
{
    // Until the text needs repair, the engine searches the text itself.
    if (!subject.isEmpty()
        || findUnpairedSurrogate(text.constData(), text.size(), textSize - 1) >= 0)
        appendRepaired(subject, text, subject.size());
    const QString &searched = subject.isEmpty() ? text : subject;
    textSize = text.size();

    frontier = MarkerSearch::Never;
    for (MarkerSearch *search : qAsConst(searches)) {
        search->settle(searched);
        frontier = qMin(frontier, search->frontier());
    }
    for (MarkerSearch *search : qAsConst(searches))
        search->searchTentative(searched);
}

void TransactionExtraction::dropUnsettled()
{
    if (transactionList.size() > settledTransactions) {
        if (!dropped) {
            earlierBase = settledTransactions;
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
}

bool TransactionExtraction::isCanceling(int marker) const
{
    return markerList.at(marker).usage == MarkerUsage::Canceled;
}

void TransactionExtraction::update(const QString &text)
{
    search(text);
    const int previousSettled = settledTransactions;
    dropUnsettled();

    const EarlierPieces earlier{ &earlierList, &earlierPlaces, earlierBase,
                                 store.isEmpty() ? nullptr : &store };
    settledMerge.mergeSettled(searches, frontier,
                              [&](int marker, const MarkerOccurrence &occurrence) {
                                  settledAssembly.take(marker, isCanceling(marker), occurrence,
                                                       text, transactionList, placeList, earlier);
                              });
    settledTransactions = transactionList.size();

    TransactionAssembly assembly = settledAssembly;
    settledMerge.mergeRest(searches, [&](int marker, const MarkerOccurrence &occurrence) {
        assembly.take(marker, isCanceling(marker), occurrence, text, transactionList, placeList,
                      earlier);
    });

    // After a final End this is everything behind it; after a final Start still open, it is
    // everything behind the last complete transaction, so no received text goes missing.
    if (!transactionList.isEmpty()) {
        // Mostly the same stretch as last time, grown at its end: appended to, not copied
        // again, so that an arrival does not cost what lies behind the last transaction.
        const int from = assembly.lastTransactionEnd();
        if (from != trailingFrom || trailingFrom + trailing.size() > text.size()) {
            trailing = text.mid(from);
            trailingFrom = from;
        } else {
            trailing.append(text.midRef(trailingFrom + trailing.size()));
        }
        transactionList.last().trailingText = trailing;
    }

    // Kept while no transaction is open: one that appears again later (a tentative match
    // that went on to a later end) takes over its pieces instead of copying them again.
    if (transactionList.size() > settledTransactions) {
        earlierList.clear();
        earlierPlaces.clear();
    }
    firstChangedIndex = dropped ? 0 : qMax(0, previousSettled - 1);
    dropped = false;
    store.clear();
}

bool TransactionExtraction::dropFront(int transactions, int characters)
{
    if (transactions < 1 || transactions >= settledTransactions || characters <= 0
        || placeList.at(transactions).position != characters
        || !settledAssembly.holdsNothingBefore(characters))
        return false;
    // Where occurrences overlap, a transaction may begin before the one in front of it ends:
    // that one's end marker would be cut.
    const TransactionPlace &before = placeList.at(transactions - 1);
    if (before.endMarker >= 0
        && before.endMarker + transactionList.at(transactions - 1).endMarker.size() > characters)
        return false;
    // A pattern may look behind or anchor at the start: what is kept is searched again, as a
    // capture that started there would be.
    for (const MarkerSearch *search : qAsConst(searches)) {
        if (search->kind == MarkerSearch::Pattern)
            return false;
    }
    // Every occurrence before the cut has been merged already.
    QVector<int> removed(searches.size(), 0);
    for (int k = 0; k < searches.size(); ++k) {
        removed[k] = searches[k]->settledBefore(characters);
        if (removed[k] > settledMerge.taken(k))
            return false;
    }
    for (int k = 0; k < searches.size(); ++k) {
        searches[k]->dropFront(removed[k], characters);
        settledMerge.forget(k, removed[k]);
    }
    settledAssembly.dropFront(characters);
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
    earlierList.clear();
    earlierPlaces.clear();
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

QVector<int> TransactionExtraction::plainResumes() const
{
    QVector<int> resumes;
    for (const MarkerSearch *search : searches)
        resumes.append(search->kind == MarkerSearch::Plain && !search->done ? search->resume : -1);
    return resumes;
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
            const MarkerOccurrence &found = search->at(low - 1);
            if (found.start + found.length > position)
                return false;
        }
    }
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
