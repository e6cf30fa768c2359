// SPDX-License-Identifier: Apache-2.0
#include "model/capturecheck.h"

#include "model/displaytext.h"
#include "model/streamdecoder.h"

CaptureCheck CaptureCheck::of(const QByteArray &capture, const QByteArray &encoding,
                              const FilterRule &rule)
{
    CaptureCheck check;
    check.text = StreamDecoder::decodeWhole(encoding, capture);
    check.extraction = extractTransactions(check.text, rule.markers);
    // As the proposal promises them: a slip the rules leave blank is empty.
    check.counts =
            TransactionCounts::withRules(check.text, rule.markers, check.extraction, rule.rules);
    for (const TransactionText &t : qAsConst(check.extraction.transactions))
        check.filtered.append(filteredText(t, rule.rules));
    return check;
}
