#include "model/wizardmodel.h"

#include "model/textrepair.h"
#include "wizard/wizard.h"

#include <QRegularExpression>
#include <QTextCodec>
#include <QVector>

namespace {

struct Occurrence
{
    int start;
    int length;
};

struct MarkerMatch
{
    int marker;
    int start;
    int length;
};

} // namespace

// Plain values: QVector may move them with memcpy.
Q_DECLARE_TYPEINFO(Occurrence, Q_PRIMITIVE_TYPE);
Q_DECLARE_TYPEINFO(MarkerMatch, Q_PRIMITIVE_TYPE);

namespace {

QVector<Occurrence> findPlain(const QString &text, const QString &needle)
{
    QVector<Occurrence> found;
    int from = 0;
    for (;;) {
        const int at = text.indexOf(needle, from, Qt::CaseSensitive);
        if (at < 0)
            break;
        found.append({at, needle.size()});
        from = at + needle.size();
    }
    return found;
}

QVector<Occurrence> findPattern(const QString &text, const QString &pattern)
{
    QVector<Occurrence> found;
    const QRegularExpression expression(pattern);
    if (!expression.isValid())
        return found;
    // The text stays the same throughout, so its UTF-16 is checked on the first call only;
    // checking it again on every call would make the loop quadratic in the text length. Every
    // later offset lies on a code point boundary, as the unchecked call requires.
    bool checked = false;
    int offset = 0;
    for (;;) {
        const QRegularExpression::MatchOptions options =
            checked ? QRegularExpression::DontCheckSubjectStringMatchOption
                    : QRegularExpression::NoMatchOption;
        const QRegularExpressionMatch match =
            expression.match(text, offset, QRegularExpression::NormalMatch, options);
        if (!match.hasMatch())
            break;
        checked = true;
        const int start = match.capturedStart(0);
        const int end = match.capturedEnd(0);
        found.append({start, match.capturedLength(0)});
        // A zero-length match is recorded once; the search then moves on by one whole code
        // point, never into the middle of a surrogate pair.
        offset = end;
        if (end == start) {
            offset = start + 1;
            if (offset < text.size() && text.at(start).isHighSurrogate()
                && text.at(offset).isLowSurrogate())
                ++offset;
        }
        if (offset > text.size())
            break;
    }
    return found;
}

// Merges the per-marker occurrence lists by ascending start and, at equal start, ascending
// length. The heap of marker indices is kept by hand, not with std::priority_queue, so that
// occurrences found by several markers at once always come out in the same order.
class MarkerHeap
{
public:
    MarkerHeap(const QVector<QVector<Occurrence>> &lists, const QVector<int> &cursors)
        : lists(lists), cursors(cursors)
    {
    }

    int top() const { return entries.first(); }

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
        const int last = entries.takeLast();
        const int size = entries.size();
        int hole = 0;
        while (2 * hole + 2 < size) {
            int child = 2 * hole + 2;
            if (ranksLower(entries[child], entries[child - 1]))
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

private:
    bool hasNext(int marker) const { return cursors[marker] < lists[marker].size(); }

    // True when marker a's next occurrence should come out after marker b's.
    bool ranksLower(int a, int b) const
    {
        if (!hasNext(b))
            return false;
        if (!hasNext(a))
            return true;
        const Occurrence &x = lists[a][cursors[a]];
        const Occurrence &y = lists[b][cursors[b]];
        return y.start < x.start || (y.start == x.start && y.length < x.length);
    }

    void siftUp(int hole, int marker)
    {
        while (hole > 0) {
            const int parent = (hole - 1) / 2;
            if (!ranksLower(entries[parent], marker))
                break;
            entries[hole] = entries[parent];
            hole = parent;
        }
        entries[hole] = marker;
    }

    const QVector<QVector<Occurrence>> &lists;
    const QVector<int> &cursors;
    QVector<int> entries;
};

QVector<MarkerMatch> mergeOccurrences(const QVector<QVector<Occurrence>> &lists)
{
    QVector<int> cursors(lists.size(), 0);
    MarkerHeap heap(lists, cursors);
    int total = 0;
    for (int marker = 0; marker < lists.size(); ++marker) {
        heap.push(marker);
        total += lists[marker].size();
    }
    QVector<MarkerMatch> merged;
    merged.reserve(total);
    while (merged.size() < total) {
        const int marker = heap.top();
        heap.pop();
        const Occurrence &occurrence = lists[marker][cursors[marker]];
        merged.append({marker, occurrence.start, occurrence.length});
        ++cursors[marker];
        heap.push(marker);
    }
    return merged;
}

// Where occurrences overlap, the stretch between one's end and the next one's start is
// negative; it counts as empty, so that no piece reaches past the occurrence that ends it.
QString between(const QString &text, int from, int to)
{
    return text.mid(from, qMax(0, to - from));
}

} // namespace

WizardModel::WizardModel(Wizard *wizard)
    : QObject(wizard)
    , wizard(wizard)
{
    // Made before any page or panel connects, so the model has recomputed everything by the
    // time an outside receiver of the same signal runs.
    connect(wizard, &Wizard::dataRead, this, &WizardModel::appendData);
    connect(this, &WizardModel::dataChanged, this, &WizardModel::decode);
    connect(this, &WizardModel::encodingChanged, this, &WizardModel::decode);
    connect(this, &WizardModel::decodedDataChanged, this, &WizardModel::extractTransactions);
}

void WizardModel::appendData(const QByteArray &bytes)
{
    receivedData.append(bytes);
    emit dataChanged(receivedData);
}

void WizardModel::clearData()
{
    receivedData.clear();
    emit dataChanged(receivedData);
}

void WizardModel::setEncoding(const QByteArray &name)
{
    encodingName = name;
    emit encodingChanged(encodingName);
}

void WizardModel::decode()
{
    // Always the whole buffer from its first byte: a character split across two arrivals
    // decodes correctly once its last byte is here.
    QTextCodec *codec = encodingName.isEmpty() ? nullptr : QTextCodec::codecForName(encodingName);
    decoded = codec ? replaceUnpairedSurrogates(codec->toUnicode(receivedData)) : QString();
    emit decodedDataChanged(decoded);
}

void WizardModel::setFilterRule(const FilterRule &rule)
{
    if (!markers.isSharedWith(rule.markers))
        markers = rule.markers;
    if (!rules.isSharedWith(rule.rules))
        rules = rule.rules;
    extractTransactions();
}

void WizardModel::extractTransactions()
{
    const QString text = decoded;
    const QList<TransactionMarker> currentMarkers = markers;

    QVector<QVector<Occurrence>> lists;
    lists.reserve(currentMarkers.size());
    for (const TransactionMarker &marker : currentMarkers) {
        if (marker.text.isEmpty())
            lists.append(QVector<Occurrence>());
        else if (marker.matchType == String)
            lists.append(findPlain(text, marker.text));
        else
            lists.append(findPattern(text, marker.text));
    }

    QList<TransactionText> result;
    QString pending;
    bool open = false;
    int previousStart = 0;
    int previousLength = 0;
    // End of the last transaction's final piece; the text after it is the trailing text.
    int lastTransactionEnd = 0;

    const QVector<MarkerMatch> matches = mergeOccurrences(lists);
    for (const MarkerMatch &match : matches) {
        const int previousEnd = previousStart + previousLength;
        TransactionText transaction;
        transaction.leadingText = pending;
        pending.clear();
        if (match.marker != Start) {
            if (open)
                transaction.startMarker = text.mid(previousStart, previousLength);
            transaction.body = between(text, previousEnd, match.start);
            transaction.endMarker = text.mid(match.start, match.length);
            result.append(transaction);
            lastTransactionEnd = match.start + match.length;
            open = false;
        } else if (open) {
            // This Start closes the open transaction and opens the next one at once.
            transaction.startMarker = text.mid(previousStart, previousLength);
            transaction.body = between(text, previousEnd, match.start);
            result.append(transaction);
            lastTransactionEnd = qMax(previousEnd, match.start);
        } else {
            pending = between(text, previousEnd, match.start);
            open = true;
        }
        previousStart = match.start;
        previousLength = match.length;
    }

    // After a final End this is everything behind it; after a final Start still open, it is
    // everything behind the last complete transaction, so no received text goes missing.
    if (!result.isEmpty())
        result.last().trailingText = text.mid(lastTransactionEnd);

    transactions = result;
    emit transactionListChanged(transactions);
}

QByteArray WizardModel::data() const
{
    return receivedData;
}

QByteArray WizardModel::encoding() const
{
    return encodingName;
}

QString WizardModel::decodedData() const
{
    return decoded;
}

FilterRule WizardModel::filterRule() const
{
    FilterRule rule;
    rule.markers = markers;
    rule.rules = rules;
    return rule;
}

QList<TransactionText> WizardModel::transactionList() const
{
    return transactions;
}
