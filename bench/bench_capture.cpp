// SPDX-License-Identifier: Apache-2.0
// A capture file far beyond the memory cap (1 GB of receipts by default; the environment
// variable TARNWICK_CAPTURE_BENCH_MB sets another size): indexing it in the background, the
// oldest page of lines as Ctrl+Home shows it, a page near the end, find over all of it, the
// memory the index takes per line, and Ctrl+Home in the raw view with the model at its cap
// (offscreen). Each result carries its target beside it.

#include "model/capturehistory.h"
#include "model/capturelineindex.h"
#include "model/modelcore.h"
#include "panels/livetextview.h"
#include "support/modeltesting.h"
#include "panels/capturesearch.h"

#include <QApplication>
#include <QKeyEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstring>
#include <limits>
#include <memory>

namespace {

constexpr qint64 Megabyte = 1024 * 1024;
// What the raw view shows at once, with some to spare.
constexpr int PageLines = 40;

qint64 captureBytes()
{
    bool ok = false;
    const qint64 mb = qEnvironmentVariableIntValue("TARNWICK_CAPTURE_BENCH_MB", &ok);
    return (ok && mb > 0 ? mb : 1024) * Megabyte;
}

qint64 statusKilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Receipt after receipt, each numbered, with a void now and then.
QByteArray receipts(qint64 &n, qint64 size)
{
    QByteArray text;
    text.reserve(int(size + 4096));
    while (text.size() < size) {
        text += "\x1b@STORE 0042 REG 3 RECEIPT " + QByteArray::number(100000 + n) + "\r\n";
        const int items = 3 + int(n % 9);
        for (int i = 0; i < items; ++i) {
            text += "  ITEM " + QByteArray::number(i * 37 % 1000).rightJustified(4, '0')
                    + " CAF\xc3\x89 QTY " + QByteArray::number(1 + i % 4) + "   "
                    + QByteArray::number((i * 131 + n) % 5000 / 100.0, 'f', 2) + "\r\n";
        }
        if (n % 17 == 5)
            text += "*** VOID ***\r\n";
        text += "TOTAL " + QByteArray::number((n * 977) % 20000 / 100.0, 'f', 2)
                + "\r\nTHANK YOU\r\n\x1b"
                  "d\x03";
        ++n;
    }
    return text;
}

// The capture, written once, and its index, made once and timed.
struct Capture
{
    QTemporaryDir dir;
    QString path;
    qint64 size = 0;
    qint64 rssBefore = 0;
    qint64 rssAfter = 0;
    double indexSeconds = 0;
    std::unique_ptr<CaptureLineIndex> index;

    Capture()
    {
        path = dir.filePath(QStringLiteral("capture.bin"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        qint64 n = 0;
        const qint64 wanted = captureBytes();
        while (size < wanted) {
            const QByteArray block = receipts(n, qMin<qint64>(8 * Megabyte, wanted - size));
            file.write(block);
            size += block.size();
        }
        file.close();
        rssBefore = statusKilobytes("VmRSS:");
        index = std::make_unique<CaptureLineIndex>();
        QElapsedTimer clock;
        clock.start();
        index->open(path, "UTF-8");
        if (!index->waitForIndex(size, 600000))
            qFatal("the index did not reach the end");
        indexSeconds = clock.nsecsElapsed() / 1e9;
        rssAfter = statusKilobytes("VmRSS:");
    }

    // Where the model's kept part would begin: the last 64 MiB are in memory.
    qint64 historyEnd() const { return size - 64 * Megabyte; }
};

Capture &capture()
{
    static Capture one;
    return one;
}

void BM_IndexInBackground(benchmark::State &state)
{
    Capture &c = capture();
    for (auto _ : state)
        state.SetIterationTime(c.indexSeconds);
    const qint64 lines = c.index->lineCount();
    state.counters["MB"] = double(c.size) / Megabyte;
    state.counters["lines"] = double(lines);
    state.counters["MB_per_s"] = double(c.size) / Megabyte / c.indexSeconds;
    state.counters["index_bytes_per_line"] = double(c.index->memoryBytes()) / double(lines);
    state.counters["rss_growth_bytes_per_line"] =
            double(c.rssAfter - c.rssBefore) * 1024 / double(lines);
    state.counters["target_bytes_per_line"] = 8;
}
BENCHMARK(BM_IndexInBackground)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Ctrl+Home: how many lines the history has, then the oldest page of them.
void BM_OldestPage(benchmark::State &state)
{
    Capture &c = capture();
    for (auto _ : state) {
        const qint64 history = c.index->linesBefore(c.historyEnd());
        const QStringList page = c.index->lines(0, PageLines, c.historyEnd());
        if (history <= 0 || page.size() != PageLines)
            state.SkipWithError("no page");
        benchmark::DoNotOptimize(page);
    }
    state.counters["target_ms"] = 100;
}
BENCHMARK(BM_OldestPage)->Unit(benchmark::kMillisecond);

// The last page of the history, where scrolling up from the kept text arrives.
void BM_NewestHistoryPage(benchmark::State &state)
{
    Capture &c = capture();
    for (auto _ : state) {
        const qint64 history = c.index->linesBefore(c.historyEnd());
        const QStringList page = c.index->lines(history - PageLines, PageLines, c.historyEnd());
        if (page.size() != PageLines)
            state.SkipWithError("no page");
        benchmark::DoNotOptimize(page);
    }
    state.counters["target_ms"] = 100;
}
BENCHMARK(BM_NewestHistoryPage)->Unit(benchmark::kMillisecond);

// Every line of the capture read in the search's pieces, without matching: what find spends
// before the matching.
void BM_ReadAllPieces(benchmark::State &state)
{
    Capture &c = capture();
    for (auto _ : state) {
        CaptureLineIndex::Piece piece;
        qint64 line = 0;
        while (c.index->readPiece(line, CaptureSearch::PieceCharacters, c.size, &piece))
            line += qint64(piece.lineStarts.size());
        if (line != c.index->linesBefore(c.size))
            state.SkipWithError("lines missing");
    }
    state.counters["MB_per_s"] = benchmark::Counter(double(c.size) / Megabyte,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadAllPieces)->Iterations(2)->Unit(benchmark::kMillisecond);

// Find over the whole capture, until the last match is counted.
void BM_FindOverAll(benchmark::State &state, const QString &wanted, bool expression, bool matchCase)
{
    Capture &c = capture();
    CaptureSearch search(c.index.get());
    qint64 found = 0;
    const qint64 rssBefore = statusKilobytes("VmRSS:");
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        search.start(wanted, expression, matchCase, c.size);
        while (!search.isDone())
            QThread::msleep(5);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        found = search.total();
    }
    state.counters["matches"] = double(found);
    state.counters["rss_growth_MB"] = double(statusKilobytes("VmRSS:") - rssBefore) / 1024;
    state.counters["target_s"] = 3;
}
BENCHMARK_CAPTURE(BM_FindOverAll, plain, QStringLiteral("*** VOID ***"), false, false)
        ->Iterations(2)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindOverAll, plain_case, QStringLiteral("*** VOID ***"), false, true)
        ->Iterations(2)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindOverAll, expression, QStringLiteral("TOTAL\\s+1\\d\\.\\d5"), true, false)
        ->Iterations(2)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);

// The raw view over a model that keeps the capture's last 64 MB, the rest above it from the
// file: Ctrl+Home from the end, until the oldest lines are painted.
void BM_ViewCtrlHome(benchmark::State &state)
{
    Capture &c = capture();
    const qint64 kept = 64 * Megabyte;
    ModelCore core;
    ModelTestAccess::setDataCap(&core, kept);
    core.setEncoding("UTF-8");
    QFile file(c.path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(c.size - kept - Megabyte)) {
        state.SkipWithError("cannot read the capture");
        return;
    }
    // The model takes the file's last bytes, the cap dropping the first megabyte of them; the
    // file holds the stream from long before.
    while (!file.atEnd())
        core.appendData(file.read(4 * Megabyte));
    CaptureHistory history(&core);
    history.setCapture(c.path, -(c.size - kept - Megabyte));
    if (!history.lineIndex().waitForIndex(c.size, 600000)
        || (history.refresh(), history.lineCount() == 0)) {
        state.SkipWithError("no history");
        return;
    }
    LiveTextView view(&core, LiveTextView::ControlNames, nullptr);
    qint64 asked = 0; // older lines shaped, to be sure the timed step reads them
    auto readHistory = [&] {
        view.setHistorySource(
                [&history] {
                    history.refresh();
                    return int(
                            qMin<qint64>(history.lineCount(), std::numeric_limits<int>::max() / 2));
                },
                [&history, &asked](int line) {
                    ++asked;
                    return history.line(line);
                });
    };
    readHistory();
    view.resize(360, 181);
    view.show();
    view.renderNow();
    auto press = [&view](Qt::Key key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::ControlModifier);
        QApplication::sendEvent(&view, &down);
        view.renderNow();
        // Painted as on screen (grabbing paints whether or not a window is exposed).
        benchmark::DoNotOptimize(view.viewport()->grab());
    };
    for (auto _ : state) {
        press(Qt::Key_End);
        // Cold, as the first time: nothing of the oldest lines read or laid out yet.
        history.setIncomplete(true);
        history.setIncomplete(false);
        readHistory();
        view.renderNow();
        QElapsedTimer clock;
        clock.start();
        press(Qt::Key_Home);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        if (view.firstVisibleLine() != 0)
            state.SkipWithError("not at the oldest line");
    }
    state.counters["history_lines"] = double(history.lineCount());
    state.counters["older_lines_shaped"] = double(asked) / double(state.iterations());
    state.counters["target_ms"] = 100;
}
BENCHMARK(BM_ViewCtrlHome)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
