// SPDX-License-Identifier: Apache-2.0
// The Suggest settings dialog as a user meets it on the retrieve data page, with 8 and 64 MB
// received: how long the click waits until the dialog is shown and answers, the longest stretch
// the window does not answer until the proposal is in, and the longest while data go on
// arriving with the dialog open. The same arrivals without the dialog give the page's own
// figure in the same run.
// Targets: opens in 100 ms or less; no stretch over 50 ms while it is open.

#include "pages/proposalworker.h"
#include "pages/suggestsettingsdialog.h"
#include "support/paths.h"
#include "support/wizarddriver.h"
#include "wizard/wizard.h"
#include "wizard/wizardflow.h"
#include "wizard/wizardpage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <functional>

namespace {

constexpr int MB = 1024 * 1024;
constexpr const char *Sample = "printer-bakery-latin1.bin";
// A chatty device: 4 KB every 50 ms.
constexpr int ChunkBytes = 4096;
constexpr int ChunkIntervalMs = 50;
constexpr int ArrivalSpanMs = 6000;
constexpr double OpenTargetMs = 100;
constexpr double BlockTargetMs = 50;

// Runs the event loop until `done` holds or the time is up; hands back the longest stretch in
// which the loop did not come round (a 1 ms timer that fires late by that much).
double longestStretchMs(int limitMs, const std::function<bool()> &done,
                        const std::function<void()> &everyTurn = {})
{
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = qMax(longest, now - last);
        last = now;
        if (everyTurn)
            everyTurn();
        if ((done && done()) || clock.elapsed() >= limitMs)
            loop.quit();
    });
    probe.start();
    loop.exec();
    return double(longest) / 1e6;
}

struct Received
{
    Wizard wizard{ nullptr };
    QByteArray more; // what goes on arriving
    bool ok = false;

    explicit Received(int megabytes)
    {
        if (!TestSupport::openWizard(wizard))
            return;
        wizard.pageFlow()->goTo(WizardFlow::RetrieveData);
        emit wizard.dataRead(TestSupport::repeatedSample(QLatin1String(Sample), megabytes * MB));
        more = TestSupport::repeatedSample(QLatin1String(Sample), 4 * MB);
        QApplication::processEvents();
        ok = true;
    }

    // Data arriving as from the device, for the span; the longest stretch without an answer.
    double arrive(const std::function<void()> &everyTurn = {})
    {
        int offset = 0;
        QTimer feed;
        feed.setInterval(ChunkIntervalMs);
        QObject::connect(&feed, &QTimer::timeout, [&] {
            emit wizard.dataRead(more.mid(offset, ChunkBytes));
            offset = (offset + ChunkBytes) % (more.size() - ChunkBytes);
        });
        feed.start();
        return longestStretchMs(ArrivalSpanMs, {}, everyTurn);
    }
};

bool proposed(const SuggestSettingsDialog *dialog)
{
    return !dialog->proposal().encodings.isEmpty();
}

// Nothing of a closed dialog's work may run on into the next measurement.
void settle()
{
    QApplication::processEvents();
    ProposalWorker::waitForAll();
    QApplication::processEvents();
}

void suggestOpens(benchmark::State &state)
{
    Received received(int(state.range(0)));
    if (!received.ok) {
        state.SkipWithError("no wizard");
        return;
    }
    double untilProposed = 0;
    double longest = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        SuggestSettingsDialog *dialog =
                SuggestSettingsDialog::open(&received.wizard, received.wizard.currentPage());
        dialog->repaint();
        QApplication::processEvents();
        const double opened = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(opened);
        const double stretch = longestStretchMs(30000, [dialog] { return proposed(dialog); });
        untilProposed += double(clock.nsecsElapsed()) / 1e6;
        longest = qMax(longest, qMax(opened * 1e3, stretch));
        state.PauseTiming();
        delete dialog;
        settle();
        state.ResumeTiming();
    }
    state.counters["until_proposed_ms"] = untilProposed / double(state.iterations());
    state.counters["longest_block_ms"] = longest;
    state.counters["target_open_ms"] = OpenTargetMs;
}

void suggestRefreshes(benchmark::State &state)
{
    Received received(int(state.range(0)));
    if (!received.ok) {
        state.SkipWithError("no wizard");
        return;
    }
    for (auto _ : state) {
        SuggestSettingsDialog *dialog =
                SuggestSettingsDialog::open(&received.wizard, received.wizard.currentPage());
        longestStretchMs(30000, [dialog] { return proposed(dialog); });
        int refreshes = 0;
        const char *shown = dialog->proposedBytes().constData();
        const double longest = received.arrive([&] {
            if (dialog->proposedBytes().constData() != shown) {
                shown = dialog->proposedBytes().constData();
                ++refreshes;
            }
        });
        state.SetIterationTime(longest / 1e3);
        state.counters["longest_block_ms"] = longest;
        state.counters["target_block_ms"] = BlockTargetMs;
        state.counters["refreshes"] = refreshes;
        delete dialog;
        settle();
    }
}

// The same arrivals with no dialog: what the page itself costs.
void arrivalsWithoutDialog(benchmark::State &state)
{
    Received received(int(state.range(0)));
    if (!received.ok) {
        state.SkipWithError("no wizard");
        return;
    }
    for (auto _ : state) {
        const double longest = received.arrive();
        state.SetIterationTime(longest / 1e3);
        state.counters["longest_block_ms"] = longest;
    }
}

} // namespace

BENCHMARK(suggestOpens)
        ->Arg(8)
        ->Arg(64)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
BENCHMARK(suggestRefreshes)
        ->Arg(8)
        ->Arg(64)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
BENCHMARK(arrivalsWithoutDialog)
        ->Arg(8)
        ->Arg(64)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
