// SPDX-License-Identifier: Apache-2.0
// The cap on kept data: a model with a small cap and a model without one get the same stream in
// different pieces. The capped one keeps the newest bytes, within the cap, starting with a whole
// character: its text is the end of the whole decode and decodes again to itself; with plain
// markers its transactions, but for the first, are the whole stream's last ones, and with any
// markers they are what a whole extraction of its text gives.

#include "fuzzsupport.h"

#include "model/filterrule.h"
#include "model/transactionextraction.h"
#include "model/encodings.h"
#include "model/modelcore.h"
#include "support/modeltesting.h"

#include <QList>

using FuzzSupport::check;

namespace {

ModelCore *capped;
ModelCore *uncapped;
QList<QByteArray> encodings;

bool same(const TransactionText &a, const TransactionText &b)
{
    return a.leadingText == b.leadingText && a.startMarker == b.startMarker && a.body == b.body
            && a.endMarker == b.endMarker && a.trailingText == b.trailingText;
}

bool sameTransactions(const QList<TransactionText> &a, const QList<TransactionText> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (!same(a[i], b[i]))
            return false;
    }
    return true;
}

// Markers from a few receipt-like pieces, often overlapping themselves.
QString markerText(FuzzedDataProvider &in)
{
    static const char *const parts[] = { "\x1b@", "A", "AA", "\r\n", "\n", "-", "x", "\x1c" };
    QString text;
    for (int i = 0, n = in.ConsumeIntegralInRange(0, 3); i < n; ++i)
        text += QString::fromLatin1(parts[in.ConsumeIntegralInRange(0, 7)]);
    return text;
}

FilterRule fuzzRule(FuzzedDataProvider &in, bool *plain)
{
    FilterRule rule;
    *plain = true;
    for (MarkerUsage usage : { MarkerUsage::Start, MarkerUsage::End, MarkerUsage::Canceled }) {
        TransactionMarker marker;
        marker.usage = usage;
        marker.matchType = MatchType::String;
        marker.text = markerText(in);
        if (in.ConsumeIntegralInRange(0, 4) == 0) {
            static const char *const patterns[] = { "(?<=\\x1b)@", "^A",  "\\AA", "\\bx",
                                                    "A+",          "\\n", "$",    "(?m)^-" };
            marker.matchType = MatchType::RegularExpression;
            marker.text = QString::fromLatin1(patterns[in.ConsumeIntegralInRange(0, 7)]);
            *plain = false;
        }
        rule.markers.append(marker);
    }
    return rule;
}

QList<QByteArray> pieces(FuzzedDataProvider &in, const QByteArray &stream, int largest)
{
    QList<QByteArray> result;
    for (int at = 0; at < stream.size();) {
        const int n = in.remaining_bytes() > 0 ? in.ConsumeIntegralInRange(0, largest)
                                               : stream.size() - at;
        result.append(stream.mid(at, n));
        at += n;
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startApplication();
    capped = new ModelCore;
    uncapped = new ModelCore;
    encodings = availableEncodings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const qint64 cap = in.ConsumeIntegralInRange(16, 300);
    const QByteArray encoding = encodings.value(in.ConsumeIntegralInRange(0, encodings.size() - 1));
    bool plain = true;
    const FilterRule rule = fuzzRule(in, &plain);
    const QByteArray stream = FuzzSupport::bytes(in, 4096);
    const QList<QByteArray> cappedPieces = pieces(in, stream, int(cap) * 2);
    const QList<QByteArray> otherPieces = pieces(in, stream, 64);

    capped->clearData();
    ModelTestAccess::setDataCap(capped, cap);
    capped->setEncoding(encoding);
    capped->setFilterRule(rule);
    for (const QByteArray &piece : cappedPieces)
        capped->appendData(piece);
    uncapped->clearData();
    uncapped->setEncoding(encoding);
    uncapped->setFilterRule(rule);
    for (const QByteArray &piece : otherPieces)
        uncapped->appendData(piece);

    const QByteArray kept = capped->data();
    check(kept.size() <= cap, "kept within the cap", QString::number(kept.size()));
    check(stream.endsWith(kept), "kept bytes are the newest");
    check(capped->bytesReceived() == stream.size(), "bytes received counted");
    check(capped->bytesDiscarded() == stream.size() - kept.size(), "bytes discarded counted");

    const QString text = capped->decodedData();
    const QString whole = uncapped->decodedData();
    check(whole.endsWith(text), "kept text is the end of the whole decode",
          QString::fromLatin1(encoding));

    const QList<TransactionText> list = capped->transactionList();
    const ExtractionResult extracted = extractTransactions(text, rule.markers);
    check(sameTransactions(list, extracted.transactions), "transactions of the kept text");
    if (plain) {
        const QList<TransactionText> all = uncapped->transactionList();
        check(list.size() <= all.size() + 1, "no more transactions than the whole stream");
        for (int i = 1; i < list.size(); ++i)
            check(same(list[i], all[all.size() - list.size() + i]),
                  "kept transactions are the whole stream's last ones", QString::number(i));
    }

    // Decoding the kept bytes again, as a new choice of the encoding does, gives the same text.
    capped->setEncoding(encoding);
    check(capped->decodedData() == text, "kept bytes decode again to the kept text",
          QString::fromLatin1(encoding));
    return 0;
}
