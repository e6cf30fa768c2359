// SPDX-License-Identifier: Apache-2.0
// The data model under arbitrary bytes arriving in arbitrary pieces, encoding changes, and
// markers and filter rules chosen by the fuzzer. After every step: the bytes are all kept, the
// decoded text equals a decode of everything at once, the extraction is deterministic and agrees
// with a model that got everything at once, its pieces stay inside the text, and where markers
// do not overlap the pieces joined give back the text; a naive reference extraction agrees where
// no marker reports a problem. The rules are applied to transactions as the filtered panel
// applies them.

#include "fuzzsupport.h"

#include "model/encodings.h"
#include "model/filterrule.h"
#include "model/modelcore.h"
#include "model/notation.h"
#include "model/transactionextraction.h"
#include "support/referenceextraction.h"

#include <QList>

#include <algorithm>
#include <vector>

using FuzzSupport::check;

namespace {

ModelCore *fuzzed;
ModelCore *reference;
QList<QByteArray> encodings;

bool sameTransactions(const QList<TransactionText> &a, const QList<TransactionText> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].leadingText != b[i].leadingText || a[i].startMarker != b[i].startMarker
            || a[i].body != b[i].body || a[i].endMarker != b[i].endMarker
            || a[i].trailingText != b[i].trailingText)
            return false;
    }
    return true;
}

// Whether plain markers' occurrences, found as the model finds them, never overlap; then the
// pieces must join up to the text.
bool plainMarkersApart(const QString &text, const QList<TransactionMarker> &markers)
{
    struct Span
    {
        int start;
        int end;
    };
    std::vector<Span> spans;
    for (const TransactionMarker &marker : markers) {
        if (marker.text.isEmpty())
            continue;
        if (marker.matchType != MatchType::String)
            return false;
        for (int from = 0;;) {
            const int at = text.indexOf(marker.text, from);
            if (at < 0)
                break;
            spans.push_back({ at, at + int(marker.text.size()) });
            from = at + marker.text.size();
        }
    }
    std::sort(spans.begin(), spans.end(),
              [](const Span &a, const Span &b) { return a.start < b.start; });
    for (size_t i = 1; i < spans.size(); ++i) {
        if (spans[i].start < spans[i - 1].end)
            return false;
    }
    return true;
}

void checkModel(ModelCore *model, const QByteArray &sent)
{
    check(model->data() == sent, "data kept");

    // The same inputs given at once.
    reference->clearData();
    reference->setEncoding(model->encoding());
    reference->setFilterRule(model->filterRule());
    reference->appendData(sent);
    const QString text = model->decodedData();
    check(text == reference->decodedData(), "decoded text equals the whole decode", text);

    const QList<TransactionText> list = model->transactionList();
    check(sameTransactions(list, reference->transactionList()), "same transactions as at once");
    model->extractTransactions();
    check(sameTransactions(list, model->transactionList()), "extraction deterministic");

    // The model extracts piece by piece; the whole extraction of its text must agree, and the
    // places it reports must hold the pieces.
    const ExtractionResult whole = extractTransactions(text, model->filterRule().markers);
    check(sameTransactions(list, whole.transactions), "model extracts as the whole extraction");
    for (int i = 0; i < list.size(); ++i) {
        const TransactionText &t = list[i];
        const int at = model->transactionPosition(i);
        check(at >= 0 && text.mid(at, t.leadingText.size()) == t.leadingText,
              "place of the transaction");
        const int start = model->startMarkerPosition(i);
        check(start < 0 ? t.startMarker.isEmpty()
                        : text.mid(start, t.startMarker.size()) == t.startMarker,
              "place of the Start marker");
        const int end = model->endMarkerPosition(i);
        check(end < 0 ? t.endMarker.isEmpty() : text.mid(end, t.endMarker.size()) == t.endMarker,
              "place of the End marker");
    }

    bool problems = false;
    for (int usage : { MarkerUsage::Start, MarkerUsage::End, MarkerUsage::Canceled })
        problems |= !model->markerProblem(MarkerUsage(usage)).isEmpty();
    if (!problems) {
        const TestSupport::ReferenceResult naive =
                TestSupport::referenceExtraction(text, model->filterRule().markers);
        check(sameTransactions(list, naive.transactions), "model extracts as the reference");
        for (int i = 0; i < list.size() && i < naive.positions.size(); ++i) {
            check(model->transactionPosition(i) == naive.positions.at(i)
                          && model->startMarkerPosition(i) == naive.startMarkers.at(i)
                          && model->endMarkerPosition(i) == naive.endMarkers.at(i),
                  "places as the reference's");
        }
    }

    // Pieces stay inside the text; the text between markers is used once at most.
    const int markerCount = model->filterRule().markers.size();
    check(list.size() <= markerCount * (text.size() + 1), "transaction count bounded");
    qint64 between = 0;
    for (const TransactionText &t : list) {
        for (const QString *piece :
             { &t.leadingText, &t.startMarker, &t.body, &t.endMarker, &t.trailingText })
            check(piece->size() <= text.size(), "piece longer than the text");
        between += t.leadingText.size() + t.body.size() + t.trailingText.size();
    }
    check(between <= text.size(), "text between markers used more than once");

    if (!list.isEmpty() && plainMarkersApart(text, model->filterRule().markers)) {
        QString joined;
        for (const TransactionText &t : list)
            joined += t.leadingText + t.startMarker + t.body + t.endMarker + t.trailingText;
        check(joined == text, "pieces joined give the text", joined);
    }

    // The rules applied to the transactions shown: the first, one inside, the last.
    if (!list.isEmpty()) {
        const QList<RuleEntry> rules = model->filterRule().rules;
        for (int i : { 0, int(list.size()) / 2, int(list.size()) - 1 }) {
            const TransactionText &t = list.at(i);
            const QString shown = applyRules(t.startMarker + t.body + t.endMarker, rules);
            check(!rules.isEmpty() || shown == t.startMarker + t.body + t.endMarker,
                  "no rules change the transaction");
        }
    }
}

FilterRule fuzzRule(FuzzedDataProvider &in)
{
    FilterRule rule;
    for (MarkerUsage usage : { MarkerUsage::Start, MarkerUsage::End, MarkerUsage::Canceled }) {
        TransactionMarker marker;
        marker.usage = usage;
        marker.matchType = in.ConsumeIntegralInRange(0, 3) == 0 ? MatchType::RegularExpression
                                                                : MatchType::String;
        marker.text = in.ConsumeBool() ? FuzzSupport::text(in, 16) : QString();
        rule.markers.append(marker);
    }
    const int rules = in.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < rules; ++i) {
        RuleEntry entry;
        entry.text = FuzzSupport::text(in, 8);
        entry.action = RuleAction(in.ConsumeIntegralInRange(0, 3));
        entry.replacement = FuzzSupport::text(in, 8);
        rule.rules.append(entry);
    }
    return rule;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startApplication();
    fuzzed = new ModelCore;
    reference = new ModelCore;
    encodings = availableEncodings();
    encodings.append("x-no-such-encoding");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    ModelCore *model = fuzzed;
    model->clearData();
    model->setEncoding(encodings.value(in.ConsumeIntegralInRange(0, encodings.size() - 1)));
    model->setFilterRule(fuzzRule(in));

    QByteArray sent;
    for (int step = 0; step < 24 && in.remaining_bytes() > 0; ++step) {
        switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0:
            model->setEncoding(encodings.value(in.ConsumeIntegralInRange(0, encodings.size() - 1)));
            break;
        case 1:
            model->setFilterRule(fuzzRule(in));
            break;
        default: {
            const QByteArray piece = FuzzSupport::bytes(in, 64);
            sent += piece;
            model->appendData(piece);
        }
        }
        checkModel(model, sent);
    }
    return 0;
}
