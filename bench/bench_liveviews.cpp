// SPDX-License-Identifier: Apache-2.0
// The wizard as a user has it, measured: the real main window shown (offscreen), the real pages
// at their real sizes, the sample receipts fed through Wizard::dataRead. Each arrival is timed
// until the event loop is quiet again, so deferred layout and coalesced rendering count.
//
// The same source also builds against the code base as it was before the views appended and the
// model cut incrementally (scripts/bench builds that copy); there it measures the whole-recompute
// reference, which is only run up to 1 MB received.
//
// Figures (names as printed):
//   arrival/<page>/<size>  a 1 KB arrival with <size> received: median and 99th percentile
//   capture_256k           a 256 KB capture in 1 KB pieces at full speed, until all is shown
//   ingest_64m             a 64 MB dump in 64 KB reads, data definition page: MB/s
//   rule_change_8m         the End marker edited at 8 MB, until the panels show it
//   encoding_change_8m     another encoding chosen at 8 MB, until the panels show it
//   memory_8m, memory_64m  peak RSS per received byte above the empty program's
// and, with the README's markers and ten rules in place:
//   page_change/<size>     Previous (data definition to retrieve) and Next back, each timed
//   encoding_change_user/<size>  from the data definition page: Previous, another encoding
//                          chosen in the box, Next, timed together
//   rule_change_64m        the End marker edited at 64 MB, until the panels show it
//   dump_block_64m         the longest the event loop is blocked while 64 MB arrive in 4 MB reads
//   cap_crossing           the arrival that crosses the 64 MiB cap (and drops the oldest data)
//   find_64m               Ctrl+F in the raw panel at 64 MB: a string typed, and a regular
//                          expression, each counted over the whole text and the first shown
// and what people wait for, each with its target printed beside it:
//   dump_follow/<view>     8 MB to 60 MB at full speed while a view follows the end: on the
//                          retrieve page, on the data definition page after Show Bytes and back,
//                          and in the bytes: the longest block (target 50 ms) and MB/s (150)
//   dump_follow/core_alone the same dump into the model core alone, no window: MB/s
//                          (a dump that follows other cases reuses the memory they freed and
//                          runs faster than in a program just started: run one case alone,
//                          --benchmark_filter=^dump_follow/retrieve, for that figure)
//   arrival_floor/<page>/<size>  1 KB arrivals taken in turns by the program on the page and by
//                          the floor, a one-view QPlainTextEdit program at the same size: the
//                          median CPU per arrival of each and their ratio (target 1.0)
//   find_typed_64m         "*** VOID ***" typed one key at a time in the raw panel's find bar:
//                          the longest a key blocks (30 ms) and the first match after the last
//                          key (100 ms)
//   show_bytes_64m         Show Bytes opened in the raw panel (30 ms) and Ctrl+End there
//   page_change_key/64M    Return on the retrieve page and Alt+Left back, each until quiet (20 ms)
//   memory_1k_64m          resident memory per byte at 64 MB in 1 KB arrivals, every page
//                          visited; and the peak while streaming 32 MB past the cap, against
//                          the memory at the cap

#include "app/mainwindow.h"
#include "app/stylesheet.h"
#include "model/filterrule.h"
#include "ruleeditor/filterruletablewidget.h"
#include "support/rulesets.h"
#include "wizard/wizard.h"
#include "wizard/wizardbuttonbar.h"
#include "wizard/wizardflow.h"
#include "wizard/wizardpage.h"
// scripts/bench also builds this file against the code before the model core, where the
// wizard's model was in model/.
#if __has_include("wizard/wizardmodel.h")
#  include "wizard/wizardmodel.h"
#else
#  include "model/wizardmodel.h"
#endif

#if __has_include("panels/livetextview.h")
#  include "model/modelcore.h"
#  include "panels/findbar.h"
#  include "panels/livetextview.h"
#  include "panels/rawdatapanel.h"
#  define TARNWICK_BENCH_REFERENCE 0
#  define TARNWICK_TEXT_VIEW LiveTextView
#else
#  define TARNWICK_BENCH_REFERENCE 1
#endif

#include <QAbstractButton>
#include <QKeyEvent>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextCodec>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr qint64 KB = 1024;
constexpr qint64 MB = 1024 * 1024;

const char *const pageNames[] = { "retrieve", "definition", "confirm" };
const WizardFlow::Page pages[] = { WizardFlow::RetrieveData, WizardFlow::DataDefinition,
                                   WizardFlow::Confirm };

int pendingRenders()
{
#if TARNWICK_BENCH_REFERENCE
    return 0;
#else
    return TARNWICK_TEXT_VIEW::pendingRenders();
#endif
}

// The sample receipts over and over, continued from wherever the last piece ended.
class ReceiptStream
{
public:
    ReceiptStream()
    {
        QFile file(QStringLiteral(TARNWICK_SOURCE_DIR "/samples/receipts-utf8.txt"));
        if (file.open(QIODevice::ReadOnly))
            sample = file.readAll();
        if (sample.isEmpty())
            sample = "\x1b@SALE 1.00\r\nTOTAL 1.00\r\n\x1dVA\x03";
    }

    QByteArray next(qint64 size)
    {
        QByteArray piece;
        piece.reserve(int(size));
        while (piece.size() < size) {
            const int take = int(qMin<qint64>(size - piece.size(), sample.size() - at));
            piece.append(sample.constData() + at, take);
            at = (at + take) % sample.size();
        }
        return piece;
    }

private:
    QByteArray sample;
    int at = 0;
};

FilterRule suggestedRule(const QString &end = QStringLiteral("\x1dVA\x03"))
{
    using namespace TestSupport;
    return stringMarkers(QStringLiteral("\x1b@"), end, QStringLiteral("*** VOID ***"),
                         { rule(RuleAction::Linebreak, QStringLiteral("\r\n")),
                           rule(RuleAction::Ignore,
                                QStringLiteral("\x1b"
                                               "d\x03")) });
}

// The README's markers and its ten rules for the sample receipts.
FilterRule readmeRule()
{
    using namespace TestSupport;
    QList<RuleEntry> rules{ rule(RuleAction::Linebreak, QStringLiteral("\r\n")) };
    const QStringList ignored{ QStringLiteral("\x1b"
                                              "a\x01"),
                               QStringLiteral("\x1b"
                                              "a\x00"),
                               QStringLiteral("\x1b"
                                              "E\x01"),
                               QStringLiteral("\x1b"
                                              "E\x00"),
                               QStringLiteral("\x1d!\x11"),
                               QStringLiteral("\x1d!\x01"),
                               QStringLiteral("\x1d!\x00"),
                               QStringLiteral("\x1bp\x00\x19x"),
                               QStringLiteral("\x1b"
                                              "d\x03") };
    for (const QString &text : ignored)
        rules.append(rule(RuleAction::Ignore, text));
    return stringMarkers(QStringLiteral("\x1b@"), QStringLiteral("\x1dVA\x03"),
                         QStringLiteral("*** VOID ***"), rules);
}

// Runs the event loop until nothing is left to do: no event, no due timer, no rendering
// scheduled by a view.
void settle()
{
    QAbstractEventDispatcher *dispatcher = QCoreApplication::eventDispatcher();
    int idle = 0;
    while (idle < 2) {
        QCoreApplication::sendPostedEvents();
        const bool busy = dispatcher->processEvents(QEventLoop::AllEvents);
        if (busy) {
            idle = 0;
        } else if (pendingRenders() > 0) {
            idle = 0;
            dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
        } else {
            ++idle;
        }
    }
}

double milliseconds(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

// The program as the user runs it, on one page, with the suggested markers and rules.
struct Session
{
    explicit Session(WizardFlow::Page page, const FilterRule &rule = suggestedRule())
    {
        window.show();
        wizard = window.findChild<Wizard *>();
        wizard->pageFlow()->goTo(WizardFlow::RetrieveData);
        wizard->model()->setEncoding("UTF-8");
        if (page != WizardFlow::RetrieveData)
            wizard->pageFlow()->goTo(WizardFlow::DataDefinition);
        emit definitionTable()->ruleChanged(rule);
        if (page == WizardFlow::Confirm)
            wizard->pageFlow()->goTo(WizardFlow::Confirm);
        settle();
    }

    FilterRuleTableWidget *definitionTable()
    {
        WizardPage *definition = wizard->page(WizardFlow::DataDefinition);
        if (!definition) {
            // The table lives on the data definition page; visit it once to build it.
            const WizardFlow::Page back = wizard->pageFlow()->pageHistory().last();
            wizard->pageFlow()->goTo(WizardFlow::DataDefinition);
            wizard->pageFlow()->goTo(back);
            definition = wizard->page(WizardFlow::DataDefinition);
        }
        return definition->findChild<FilterRuleTableWidget *>();
    }

    // Brings the capture up to `size` bytes at full speed (64 KB reads), until all is shown.
    void fillTo(qint64 size)
    {
        while (received < size) {
            arrive(qMin<qint64>(64 * KB, size - received));
            QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents);
        }
        settle();
    }

    void arrive(qint64 size)
    {
        emit wizard->dataRead(stream.next(size));
        received += size;
    }

    // Presses a button of the wizard's bar as a click does; false when it is not there.
    bool press(WizardButtonBar::Button which)
    {
        auto *button = qobject_cast<QAbstractButton *>(wizard->bar()->button(which));
        if (!button || !button->isVisible() || !button->isEnabled())
            return false;
        button->click();
        return true;
    }

    MainWindow window;
    Wizard *wizard = nullptr;
    ReceiptStream stream;
    qint64 received = 0;
};

// One session per page at a time, grown from size to size: building 64 MB costs more than
// the measurement, and two sessions at 64 MB would not fit beside each other.
std::unique_ptr<Session> session;

std::unique_ptr<Session> &sessionFor(WizardFlow::Page page)
{
    static int sessionPage = -1;
    if (sessionPage != int(page)) {
        session.reset();
        session.reset(new Session(page));
        sessionPage = int(page);
    }
    return session;
}

void percentiles(benchmark::State &state, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) {
        return times.empty()
                ? 0.0
                : times[std::min(times.size() - 1, size_t(q * double(times.size() - 1) + 0.5))];
    };
    state.counters["median_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["samples"] = double(times.size());
}

void arrival(benchmark::State &state)
{
    const int pageIndex = int(state.range(0));
    const qint64 size = state.range(1);
    std::unique_ptr<Session> &session = sessionFor(pages[pageIndex]);
    session->fillTo(size);

    std::vector<double> times;
    for (auto _ : state) {
        // Up to 200 arrivals, fewer where each takes long; the capture grows by what arrives.
        QElapsedTimer budget;
        budget.start();
        while (times.size() < 200 && (times.size() < 5 || budget.elapsed() < 20000)) {
            // A device sends its next piece a while later; the views' frame has passed by then.
            QThread::msleep(25);
            QElapsedTimer clock;
            clock.start();
            session->arrive(KB);
            settle();
            const qint64 spent = clock.nsecsElapsed();
            times.push_back(milliseconds(spent));
            state.SetIterationTime(double(spent) / 1e9);
        }
    }
    percentiles(state, times);
    state.counters["received_MB"] = double(session->received) / double(MB);
}

void capture256k(benchmark::State &state)
{
    for (auto _ : state) {
        Session session(WizardFlow::DataDefinition);
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 256; ++i) {
            session.arrive(KB);
            QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents);
        }
        settle();
        const qint64 spent = clock.nsecsElapsed();
        state.SetIterationTime(double(spent) / 1e9);
        state.counters["total_ms"] = milliseconds(spent);
    }
}

void ingest64m(benchmark::State &state)
{
    for (auto _ : state) {
        Session session(WizardFlow::DataDefinition);
        QElapsedTimer clock;
        clock.start();
        session.fillTo(64 * MB);
        const qint64 spent = clock.nsecsElapsed();
        state.SetIterationTime(double(spent) / 1e9);
        state.counters["MB_per_s"] = 64.0 / (double(spent) / 1e9);
        state.counters["total_ms"] = milliseconds(spent);
    }
}

// Edits the End marker, or chooses another encoding, at 8 MB and back, timing each until quiet.
void change8m(benchmark::State &state, bool encoding)
{
    std::unique_ptr<Session> &session = sessionFor(WizardFlow::DataDefinition);
    session->fillTo(8 * MB);
    std::vector<double> times;
    for (auto _ : state) {
        for (int i = 0; i < 6; ++i) {
            QElapsedTimer clock;
            clock.start();
            if (encoding) {
                session->wizard->model()->setEncoding(i % 2 == 0 ? "ISO-8859-1" : "UTF-8");
            } else {
                const QString end =
                        i % 2 == 0 ? QStringLiteral("\x1dVA") : QStringLiteral("\x1dVA\x03");
                emit session->definitionTable()->ruleChanged(suggestedRule(end));
            }
            settle();
            const qint64 spent = clock.nsecsElapsed();
            times.push_back(milliseconds(spent));
            state.SetIterationTime(double(spent) / 1e9);
        }
    }
    percentiles(state, times);
}

void ruleChange8m(benchmark::State &state)
{
    change8m(state, false);
}

// The End marker edited at 64 MB with the README's rules, until the panels show it.
void ruleChange64m(benchmark::State &state)
{
    Session session(WizardFlow::DataDefinition, readmeRule());
    session.fillTo(64 * MB);
    std::vector<double> times;
    for (auto _ : state) {
        for (int i = 0; i < 6; ++i) {
            FilterRule rule = readmeRule();
            rule.markers[1].text =
                    i % 2 == 0 ? QStringLiteral("\x1dVA") : QStringLiteral("\x1dVA\x03");
            QElapsedTimer clock;
            clock.start();
            emit session.definitionTable()->ruleChanged(rule);
            settle();
            const qint64 spent = clock.nsecsElapsed();
            times.push_back(milliseconds(spent));
            state.SetIterationTime(double(spent) / 1e9);
        }
    }
    percentiles(state, times);
}

void encodingChange8m(benchmark::State &state)
{
    change8m(state, true);
}

#if !TARNWICK_BENCH_REFERENCE
// Previous from the data definition page and Next back, with that much received.
void pageChange(benchmark::State &state)
{
    const qint64 size = state.range(0);
    Session session(WizardFlow::DataDefinition, readmeRule());
    session.fillTo(size);
    std::vector<double> times;
    for (auto _ : state) {
        for (int i = 0; i < 6; ++i) {
            QElapsedTimer clock;
            clock.start();
            if (!session.press(i % 2 == 0 ? WizardButtonBar::Previous : WizardButtonBar::Next)) {
                state.SkipWithError("the page button is not there");
                return;
            }
            settle();
            const qint64 spent = clock.nsecsElapsed();
            times.push_back(milliseconds(spent));
            state.SetIterationTime(double(spent) / 1e9);
        }
    }
    if (session.wizard->pageFlow()->pageHistory().last() != WizardFlow::DataDefinition)
        state.SkipWithError("did not return to the data definition page");
    percentiles(state, times);
}

// From the data definition page: Previous, another encoding chosen, Next; timed together.
void encodingChangeAsUser(benchmark::State &state)
{
    const qint64 size = state.range(0);
    Session session(WizardFlow::DataDefinition, readmeRule());
    session.fillTo(size);
    std::vector<double> times;
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) {
            QElapsedTimer clock;
            clock.start();
            if (!session.press(WizardButtonBar::Previous)) {
                state.SkipWithError("no Previous button");
                return;
            }
            settle();
            auto *box = session.wizard->currentPage()->findChild<QComboBox *>();
            const int wanted = box ? box->findText(i % 2 == 0 ? QStringLiteral("ISO-8859-1")
                                                              : QStringLiteral("UTF-8"))
                                   : -1;
            if (wanted < 0) {
                state.SkipWithError("no encoding box");
                return;
            }
            box->setCurrentIndex(wanted);
            settle();
            if (!session.press(WizardButtonBar::Next)) {
                state.SkipWithError("no Next button");
                return;
            }
            settle();
            const qint64 spent = clock.nsecsElapsed();
            times.push_back(milliseconds(spent));
            state.SetIterationTime(double(spent) / 1e9);
        }
    }
    percentiles(state, times);
}

// 64 MB in 4 MB reads at full speed on the data definition page, each read handed over in an
// event of its own as a socket does; a zero timer notes how long the loop goes without turning.
void dumpBlock64m(benchmark::State &state)
{
    for (auto _ : state) {
        Session session(WizardFlow::DataDefinition, readmeRule());
        QElapsedTimer clock;
        clock.start();
        qint64 lastTurn = clock.nsecsElapsed();
        qint64 longest = 0;
        QTimer heartbeat;
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            const qint64 turn = clock.nsecsElapsed();
            longest = std::max(longest, turn - lastTurn);
            lastTurn = turn;
        });
        heartbeat.start(0);
        while (session.received < 64 * MB) {
            session.arrive(4 * MB);
            for (int i = 0; i < 4; ++i)
                QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents);
        }
        heartbeat.stop();
        settle();
        const qint64 spent = clock.nsecsElapsed();
        longest = std::max(longest, spent - lastTurn);
        state.SetIterationTime(double(spent) / 1e9);
        state.counters["longest_ms"] = milliseconds(longest);
        state.counters["MB_per_s"] = 64.0 / (double(spent) / 1e9);
    }
}

// 1 KB arrivals up to and across the 64 MiB cap, on the data definition page: the one that
// crosses it, and the median of the others.
void capCrossing(benchmark::State &state)
{
    for (auto _ : state) {
        Session session(WizardFlow::DataDefinition, readmeRule());
        session.fillTo(WizardModel::DefaultDataCap - 64 * KB);
        std::vector<double> others;
        double crossing = -1;
        while (crossing < 0 && session.received < WizardModel::DefaultDataCap + MB) {
            const qint64 before = session.wizard->model()->bytesDiscarded();
            QThread::msleep(25);
            QElapsedTimer clock;
            clock.start();
            session.arrive(KB);
            settle();
            const double spent = milliseconds(clock.nsecsElapsed());
            if (session.wizard->model()->bytesDiscarded() > before)
                crossing = spent;
            else
                others.push_back(spent);
        }
        if (crossing < 0) {
            state.SkipWithError("the cap was not crossed");
            return;
        }
        std::sort(others.begin(), others.end());
        state.SetIterationTime(crossing / 1e3);
        state.counters["crossing_ms"] = crossing;
        state.counters["median_ms"] = others.empty() ? 0.0 : others[others.size() / 2];
    }
}

// Until the find bar has counted every match of a new search (its status no longer `before`): it
// may wait for typing to pause and read the text in slices.
void waitCounted(FindBar *bar, const QString &before = QString())
{
    QElapsedTimer clock;
    clock.start();
    const auto counting = [bar, before] {
        const QString status = bar->status();
        return status.isEmpty() || status == before || status.contains(QChar(0x2026));
    };
    while (counting() && clock.elapsed() < 60000)
        QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents);
    settle();
}

void find64m(benchmark::State &state)
{
    Session session(WizardFlow::DataDefinition, readmeRule());
    session.fillTo(64 * MB);
    auto *raw = session.wizard->currentPage()->findChild<RawDataPanel *>();
    LiveTextView *view = raw ? raw->findChild<LiveTextView *>() : nullptr;
    if (!view) {
        state.SkipWithError("no raw panel");
        return;
    }
    FindBar *bar = view->findBar();
    bar->open();
    settle();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        bar->editor()->setText(QStringLiteral("*** VOID ***"));
        waitCounted(bar);
        const qint64 plain = clock.nsecsElapsed();
        const QString counted = bar->status();
        bar->expressionButton()->setChecked(true);
        clock.restart();
        bar->editor()->setText(QStringLiteral("TOTAL\\s+\\d+"));
        waitCounted(bar, counted);
        const qint64 expression = clock.nsecsElapsed();
        state.SetIterationTime(double(plain) / 1e9);
        state.counters["string_ms"] = milliseconds(plain);
        state.counters["expression_ms"] = milliseconds(expression);
        if (!counted.contains(QLatin1String(" of ")))
            state.SkipWithError("nothing found");
    }
}
#endif

#if !TARNWICK_BENCH_REFERENCE
// The longest the event loop goes without turning while `work` runs, by a zero timer.
struct BlockWatch
{
    BlockWatch()
    {
        clock.start();
        last = clock.nsecsElapsed();
        QObject::connect(&heartbeat, &QTimer::timeout, [this] { turn(); });
        heartbeat.start(0);
    }
    // Runs the loop, still watched, until no view has a rendering scheduled; then stops: the
    // watch's own timer would keep settle() from ever finding the loop quiet.
    void drain()
    {
        for (int idle = 0; idle < 20;) {
            QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents);
            idle = pendingRenders() > 0 ? 0 : idle + 1;
        }
        turn();
        heartbeat.stop();
    }
    void turn()
    {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    }
    QElapsedTimer clock;
    QTimer heartbeat;
    qint64 last = 0;
    qint64 longest = 0;
};

void target(benchmark::State &state, const char *name, double value)
{
    state.counters[std::string("target_") + name] = value;
}

LiveTextView *viewOn(Session &session, bool rawPanel)
{
    QWidget *page = session.wizard->currentPage();
    if (rawPanel) {
        auto *raw = page->findChild<RawDataPanel *>();
        return raw ? raw->findChild<LiveTextView *>() : nullptr;
    }
    return page->findChild<LiveTextView *>();
}

// 8 MB received, then 52 MB more in 1 MB reads at full speed, while a view follows the end.
void dumpFollowing(benchmark::State &state)
{
    const int kind = int(state.range(0)); // 0 retrieve page, 1 after Show Bytes, 2 in the bytes
    for (auto _ : state) {
        Session session(kind == 0 ? WizardFlow::RetrieveData : WizardFlow::DataDefinition,
                        readmeRule());
        session.fillTo(8 * MB);
        LiveTextView *view = viewOn(session, kind != 0);
        if (!view) {
            state.SkipWithError("no view");
            return;
        }
        if (kind > 0) {
            view->setShowBytes(true);
            settle();
            if (kind == 1)
                view->setShowBytes(false);
            settle();
        }
        view->followEnd();
        const qint64 before = session.received;
        BlockWatch watch;
        while (session.received < 60 * MB) {
            session.arrive(MB);
            QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents);
        }
        watch.drain();
        const qint64 spent = watch.clock.nsecsElapsed();
        state.SetIterationTime(double(spent) / 1e9);
        state.counters["longest_ms"] = milliseconds(watch.longest);
        state.counters["MB_per_s"] =
                double(session.received - before) / double(MB) / (double(spent) / 1e9);
        target(state, "longest_ms", 50);
        target(state, "MB_per_s", 150);
        if (!view->isFollowing())
            state.SkipWithError("the view stopped following the end");
    }
}

// The same dump into the model core alone, with no window: the most any view could reach.
void dumpCoreAlone(benchmark::State &state)
{
    for (auto _ : state) {
        ModelCore core;
        core.setEncoding("UTF-8");
        core.setFilterRule(readmeRule());
        ReceiptStream stream;
        qint64 received = 0;
        for (; received < 8 * MB; received += 64 * KB)
            core.appendData(stream.next(64 * KB));
        const qint64 before = received;
        QElapsedTimer clock;
        clock.start();
        for (; received < 60 * MB; received += MB)
            core.appendData(stream.next(MB));
        const qint64 spent = clock.nsecsElapsed();
        state.SetIterationTime(double(spent) / 1e9);
        state.counters["MB_per_s"] = double(received - before) / double(MB) / (double(spent) / 1e9);
    }
}

// CPU time of the whole process: the program's own threads count too.
qint64 processCpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The floor: the plainest program that shows a stream live, one read-only QPlainTextEdit of the
// retrieve page's view's size, each read decoded and inserted at the end, following the end.
struct FloorProgram
{
    FloorProgram() : decoder(QTextCodec::codecForName("UTF-8")->makeDecoder())
    {
        view.setReadOnly(true);
        view.setFixedSize(740, 181);
        view.show();
        settle();
    }

    void arrive(qint64 size)
    {
        const QString text = decoder->toUnicode(stream.next(size));
        view.moveCursor(QTextCursor::End);
        view.insertPlainText(text);
        received += size;
    }

    void fillTo(qint64 size)
    {
        while (received < size) {
            arrive(qMin<qint64>(64 * KB, size - received));
            QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents);
        }
        settle();
    }

    QPlainTextEdit view;
    std::unique_ptr<QTextDecoder> decoder;
    ReceiptStream stream;
    qint64 received = 0;
};

std::unique_ptr<FloorProgram> floorProgram;

// 1 KB arrivals into the program on a page and into the floor at the same size, taken in turns
// in one run: CPU per arrival of each until the event loop is quiet, and their ratio.
void arrivalAgainstFloor(benchmark::State &state)
{
    const int pageIndex = int(state.range(0));
    const qint64 size = state.range(1);
    std::unique_ptr<Session> &session = sessionFor(pages[pageIndex]);
    session->fillTo(size);
    if (!floorProgram || floorProgram->received > size) {
        floorProgram.reset();
        floorProgram.reset(new FloorProgram);
    }
    floorProgram->fillTo(size);

    std::vector<double> own;
    std::vector<double> floor;
    const auto measure = [](const std::function<void()> &arrive) {
        // A device sends its next piece a while later; the views' frame has passed by then.
        QThread::msleep(25);
        const qint64 start = processCpuNanoseconds();
        arrive();
        settle();
        return milliseconds(processCpuNanoseconds() - start);
    };
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        while (own.size() < 100) {
            own.push_back(measure([&] { session->arrive(KB); }));
            floor.push_back(measure([&] { floorProgram->arrive(KB); }));
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    const auto median = [](std::vector<double> times) {
        std::sort(times.begin(), times.end());
        return times.empty() ? 0.0 : times[times.size() / 2];
    };
    state.counters["cpu_ms"] = median(own);
    state.counters["floor_cpu_ms"] = median(floor);
    state.counters["ratio"] = median(own) / std::max(1e-6, median(floor));
    target(state, "ratio", 1.0);
}

// Sends a key to a widget as the keyboard does, through the application.
void press(QWidget *widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           const QString &text = QString())
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &up);
}

void findTyped64m(benchmark::State &state)
{
    Session session(WizardFlow::DataDefinition, readmeRule());
    session.fillTo(64 * MB);
    LiveTextView *view = viewOn(session, true);
    if (!view) {
        state.SkipWithError("no raw panel");
        return;
    }
    FindBar *bar = view->findBar();
    for (auto _ : state) {
        bar->open();
        bar->editor()->clear();
        settle();
        const QString typed = QStringLiteral("*** VOID ***");
        std::vector<double> keys;
        BlockWatch watch;
        QElapsedTimer first; // since the last key was pressed
        for (int i = 0; i < typed.size(); ++i) {
            const QChar c = typed.at(i);
            first.start();
            press(bar->editor(), c.unicode(), Qt::NoModifier, QString(c));
            keys.push_back(milliseconds(first.nsecsElapsed()));
            if (i + 1 == typed.size())
                break;
            // The next key comes a little later, as a person types.
            while (first.elapsed() < 60)
                QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents);
        }
        // The whole string's first match selected in the view (earlier keys found shorter ones).
        while (view->selectedText() != typed && first.elapsed() < 20000)
            QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents);
        const qint64 firstMatch = first.nsecsElapsed();
        while (bar->status().contains(QChar(0x2026)) && first.elapsed() < 60000)
            QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents);
        watch.drain();
        const qint64 counted = first.nsecsElapsed();
        state.SetIterationTime(double(firstMatch) / 1e9);
        state.counters["longest_key_ms"] = *std::max_element(keys.begin(), keys.end());
        state.counters["longest_block_ms"] = milliseconds(watch.longest);
        state.counters["first_match_ms"] = milliseconds(firstMatch);
        state.counters["all_counted_ms"] = milliseconds(counted);
        target(state, "longest_block_ms", 30);
        target(state, "first_match_ms", 100);
        if (!bar->status().contains(QLatin1String(" of ")))
            state.SkipWithError("nothing found");
    }
}

void showBytes64m(benchmark::State &state)
{
    Session session(WizardFlow::DataDefinition, readmeRule());
    session.fillTo(64 * MB);
    LiveTextView *view = viewOn(session, true);
    if (!view) {
        state.SkipWithError("no raw panel");
        return;
    }
    for (auto _ : state) {
        view->setShowBytes(false);
        settle();
        // From the top, so that Ctrl+End has somewhere to go.
        press(view, Qt::Key_Home, Qt::ControlModifier);
        settle();
        QElapsedTimer clock;
        clock.start();
        view->setShowBytes(true);
        settle();
        const qint64 opening = clock.nsecsElapsed();
        press(view, Qt::Key_Home);
        settle();
        clock.restart();
        press(view, Qt::Key_End, Qt::ControlModifier);
        settle();
        const qint64 toEnd = clock.nsecsElapsed();
        state.SetIterationTime(double(opening) / 1e9);
        state.counters["open_ms"] = milliseconds(opening);
        state.counters["ctrl_end_ms"] = milliseconds(toEnd);
        target(state, "open_ms", 30);
        view->setShowBytes(false);
        settle();
    }
}

// Return on the retrieve page (Next) and the Previous key back, each until quiet.
void pageChangeByKey(benchmark::State &state)
{
    Session session(WizardFlow::DataDefinition, readmeRule());
    session.fillTo(64 * MB);
    session.press(WizardButtonBar::Previous);
    settle();
    std::vector<double> times;
    for (auto _ : state) {
        for (int i = 0; i < 6; ++i) {
            const bool forward = i % 2 == 0;
            QElapsedTimer clock;
            clock.start();
            if (forward) {
                press(session.wizard, Qt::Key_Return);
            } else {
                const QKeySequence back = WizardButtonBar::key(WizardButtonBar::Previous);
                QWidget *focus =
                        QApplication::focusWidget() ? QApplication::focusWidget() : session.wizard;
                press(focus, back[0] & ~Qt::KeyboardModifierMask,
                      Qt::KeyboardModifiers(back[0] & Qt::KeyboardModifierMask));
            }
            const WizardFlow::Page wanted =
                    forward ? WizardFlow::DataDefinition : WizardFlow::RetrieveData;
            while (session.wizard->pageFlow()->pageHistory().last() != wanted
                   && clock.elapsed() < 5000)
                QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents);
            settle();
            const qint64 spent = clock.nsecsElapsed();
            if (session.wizard->pageFlow()->pageHistory().last() != wanted) {
                state.SkipWithError("the key did not change the page");
                return;
            }
            times.push_back(milliseconds(spent));
            state.SetIterationTime(double(spent) / 1e9);
        }
    }
    percentiles(state, times);
    target(state, "median_ms", 20);
}
#endif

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

// In a process of its own, so that the peak is this capture's: the empty program on the data
// definition page, then the dump; prints the peak above the empty program per received byte.
int memoryProbe(qint64 size)
{
    Session session(WizardFlow::DataDefinition);
    const qint64 empty = statusKilobytes("VmRSS:");
    session.fillTo(size);
    const qint64 peak = statusKilobytes("VmHWM:");
    std::printf("%.2f\n", double(peak - empty) * 1024.0 / double(size));
    return 0;
}

#if !TARNWICK_BENCH_REFERENCE
// Every page visited, then 64 MB in 1 KB arrivals: resident memory above the empty program per
// received byte; then 32 MB more past the cap, and the peak then against the memory at the cap.
int memoryProbe1k()
{
    Session session(WizardFlow::DataDefinition, readmeRule());
    session.wizard->pageFlow()->goTo(WizardFlow::Confirm);
    settle();
    session.wizard->pageFlow()->goTo(WizardFlow::RetrieveData);
    settle();
    session.wizard->pageFlow()->goTo(WizardFlow::DataDefinition);
    settle();
    const qint64 empty = statusKilobytes("VmRSS:");
    const auto stream = [&](qint64 size) {
        for (int n = 0; session.received < size; ++n) {
            session.arrive(KB);
            QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents);
            if (n % 1024 == 1023)
                settle();
        }
        settle();
    };
    stream(WizardModel::DefaultDataCap);
    const qint64 atCap = statusKilobytes("VmRSS:");
    const qint64 peakToCap = statusKilobytes("VmHWM:");
    stream(WizardModel::DefaultDataCap + 32 * MB);
    const qint64 peak = statusKilobytes("VmHWM:");
    std::printf("%.2f %.3f %.2f\n",
                double(atCap - empty) * 1024.0 / double(WizardModel::DefaultDataCap),
                double(peak) / double(qMax<qint64>(1, atCap)),
                double(peakToCap - empty) * 1024.0 / double(WizardModel::DefaultDataCap));
    return 0;
}
#endif

void memory(benchmark::State &state)
{
    const qint64 size = state.range(0);
    for (auto _ : state) {
        QProcess probe;
        probe.start(QCoreApplication::applicationFilePath(),
                    { size > 0 ? QStringLiteral("--memory-probe=%1").arg(size)
                               : QStringLiteral("--memory-probe-1k") });
        probe.waitForFinished(-1);
        const QList<QByteArray> figures = probe.readAllStandardOutput().trimmed().split(' ');
        const double perByte = figures.value(0).toDouble();
        state.SetIterationTime(1e-3);
        state.counters["bytes_per_byte"] = perByte;
        if (figures.size() > 1) {
            state.counters["peak_past_cap_ratio"] = figures.value(1).toDouble();
            state.counters["peak_bytes_per_byte"] = figures.value(2).toDouble();
        }
        if (probe.exitCode() != 0 || perByte <= 0)
            state.SkipWithError("memory probe failed");
    }
}

void registerAll()
{
    const qint64 sizes[] = { 64 * KB, 1 * MB, 8 * MB, 64 * MB };
    for (int page = 0; page < 3; ++page) {
        for (qint64 size : sizes) {
            // The whole recompute is far too slow beyond 1 MB.
            if (TARNWICK_BENCH_REFERENCE && size > 1 * MB)
                continue;
            const QString name = QStringLiteral("arrival/%1/%2")
                                         .arg(QLatin1String(pageNames[page]))
                                         .arg(size >= MB ? QStringLiteral("%1M").arg(size / MB)
                                                         : QStringLiteral("%1K").arg(size / KB));
            benchmark::RegisterBenchmark(name.toLatin1().constData(), arrival)
                    ->Args({ page, size })
                    ->Iterations(1)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RegisterBenchmark("capture_256k", capture256k)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    if (TARNWICK_BENCH_REFERENCE)
        return;
    benchmark::RegisterBenchmark("rule_change_8m", ruleChange8m)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("encoding_change_8m", encodingChange8m)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ingest_64m", ingest64m)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    for (qint64 size : { 8 * MB, 64 * MB }) {
        benchmark::RegisterBenchmark(size == 8 * MB ? "memory_8m" : "memory_64m", memory)
                ->Arg(size)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    }
#if !TARNWICK_BENCH_REFERENCE
    for (qint64 size : { 8 * MB, 64 * MB }) {
        const QByteArray suffix = size == 8 * MB ? "/8M" : "/64M";
        benchmark::RegisterBenchmark(("page_change" + suffix).constData(), pageChange)
                ->Arg(size)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("encoding_change_user" + suffix).constData(),
                                     encodingChangeAsUser)
                ->Arg(size)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("rule_change_64m", ruleChange64m)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("dump_block_64m", dumpBlock64m)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("cap_crossing", capCrossing)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("find_64m", find64m)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    const char *const followed[] = { "dump_follow/retrieve", "dump_follow/after_show_bytes",
                                     "dump_follow/bytes" };
    for (int kind = 0; kind < 3; ++kind) {
        benchmark::RegisterBenchmark(followed[kind], dumpFollowing)
                ->Arg(kind)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    }
    for (int page = 0; page < 2; ++page) {
        for (qint64 size : { 1 * MB, 8 * MB, 64 * MB }) {
            const QString name = QStringLiteral("arrival_floor/%1/%2M")
                                         .arg(QLatin1String(pageNames[page]))
                                         .arg(size / MB);
            benchmark::RegisterBenchmark(name.toLatin1().constData(), arrivalAgainstFloor)
                    ->Args({ page, size })
                    ->Iterations(1)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RegisterBenchmark("dump_follow/core_alone", dumpCoreAlone)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("find_typed_64m", findTyped64m)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("show_bytes_64m", showBytes64m)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("page_change_key/64M", pageChangeByKey)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("memory_1k_64m", memory)
            ->Arg(0)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
#endif
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installApplicationTheme();

    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
#if !TARNWICK_BENCH_REFERENCE
        if (argument == "--memory-probe-1k")
            return memoryProbe1k();
#endif
        if (argument.startsWith("--memory-probe="))
            return memoryProbe(argument.mid(int(std::strlen("--memory-probe="))).toLongLong());
    }

    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The windows go before the application does.
    session.reset();
#if !TARNWICK_BENCH_REFERENCE
    floorProgram.reset();
#endif
    return 0;
}
