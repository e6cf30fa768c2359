// SPDX-License-Identifier: Apache-2.0
// Cost of the proposals over a large capture: the project's printer samples repeated to 1 MB
// and 8 MB, each ranked over the offered encodings, scanned for commands and cut by the
// proposed markers, as tarnwick-check --suggest and the Suggest settings dialog do.

#include "model/settingsproposal.h"
#include "model/encodings.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>

namespace {

QByteArray capture(const char *sample, int targetSize)
{
    QFile file(QStringLiteral(TARNWICK_SOURCE_DIR "/samples/") + QLatin1String(sample));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray one = file.readAll();
    QByteArray all;
    all.reserve(targetSize + one.size());
    while (!one.isEmpty() && all.size() < targetSize)
        all += one;
    return all;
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

} // namespace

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
