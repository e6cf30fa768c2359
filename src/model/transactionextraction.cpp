// SPDX-License-Identifier: Apache-2.0
#include "model/transactionextraction.h"

#include "model/markersearch.h"
#include "model/occurrencemerge.h"
#include "model/piecestore.h"
#include "model/textrepair.h"
#include "model/transactionassembly.h"

struct TransactionExtraction::Engine
{
    QVector<MarkerSearch *> searches;
    OccurrenceMerge settledMerge;
    TransactionAssembly settledAssembly;
    int frontier = MarkerSearch::Never;
    PieceStore store; // after changeMarkers(), until the next update()
};

TransactionExtraction::TransactionExtraction() : engine(new Engine) { }

TransactionExtraction::~TransactionExtraction()
{
    qDeleteAll(engine->searches);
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
            kept[i] = engine->searches[i];
            engine->searches[i] = nullptr;
        }
    }
    PieceStore earlier;
    earlier.take(transactionList, placeList);
    const QString keptSubject = subject;
    const int keptSize = textSize;
    markerList = markers;
    reset();
    std::swap(engine->store, earlier);
    for (int i = 0; i < kept.size(); ++i) {
        if (kept[i]) {
            delete engine->searches[i];
            engine->searches[i] = kept[i];
        }
    }
    subject = keptSubject;
    textSize = keptSize;
}

void TransactionExtraction::reset()
{
    qDeleteAll(engine->searches);
    engine->searches.clear();
    for (const TransactionMarker &marker : qAsConst(markerList))
        engine->searches.append(new MarkerSearch(marker));
    engine->settledMerge.reset(engine->searches.size());
    engine->settledAssembly = TransactionAssembly();
    settledTransactions = 0;
    subject.clear();
    transactionList.clear();
    placeList.clear();
    firstChangedIndex = 0;
    open = false;
    textSize = 0;
    dropped = false;
    trailing.clear();
    trailingFrom = -1;
    earlierList.clear();
    earlierPlaces.clear();
    engine->store.clear();
}

QString TransactionExtraction::problem(int marker) const
{
    if (marker < 0 || marker >= engine->searches.size())
        return QString();
    return engine->searches[marker]->currentProblem();
}

int TransactionExtraction::occurrences(int marker) const
{
    if (marker < 0 || marker >= engine->searches.size()
        || engine->searches[marker]->kind == MarkerSearch::Unused)
        return -1;
    return engine->searches[marker]->count();
}

QStringList TransactionExtraction::problems() const
{
    QStringList result;
    for (int i = 0; i < engine->searches.size(); ++i)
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

    engine->frontier = MarkerSearch::Never;
    for (MarkerSearch *search : qAsConst(engine->searches)) {
        search->settle(searched);
        engine->frontier = qMin(engine->frontier, search->frontier());
    }
    for (MarkerSearch *search : qAsConst(engine->searches))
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
                                 engine->store.isEmpty() ? nullptr : &engine->store };
    engine->settledMerge.mergeSettled(engine->searches, engine->frontier,
                                      [&](int marker, const MarkerOccurrence &occurrence) {
                                          engine->settledAssembly.take(
                                                  marker, isCanceling(marker), occurrence, text,
                                                  transactionList, placeList, earlier);
                                      });
    settledTransactions = transactionList.size();

    TransactionAssembly assembly = engine->settledAssembly;
    engine->settledMerge.mergeRest(engine->searches,
                                   [&](int marker, const MarkerOccurrence &occurrence) {
                                       assembly.take(marker, isCanceling(marker), occurrence, text,
                                                     transactionList, placeList, earlier);
                                   });
    open = assembly.isOpen();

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
    engine->store.clear();
}

bool TransactionExtraction::dropFront(int transactions, int characters)
{
    if (transactions < 1 || transactions >= settledTransactions || characters <= 0
        || placeList.at(transactions).position != characters
        || !engine->settledAssembly.holdsNothingBefore(characters))
        return false;
    // Where occurrences overlap, a transaction may begin before the one in front of it ends:
    // that one's end marker would be cut.
    const TransactionPlace &before = placeList.at(transactions - 1);
    if (before.endMarker >= 0
        && before.endMarker + transactionList.at(transactions - 1).endMarker.size() > characters)
        return false;
    // A pattern may look behind or anchor at the start: what is kept is searched again, as a
    // capture that started there would be.
    for (const MarkerSearch *search : qAsConst(engine->searches)) {
        if (search->kind == MarkerSearch::Pattern)
            return false;
    }
    // Every occurrence before the cut has been merged already.
    QVector<int> removed(engine->searches.size(), 0);
    for (int k = 0; k < engine->searches.size(); ++k) {
        removed[k] = engine->searches[k]->settledBefore(characters);
        if (removed[k] > engine->settledMerge.taken(k))
            return false;
    }
    for (int k = 0; k < engine->searches.size(); ++k) {
        engine->searches[k]->dropFront(removed[k], characters);
        engine->settledMerge.forget(k, removed[k]);
    }
    engine->settledAssembly.dropFront(characters);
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
    for (const MarkerSearch *search : qAsConst(engine->searches))
        resumes.append(search->kind == MarkerSearch::Plain && !search->done ? search->resume : -1);
    return resumes;
}

bool TransactionExtraction::canCutAt(int position, int textSize) const
{
    for (const MarkerSearch *search : qAsConst(engine->searches)) {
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
    result.endsOpen = extraction.endsOpen();
    return result;
}
