// SPDX-License-Identifier: Apache-2.0
// The same bytes give the same text on every path, in an offered encoding the input picks: the
// wizard's model fed the bytes in the input's pieces, the proposal of "Suggest settings…" and
// tarnwick-check's cut decode alike, and the transactions the model cuts with the proposed
// settings read as the checker's, filtered text for filtered text and line for line; the
// checker's cut of a capture in pieces through a small window gives the whole capture's
// transactions and counts wherever it says no transaction was longer than the window.

#include "fuzzsupport.h"

#include "model/capturecheck.h"
#include "model/capturestream.h"
#include "model/displaytext.h"
#include "model/encodings.h"
#include "model/modelcore.h"
#include "model/settingsproposal.h"
#include "model/streamdecoder.h"

#include <QList>

using FuzzSupport::check;

namespace {

ModelCore *model;
QList<QByteArray> encodings;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startApplication();
    model = new ModelCore;
    encodings = availableEncodings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QByteArray encoding =
            encodings.at(in.ConsumeIntegralInRange<int>(0, encodings.size() - 1));
    const qint64 window = in.ConsumeIntegralInRange<int>(16, 4096);
    QList<QByteArray> chunks;
    QByteArray all;
    while (in.remaining_bytes() > 0 && chunks.size() < 64) {
        chunks.append(FuzzSupport::bytes(in, 48));
        all += chunks.last();
    }
    const QString name = QString::fromLatin1(encoding);

    const SettingsProposal p = SettingsProposal::propose(all, encodings, encoding);
    const FilterRule rule = p.filterRule();
    model->clearData();
    model->setEncoding(encoding);
    model->setFilterRule(rule);
    for (const QByteArray &chunk : qAsConst(chunks))
        model->appendData(chunk);
    const CaptureCheck checked = CaptureCheck::of(all, encoding, rule);

    const QString whole = StreamDecoder::decodeWhole(encoding, all);
    check(model->decodedData() == whole, "the wizard's text is not the whole decoding", name);
    check(p.text == whole, "the proposal's text is not the wizard's", name);
    check(checked.text == whole, "the checker's text is not the wizard's", name);

    const QList<TransactionText> cut = model->transactionList();
    check(cut.size() == checked.filtered.size(), "the wizard and the checker cut apart", name);
    for (int i = 0; i < cut.size(); ++i) {
        const QString filtered = filteredText(cut.at(i), rule.rules);
        check(filtered == checked.filtered.at(i), "a transaction reads apart", name);
        check(displayLines(filtered) == displayLines(checked.filtered.at(i)),
              "a transaction shows apart", name);
    }
    check(p.counts().complete == checked.counts.complete && p.counts().open == checked.counts.open
                  && p.counts().empty == checked.counts.empty,
          "the proposal promises other counts than the checker gives", name);

    QStringList streamed;
    CaptureStream stream(
            encoding, rule, [&](const CaptureStream::Transaction &t) { streamed << t.filtered; },
            window);
    for (const QByteArray &chunk : qAsConst(chunks))
        stream.append(chunk);
    stream.finish();
    if (stream.charactersLost() == 0) {
        check(streamed == checked.filtered, "the cut in pieces reads apart from the whole cut",
              name);
        check(stream.counts() == checked.counts,
              "the cut in pieces counts apart from the whole cut", name);
    }
    return 0;
}
