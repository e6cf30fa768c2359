// SPDX-License-Identifier: Apache-2.0
// Cost of one small arrival of bytes through the whole data path, pages included, once a
// capture of a given size has been received: the bytes are appended, only the new bytes are
// decoded (after the cap, when it is reached, has dropped the oldest), only what they can change
// is cut again, and every page that shows the data brings its view up to date.

#include "wizard/wizardmodel.h"
#include "support/rulesets.h"
#include "wizard/wizard.h"

#include <QApplication>
#include <QFile>

#include <benchmark/benchmark.h>

namespace {

QByteArray sampleStream(int targetSize)
{
    QFile file(QStringLiteral(TARNWICK_SOURCE_DIR "/samples/receipts-utf8.txt"));
    QByteArray one =
            file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("\x1b@SALE\r\n\x1dVA\x03");
    QByteArray stream;
    while (stream.size() < targetSize)
        stream += one;
    stream.truncate(targetSize);
    return stream;
}

// pagesShown: 0 = none built, 1 = on the retrieve data page, 2 = on the data definition page,
// 3 = on the confirmation page, with the data definition page behind it.
void arrival(benchmark::State &state)
{
    const int captured = int(state.range(0));
    const int pagesShown = int(state.range(1));
    Wizard wizard(nullptr);
    wizard.start();
    if (pagesShown >= 1)
        wizard.pageFlow()->goTo(WizardFlow::RetrieveData);
    if (pagesShown >= 2)
        wizard.pageFlow()->goTo(WizardFlow::DataDefinition);
    if (pagesShown >= 3)
        wizard.pageFlow()->goTo(WizardFlow::Confirm);
    WizardModel *model = wizard.model();
    model->setEncoding("UTF-8");
    model->setFilterRule(TestSupport::stringMarkers(
            QStringLiteral("\x1b@"), QStringLiteral("\x1dVA\x03"), QStringLiteral("*** VOID ***")));
    emit wizard.dataRead(sampleStream(captured));
    const QByteArray chunk(64, 'x');
    for (auto _ : state) {
        emit wizard.dataRead(chunk);
        benchmark::DoNotOptimize(model->transactionList().size());
    }
    state.counters["transactions"] = model->transactionList().size();
}

} // namespace

BENCHMARK(arrival)
        ->ArgsProduct({ { 16 * 1024, 128 * 1024, 1024 * 1024 }, { 0, 1, 2, 3 } })
        ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
