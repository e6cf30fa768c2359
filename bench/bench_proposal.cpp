// SPDX-License-Identifier: Apache-2.0
// Cost of the proposals over a large capture: the project's printer samples repeated to 1 MB
// and 8 MB, each ranked over the offered encodings, scanned for commands and cut by the
// proposed markers, as tarnwick-check --suggest and the Suggest settings dialog do; the
// encoding ranking alone; and tarnwick-check --suggest run on capture files of 8 MB (the target:
// under a second), 64 MB and 256 MB (the target: 1.5 s), with the peak memory of the run
// ("peak_MB"). The dialog's opening is measured by bench_suggestdialog.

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

#include <sys/resource.h>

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
    // The largest of the programs this benchmark has waited for: run the sizes from small to
    // large, or one size at a time, for the figure of each.
    rusage children{};
    if (getrusage(RUSAGE_CHILDREN, &children) == 0)
        state.counters["peak_MB"] = double(children.ru_maxrss) / 1024.0;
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
BENCHMARK_CAPTURE(checkSuggest, latin1Large, "printer-bakery-latin1.bin")
        ->Arg(64)
        ->Arg(256)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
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
