// SPDX-License-Identifier: Apache-2.0
#include "model/transactioncursor.h"

#include "model/modelchange.h"
#include "model/modelcore.h"
#include "model/displaytext.h"

#include <climits>

namespace {

int &countOf(TransactionCounts &counts, TransactionCounts::Kind kind)
{
    switch (kind) {
    case TransactionCounts::Complete:
        return counts.complete;
    case TransactionCounts::CanceledKind:
        return counts.canceled;
    case TransactionCounts::WithoutStart:
        return counts.withoutStart;
    case TransactionCounts::Open:
        return counts.open;
    case TransactionCounts::Empty:
        break;
    }
    return counts.empty;
}

} // namespace

TransactionCursor::TransactionCursor(const ModelCore *core, QObject *parent)
    : QObject(parent), model(core)
{
    connect(model, &ModelCore::changed, this, &TransactionCursor::apply);
    refresh();
}

TransactionCursor::~TransactionCursor() = default;

bool TransactionCursor::isCanceled() const
{
    return total > 0 && model->isCanceled(index);
}

TransactionCounts TransactionCursor::counts() const
{
    TransactionCounts counts = totals;
    if (model->endsOpen())
        ++counts.open;
    return counts;
}

QPair<qint64, qint64> TransactionCursor::arrival() const
{
    return total > 0 ? model->transactionArrival(index) : qMakePair(qint64(-1), qint64(-1));
}

void TransactionCursor::show(int position)
{
    if (total == 0)
        return;
    followingNewest = false;
    place(qBound(0, position, total - 1));
    renderText(INT_MAX);
    emit changed();
}

void TransactionCursor::refresh()
{
    ModelChange change;
    change.cause = ModelChange::Cause::Rules;
    change.textReset = false;
    change.firstChangedTransaction = 0;
    apply(change);
}

void TransactionCursor::apply(const ModelChange &change)
{
    const int previousTotal = total;
    const int previousLater = laterCount();
    total = model->transactionCount();
    followingNewest = false;
    // Bytes appended to the text cut as before are an arrival; anything else cuts the list anew.
    const bool arrival = change.cause == ModelChange::Cause::Data && !change.textReset;
    int position = index;
    if (total == 0 || !arrival || previousTotal == 0) {
        // From an empty list the first one is shown, as when the view opens.
        arrivedBehind = false;
        position = total == 0 || previousTotal == 0 ? 0 : qMin(index, total - 1);
    } else if (index == previousTotal - 1) {
        position = total - 1;
        followingNewest = true;
    } else {
        if (change.removedFront > 0) {
            // The cap dropped the oldest transactions: the one on show moved to a lower index,
            // or the oldest kept one is shown when it went too.
            const int at = shownPosition - change.removedFront;
            int low = 0;
            int high = total;
            while (at >= 0 && low < high) {
                const int middle = low + (high - low) / 2;
                if (model->transactionPosition(middle) <= at)
                    low = middle + 1;
                else
                    high = middle;
            }
            position = qMax(0, low - 1);
        }
        position = qMin(position, total - 1);
        if (total - 1 - position > previousLater)
            arrivedBehind = true;
    }
    recount(change.firstChangedTransaction);
    place(position);
    renderText(change.firstChangedTransaction);
    emit changed();
    followingNewest = false;
}

void TransactionCursor::place(int position)
{
    index = position;
    if (index >= total - 1)
        arrivedBehind = false;
    shownPosition = total > 0 ? model->transactionPosition(index) : -1;
}

void TransactionCursor::recount(int firstChanged)
{
    // The transactions before the first changed one are as they were when counted.
    const int from = qBound(0, firstChanged, kinds.size());
    for (int i = from; i < kinds.size(); ++i)
        --countOf(totals, TransactionCounts::Kind(kinds.at(i)));
    kinds.resize(from);
    for (int i = from; i < total; ++i) {
        const TransactionCounts::Kind kind = model->transactionKind(i);
        kinds.append(quint8(kind));
        ++countOf(totals, kind);
    }
}

void TransactionCursor::renderText(int firstChanged)
{
    // Made again only when another transaction is on show or the shown one may have changed:
    // one transaction may be the whole kept text.
    QString text;
    if (total > 0) {
        if (index == renderedIndex && index < firstChanged)
            return;
        const TransactionText shown = model->transactionList().at(index);
        text = filteredText(shown, model->filterRule().rules);
    }
    renderedIndex = total > 0 ? index : -1;
    if (text != shownText) {
        shownText = text;
        ++version;
    }
}
