// SPDX-License-Identifier: Apache-2.0
// Cost of cutting 1 MB and 8 MB of receipt-like text into transactions from scratch (a rule
// change), of one arrival of new bytes at 1 MB and 8 MB received, and of hostile patterns typed
// as markers, whose work is bounded.

#include "model/modelcore.h"
#include "model/transactionextraction.h"
#include "support/rulesets.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

using TestSupport::marker;
using TestSupport::ruleSet;
using TestSupport::stringMarkers;

QByteArray receipts(int targetSize)
{
    QByteArray text;
    for (int n = 0; text.size() < targetSize; ++n) {
        text += "\x1b@STORE 0042 REG 3 RECEIPT " + QByteArray::number(100000 + n) + "\r\n";
        const int items = 3 + n % 9;
        for (int i = 0; i < items; ++i) {
            text += "  ITEM " + QByteArray::number(i * 37 % 1000).rightJustified(4, '0')
                    + " WIDGET QTY " + QByteArray::number(1 + i % 4) + "   "
                    + QByteArray::number((i * 131 + n) % 5000 / 100.0, 'f', 2) + "\r\n";
        }
        if (n % 17 == 5) {
            text += "VOID\r\n";
            continue;
        }
        text += "TOTAL " + QByteArray::number((n * 977) % 20000 / 100.0, 'f', 2) + "\r\n";
        text += "THANK YOU\r\n";
    }
    return text;
}

// The receipts' own markers as plain strings.
FilterRule plainMarkers()
{
    return stringMarkers(QStringLiteral("\x1b@"), QStringLiteral("THANK YOU\r\n"),
                         QStringLiteral("VOID\r\n"));
}

// The same transactions found by patterns.
FilterRule regexMarkers()
{
    return ruleSet({ marker(MarkerUsage::Start, QStringLiteral("STORE \\d+ REG \\d+"),
                            MatchType::RegularExpression),
                     marker(MarkerUsage::End, QStringLiteral("TOTAL\\s+\\d+\\.\\d\\d\\r\\n"),
                            MatchType::RegularExpression),
                     marker(MarkerUsage::Canceled, QStringLiteral("VOID\\r\\n"),
                            MatchType::RegularExpression) });
}

// An End pattern alone, no Start or Canceled marker.
FilterRule endPattern(const char *pattern)
{
    return ruleSet({ marker(MarkerUsage::End, QString::fromLatin1(pattern),
                            MatchType::RegularExpression) });
}

void run(benchmark::State &state, const FilterRule &rule)
{
    ModelCore core;
    ModelCore *model = &core;
    model->setEncoding("UTF-8");
    model->appendData(receipts(int(state.range(0)) * 1000 * 1000));
    model->setFilterRule(rule);
    const qint64 characters = model->decodedData().size();
    for (auto _ : state) {
        model->extractTransactions();
        benchmark::DoNotOptimize(model->transactionList().size());
    }
    state.SetBytesProcessed(state.iterations() * characters * 2);
    state.counters["transactions"] = model->transactionList().size();
}

void BM_PlainMarkers(benchmark::State &state)
{
    run(state, plainMarkers());
}

void BM_RegexMarkers(benchmark::State &state)
{
    run(state, regexMarkers());
}

// Many short matches: every number in the text.
void BM_RegexDigits(benchmark::State &state)
{
    run(state, endPattern("\\d+"));
}

// "Every line a transaction": identical Start and End.
void BM_IdenticalLineMarkers(benchmark::State &state)
{
    run(state, stringMarkers(QStringLiteral("\r\n"), QStringLiteral("\r\n")));
}

// One whole arrival: append a line, decode the whole buffer again and extract.
void BM_ArrivalWithPlainMarkers(benchmark::State &state)
{
    ModelCore core;
    ModelCore *model = &core;
    model->setEncoding("UTF-8");
    model->setFilterRule(plainMarkers());
    model->appendData(receipts(1000 * 1000));
    const QByteArray line("  ITEM 0001 WIDGET QTY 1   1.00\r\n");
    for (auto _ : state)
        model->appendData(line);
    state.counters["bytes"] = model->data().size();
}

// Hostile patterns over receipts with a trap in them: each is searched from scratch over the
// whole text; the work must stay bounded, and the other occurrences found.
QString hostileText(int receiptsCount, const QString &trap, int trapEvery)
{
    QString text;
    for (int n = 0; n < receiptsCount; ++n) {
        if (trapEvery > 0 && n % trapEvery == 0)
            text += trap + QStringLiteral("\r\n");
        text += QStringLiteral(
                        "STORE 0042 RECEIPT %1\r\n  ITEM WIDGET 1.00\r\nTOTAL 1.00\r\nEND\r\n")
                        .arg(n);
    }
    return text;
}

void runHostile(benchmark::State &state, const QString &text, const char *pattern)
{
    const QList<TransactionMarker> markers = endPattern(pattern).markers;
    ExtractionResult result;
    for (auto _ : state) {
        result = extractTransactions(text, markers);
        benchmark::DoNotOptimize(result.transactions.size());
    }
    state.counters["transactions"] = result.transactions.size();
    state.counters["characters"] = text.size();
    state.SetLabel(result.problems.value(MarkerUsage::End).toStdString());
}

// One 24-character trap before 200 receipts.
void BM_HostileTrapBeforeReceipts(benchmark::State &state)
{
    runHostile(state, hostileText(200, QString(24, QLatin1Char('a')) + QLatin1Char('!'), 200),
               "(a+)+$|END");
}

// A trap in every receipt.
void BM_HostileTrapInEveryReceipt(benchmark::State &state)
{
    runHostile(state, hostileText(200, QString(22, QLatin1Char('a')), 1), "(a+)+!END|END");
}

// A long stretch before the first END.
void BM_HostileLongStretch(benchmark::State &state)
{
    runHostile(state, QString(20000, QLatin1Char('x')) + hostileText(100, QString(), 0),
               "(.|\\n)*?END");
}

// Patterns that match the empty string, over 1 MB.
void BM_HostileEmptyMatches(benchmark::State &state)
{
    runHostile(state, hostileText(14000, QString(), 0), state.range(0) ? "END|" : "x*");
}

// One 1 KB arrival with 1 MB or 8 MB received, with the new data path: decoding, finding,
// merging and assembling only what the new bytes can change.
void runArrivals(benchmark::State &state, const FilterRule &rule,
                 QByteArray (*stream)(int) = receipts, bool keepList = false)
{
    ModelCore core;
    ModelCore *model = &core;
    model->setEncoding("UTF-8");
    model->setFilterRule(rule);
    model->appendData(stream(int(state.range(0)) * 1000 * 1000));
    const QByteArray more = stream(4 * 1000 * 1000);
    int at = 0;
    // A receiver that keeps the list, as a panel does, makes the model copy it on change.
    QList<TransactionText> kept;
    for (auto _ : state) {
        model->appendData(more.mid(at, 1024));
        at = (at + 1024) % (more.size() - 1024);
        if (keepList)
            kept = model->transactionList();
    }
    state.counters["bytes"] = model->data().size();
    state.counters["transactions"] = model->transactionList().size();
}

void BM_ArrivalPlain(benchmark::State &state)
{
    runArrivals(state, plainMarkers());
}

void BM_ArrivalPlainListKept(benchmark::State &state)
{
    runArrivals(state, plainMarkers(), receipts, true);
}

void BM_ArrivalRegex(benchmark::State &state)
{
    runArrivals(state, regexMarkers());
}

// A hostile End pattern with a trap in every receipt, at 8 MB received.
void BM_ArrivalHostile(benchmark::State &state)
{
    runArrivals(state, endPattern("(a+)+!END|END"), [](int size) {
        return hostileText(size / 90, QString(22, QLatin1Char('a')), 1).toUtf8();
    });
}

// Patterns whose match runs to the end of the text, or is tied to where the search goes on:
// the engine sees a bounded stretch, so an arrival costs the same at 1 MB and at 8 MB.
void BM_ArrivalEndRunningPattern(benchmark::State &state)
{
    runArrivals(state, endPattern("(?s).*VOID"));
}

// A marker found rarely: the last transaction reaches over most of the text, and an arrival
// must not copy it out again.
void BM_ArrivalOnePlain(benchmark::State &state)
{
    runArrivals(state,
                ruleSet({ marker(MarkerUsage::End, QStringLiteral("RECEIPT 100000"),
                                 MatchType::String) }));
}

void BM_ArrivalTiedPattern(benchmark::State &state)
{
    runArrivals(state, endPattern("\\G."));
}

// The arrival that passes the memory cap: the oldest quarter goes, in whole transactions, and
// what is kept is cut again from scratch.
void BM_ArrivalPastTheCap(benchmark::State &state)
{
    ModelCore core;
    ModelCore *model = &core;
    model->setEncoding("UTF-8");
    model->setFilterRule(plainMarkers());
    const QByteArray more = receipts(8 * 1000 * 1000);
    for (auto _ : state) {
        state.PauseTiming();
        while (model->data().size() + more.size() < ModelCore::DefaultDataCap)
            model->appendData(more);
        model->appendData(more.left(int(ModelCore::DefaultDataCap - model->data().size() - 100)));
        const qint64 discarded = model->bytesDiscarded();
        state.ResumeTiming();
        model->appendData(more.mid(1000, 1024));
        if (model->bytesDiscarded() == discarded)
            state.SkipWithError("the cap was not passed");
    }
    state.counters["bytes"] = model->data().size();
}

} // namespace

BENCHMARK(BM_ArrivalPastTheCap)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainMarkers)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegexMarkers)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegexDigits)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdenticalLineMarkers)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrivalWithPlainMarkers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostileTrapBeforeReceipts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostileTrapInEveryReceipt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostileLongStretch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostileEmptyMatches)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// A fixed number of arrivals, so that the amount received stays near the named size.
BENCHMARK(BM_ArrivalPlain)
        ->Arg(1)
        ->Arg(8)
        ->Arg(64)
        ->Iterations(2000)
        ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArrivalPlainListKept)->Arg(1)->Arg(8)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArrivalRegex)->Arg(1)->Arg(8)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArrivalHostile)->Arg(8)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArrivalEndRunningPattern)
        ->Arg(1)
        ->Arg(8)
        ->Iterations(200)
        ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArrivalOnePlain)->Arg(1)->Arg(8)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArrivalTiedPattern)->Arg(1)->Arg(8)->Iterations(200)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    // The model core needs no widget and no display.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
