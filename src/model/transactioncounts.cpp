#include "model/transactioncounts.h"

#include "model/ruleenums.h"

#include <QRegularExpression>

namespace {

const TransactionMarker *markerOf(const QList<TransactionMarker> &markers, int usage)
{
    for (const TransactionMarker &m : markers) {
        if (m.usage == usage && !m.text.isEmpty())
            return &m;
    }
    return nullptr;
}

// Whether the occurrence text is one the marker finds.
bool isOccurrenceOf(const QString &occurrence, const TransactionMarker &marker)
{
    if (marker.matchType == String)
        return occurrence == marker.text;
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(marker.text));
    return pattern.isValid() && pattern.match(occurrence).hasMatch();
}

bool hasOccurrenceIn(const QString &text, const TransactionMarker &marker)
{
    if (marker.matchType == String)
        return text.contains(marker.text);
    const QRegularExpression pattern(marker.text);
    return pattern.isValid() && pattern.match(text).hasMatch();
}

} // namespace

bool TransactionCounts::isCanceled(const TransactionText &t,
                                   const QList<TransactionMarker> &markers)
{
    const TransactionMarker *end = markerOf(markers, End);
    const TransactionMarker *canceled = markerOf(markers, Canceled);
    return !t.endMarker.isEmpty() && canceled && isOccurrenceOf(t.endMarker, *canceled)
            && !(end && isOccurrenceOf(t.endMarker, *end));
}

TransactionCounts TransactionCounts::of(const QString &text,
                                        const QList<TransactionMarker> &markers)
{
    return of(text, markers, extractTransactions(text, markers));
}

TransactionCounts TransactionCounts::of(const QString &text,
                                        const QList<TransactionMarker> &markers,
                                        const ExtractionResult &extraction)
{
    TransactionCounts counts;
    const TransactionMarker *start = markerOf(markers, Start);
    for (const TransactionText &t : extraction.transactions) {
        if (t.body.isEmpty())
            ++counts.empty;
        else if (t.endMarker.isEmpty())
            ++counts.open; // a Start closed it before any End did
        else if (isCanceled(t, markers))
            ++counts.canceled;
        else if (start && t.startMarker.isEmpty())
            ++counts.withoutStart;
        else
            ++counts.complete;
    }
    // The text after the last closed transaction may hold a Start that is still open.
    if (start) {
        int from = 0;
        if (!extraction.places.isEmpty()) {
            const TransactionPlace &last = extraction.places.constLast();
            const TransactionText &t = extraction.transactions.constLast();
            from = last.endMarker >= 0 ? last.endMarker + t.endMarker.size()
                                       : last.startMarker + t.startMarker.size() + t.body.size();
        }
        if (from <= text.size() && hasOccurrenceIn(text.mid(from), *start))
            ++counts.open;
    }
    return counts;
}
