// SPDX-License-Identifier: Apache-2.0
// The Suggest settings dialog opened with 8 MB received, as a user opens it from the retrieve
// data page (the target: under 300 ms until it has drawn).

#include "pages/suggestsettingsdialog.h"
#include "support/wizarddriver.h"
#include "wizard/wizard.h"
#include "wizard/wizardflow.h"
#include "wizard/wizardpage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include "support/paths.h"

#include <benchmark/benchmark.h>

namespace {

QByteArray capture(const char *sample, int targetSize)
{
    return TestSupport::repeatedSample(QLatin1String(sample), targetSize);
}

// The wizard with the capture received, on the retrieve data page; the dialog opened by the
// page's button until it has drawn, closed between iterations.
void dialogOpens(benchmark::State &state, const char *sample)
{
    Wizard w(nullptr);
    if (!TestSupport::openWizard(w)) {
        state.SkipWithError("no wizard");
        return;
    }
    w.pageFlow()->goTo(WizardFlow::RetrieveData);
    emit w.dataRead(capture(sample, int(state.range(0)) * 1024 * 1024));
    QApplication::processEvents();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        SuggestSettingsDialog *dialog = SuggestSettingsDialog::open(&w, w.currentPage());
        dialog->repaint();
        QApplication::processEvents();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        delete dialog;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK_CAPTURE(dialogOpens, latin1, "printer-bakery-latin1.bin")
        ->Arg(8)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
BENCHMARK_CAPTURE(dialogOpens, shiftJis, "printer-ramen-shift_jis.bin")
        ->Arg(8)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
