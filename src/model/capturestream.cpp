// SPDX-License-Identifier: Apache-2.0
#include "model/capturestream.h"

#include "model/displaytext.h"
#include "model/modelchange.h"
#include "model/modelcore.h"
#include "model/settings.h"

qint64 CaptureStream::defaultWindow()
{
    return ModelCore::DefaultDataCap;
}

CaptureStream::CaptureStream(const QByteArray &encoding, const FilterRule &rule, Sink sink,
                             qint64 window)
    : core(new ModelCore),
      rules(rule.rules),
      sink(std::move(sink)),
      windowBytes(window),
      startMarkerSet(TransactionCounts::hasStartMarker(rule.markers))
{
    for (const TransactionMarker &m : rule.markers)
        closingMarkerSet = closingMarkerSet || (m.usage != MarkerUsage::Start && !m.text.isEmpty());
    core->dataCap = window;
    Settings settings;
    settings.encoding = encoding;
    settings.rule = rule;
    core->setSettings(settings);
    // Within an arrival too: one larger than the window goes in parts, and what a part makes
    // final is handed on before the next part's drop can take it.
    QObject::connect(core.get(), &ModelCore::changed, core.get(),
                     [this](const ModelChange &change) { follow(change); });
}

CaptureStream::~CaptureStream() = default;

void CaptureStream::append(const QByteArray &piece)
{
    if (!finished && !piece.isEmpty())
        core->appendData(piece);
}

void CaptureStream::finish()
{
    if (finished)
        return;
    finished = true;
    handOn(core->transactionCount());
    // A Start that nothing closed is open, also when its text, the Start too, left the window.
    if (core->endsOpen() || (pendingLoss > 0 && startMarkerSet))
        ++totals.open;
    // Text that left the window in a transaction never closed is lost too: whether its End
    // went with it is not known any more.
    lost += pendingLoss;
    pendingLoss = 0;
}

qint64 CaptureStream::bytesLeftWindow() const
{
    return core->bytesDiscarded();
}

QStringList CaptureStream::problems() const
{
    QStringList list;
    for (int usage = MarkerUsage::Start; usage <= MarkerUsage::Canceled; ++usage)
        list << core->markerProblem(MarkerUsage(usage));
    return list;
}

void CaptureStream::follow(const ModelChange &change)
{
    // The text kept moved on by what the front lost; a text new as a whole (nothing kept after
    // memory ran out) begins after all of the text before.
    textBase += change.textReset ? textSize : change.removedFront;
    textSize = core->decodedData().size();
    if (textBase > coveredTo) {
        // Text went that no transaction handed on holds. Of a transaction cut but not settled
        // yet, it is lost. Between transactions it is the next one's leading text, which nothing
        // shows; inside one under way (a Start open, or without a Start marker anything after
        // an End) it is that transaction's own, lost once that transaction is closed.
        const qint64 cutTo = qMin(textBase, cutEnd);
        if (cutTo > coveredTo)
            lost += cutTo - coveredTo;
        const qint64 from = qMax(coveredTo, cutEnd);
        if (underWay && textBase > from)
            pendingLoss += textBase - from;
        coveredTo = textBase;
    }
    // A settled transaction is final but for its trailing text, which nothing shows.
    handOn(core->settledTransactionCount());
    cutEnd = coveredTo;
    const int count = core->transactionCount();
    if (count > 0) {
        const TransactionText last = core->transactionList().constLast();
        cutEnd = qMax(cutEnd,
                      textBase + core->transactionPosition(count - 1) + last.leadingText.size()
                              + last.startMarker.size() + last.body.size() + last.endMarker.size());
    }
    // A transaction that has lost its front stays under way until it is closed.
    underWay = core->endsOpen() || pendingLoss > 0
            || (!startMarkerSet && closingMarkerSet && textSize > 0);
}

qint64 CaptureStream::endOf(int index, const TransactionText &t) const
{
    return textBase + core->transactionPosition(index) + t.leadingText.size() + t.startMarker.size()
            + t.body.size() + t.endMarker.size();
}

void CaptureStream::handOn(int upTo)
{
    if (upTo <= 0)
        return;
    // The first one not handed on yet, by where it ends: ends grow along the list, and unlike
    // where a transaction begins, where it ends stays when the window's cut falls into its
    // leading text.
    const QList<TransactionText> list = core->transactionList();
    int low = 0;
    int high = upTo;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (endOf(middle, list.at(middle)) <= lastHandedEnd)
            low = middle + 1;
        else
            high = middle;
    }
    for (int i = low; i < upTo; ++i) {
        const TransactionText &t = list.at(i);
        totals.add(core->transactionKind(i));
        lastHandedEnd = endOf(i, t);
        coveredTo = qMax(coveredTo, lastHandedEnd);
        lost += pendingLoss;
        pendingLoss = 0;
        ++handedOn;
        if (!sink)
            continue; // counted only
        Transaction handed;
        handed.number = handedOn;
        handed.filtered = filteredText(t, rules);
        handed.canceled = core->isCanceled(i);
        sink(handed);
    }
}
