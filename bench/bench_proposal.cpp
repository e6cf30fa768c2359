// SPDX-License-Identifier: Apache-2.0
// Cost of the proposals over a large capture: the project's printer samples repeated to 1 MB
// and 8 MB, each ranked over the offered encodings, scanned for commands and cut by the
// proposed markers, as tarnwick-check --suggest and the Suggest settings dialog do; the
// encoding ranking alone; and tarnwick-check --suggest run on an 8 MB capture file (the target:
// under a second). The dialog's opening is measured by bench_suggestdialog.

#include "model/codepageselections.h"
#include "model/encodingranking.h"
#include "model/settingsproposal.h"
#include "model/encodings.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "support/paths.h"

#include <benchmark/benchmark.h>

namespace {

QByteArray capture(const char *sample, int targetSize)
{
    return TestSupport::repeatedSample(QLatin1String(sample), targetSize);
}

void proposal(benchmark::State &state, const char *sample)
{
    const QByteArray bytes = capture(sample, int(state.range(0)) * 1024 * 1024);
    const QList<QByteArray> encodings = availableEncodings();
    for (auto _ : state) {
        const SettingsProposal p = SettingsProposal::propose(bytes, encodings);
        benchmark::DoNotOptimize(p.counts().complete);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void ranking(benchmark::State &state, const char *sample)
{
    const QByteArray bytes = capture(sample, int(state.range(0)) * 1024 * 1024);
    const QList<QByteArray> encodings = availableEncodings();
    const PrinterCommands::Dialect dialect = PrinterCommands::detectDialect(bytes);
    const QVector<PrinterCommand> commands = PrinterCommands::scan(bytes, dialect);
    const CodePageSelections selections = CodePageSelections::read(bytes, commands, dialect);
    for (auto _ : state) {
        const QList<SettingsProposal::Encoding> rows =
                EncodingRanking::rank(bytes, commands, selections, encodings);
        benchmark::DoNotOptimize(rows.size());
    }
}

// The command-line tool as a user runs it: start, read the file, propose, print.
void checkSuggest(benchmark::State &state, const char *sample)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("capture.bin"));
    QFile file(path);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly)) {
        state.SkipWithError("no temporary file");
        return;
    }
    file.write(capture(sample, int(state.range(0)) * 1024 * 1024));
    file.close();
    for (auto _ : state) {
        QProcess check;
        check.start(QStringLiteral(TARNWICK_CHECK), { path, QStringLiteral("--suggest") });
        if (!check.waitForFinished(60000) || check.exitCode() != 0) {
            state.SkipWithError("tarnwick-check failed");
            return;
        }
        benchmark::DoNotOptimize(check.readAllStandardOutput().size());
    }
}

} // namespace

BENCHMARK_CAPTURE(ranking, latin1, "printer-bakery-latin1.bin")
        ->Arg(8)
        ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ranking, shiftJis, "printer-ramen-shift_jis.bin")
        ->Arg(8)
        ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(checkSuggest, latin1, "printer-bakery-latin1.bin")
        ->Arg(8)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
BENCHMARK_CAPTURE(checkSuggest, shiftJis, "printer-ramen-shift_jis.bin")
        ->Arg(8)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);

BENCHMARK_CAPTURE(proposal, latin1, "printer-bakery-latin1.bin")
        ->Arg(1)
        ->Arg(8)
        ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(proposal, utf8, "printer-kiosk-utf8.bin")
        ->Arg(1)
        ->Arg(8)
        ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(proposal, shiftJis, "printer-ramen-shift_jis.bin")
        ->Arg(1)
        ->Arg(8)
        ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(proposal, star, "printer-deli-star-latin1.bin")
        ->Arg(1)
        ->Arg(8)
        ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
