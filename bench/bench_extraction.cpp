// Cost of cutting about 1 MB of receipt-like text into transactions, as after every arrival
// of bytes once that much has been received.

#include "model/wizardmodel.h"
#include "wizard/wizard.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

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

TransactionMarker marker(int usage, const char *text, int matchType)
{
    TransactionMarker result;
    result.usage = usage;
    result.matchType = matchType;
    result.text = QString::fromLatin1(text);
    return result;
}

void run(benchmark::State &state, const FilterRule &rule)
{
    Wizard wizard(nullptr);
    WizardModel *model = wizard.model();
    model->setEncoding("UTF-8");
    model->appendData(receipts(1000 * 1000));
    model->setFilterRule(rule);
    const qint64 characters = model->decodedData().size();
    for (auto _ : state) {
        model->extractTransactions();
        benchmark::DoNotOptimize(model->transactionList().size());
    }
    state.SetBytesProcessed(state.iterations() * characters * 2);
    state.counters["transactions"] = model->transactionList().size();
}

FilterRule rule(TransactionMarker start, TransactionMarker end, TransactionMarker canceled)
{
    FilterRule result;
    result.markers << start << end << canceled;
    return result;
}

void BM_PlainMarkers(benchmark::State &state)
{
    run(state, rule(marker(Start, "\x1b@", String), marker(End, "THANK YOU\r\n", String),
                    marker(Canceled, "VOID\r\n", String)));
}

void BM_RegexMarkers(benchmark::State &state)
{
    run(state, rule(marker(Start, "STORE \\d+ REG \\d+", RegularExpression),
                    marker(End, "TOTAL\\s+\\d+\\.\\d\\d\\r\\n", RegularExpression),
                    marker(Canceled, "VOID\\r\\n", RegularExpression)));
}

// Many short matches: every number in the text.
void BM_RegexDigits(benchmark::State &state)
{
    run(state, rule(marker(Start, "", String), marker(End, "\\d+", RegularExpression),
                    marker(Canceled, "", String)));
}

// "Every line a transaction": identical Start and End.
void BM_IdenticalLineMarkers(benchmark::State &state)
{
    run(state, rule(marker(Start, "\r\n", String), marker(End, "\r\n", String),
                    marker(Canceled, "", String)));
}

// One whole arrival: append a line, decode the whole buffer again and extract.
void BM_ArrivalWithPlainMarkers(benchmark::State &state)
{
    Wizard wizard(nullptr);
    WizardModel *model = wizard.model();
    model->setEncoding("UTF-8");
    model->setFilterRule(rule(marker(Start, "\x1b@", String), marker(End, "THANK YOU\r\n", String),
                              marker(Canceled, "VOID\r\n", String)));
    model->appendData(receipts(1000 * 1000));
    const QByteArray line("  ITEM 0001 WIDGET QTY 1   1.00\r\n");
    for (auto _ : state)
        model->appendData(line);
    state.counters["bytes"] = model->data().size();
}

} // namespace

BENCHMARK(BM_PlainMarkers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegexMarkers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegexDigits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdenticalLineMarkers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrivalWithPlainMarkers)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The model belongs to a wizard widget; no display is needed to measure it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
