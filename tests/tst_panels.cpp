// SPDX-License-Identifier: Apache-2.0
#include "model/filterrule.h"
#include "model/modelcore.h"
#include "model/transactioncursor.h"
#include "model/transactiontext.h"
#include "wizard/wizardmodel.h"
#include "pages/confirmpage.h"
#include "pages/datadefinitionpage.h"
#include "panels/filtereddatapanel.h"
#include "panels/findbar.h"
#include "panels/livetextview.h"
#include "panels/rawdatapanel.h"
#include "ruleeditor/filterruletablewidget.h"
#include "support/rulesets.h"
#include "support/shownlines.h"
#include "support/testmain.h"
#include "support/theme.h"
#include "wizard/wizard.h"
#include "wizard/wizardpage.h"
#include "wizard/wizardbuttonbar.h"
#include "wizard/wizardflow.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBlock>
#include <QRegularExpression>
#include <QtTest>

namespace {

using TestSupport::rule;
using TestSupport::stringMarkers;
using TestSupport::unknownActionRule;

// One run of character format in a rendered document.
struct Run
{
    // Counted from the start of the document, not of the block, with one position for each block
    // break. On a single line it equals the index into the plain text.
    int position;
    QString text;
    bool bold;
    // Invalid when the format sets no foreground, so plain text equals neither blue nor gray in
    // the checks below.
    QColor colour;
};

// Walks the blocks and, within each, the fragments, which are stretches of one character format.
// Neighbouring texts of equal format can share a run, so callers should not count on one run for
// each name.
QList<Run> runsOf(const QTextDocument *document)
{
    QList<Run> result;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // An unset foreground would come back as a default brush, whose colour is black.
            // Asking for the property first keeps "no colour set" apart from "set to black".
            const QColor colour = format.hasProperty(QTextFormat::ForegroundBrush)
                    ? format.foreground().color()
                    : QColor();
            result.append({ fragment.position(), fragment.text(),
                            format.fontWeight() >= QFont::Bold, colour });
        }
    }
    return result;
}

QList<Run> runs(const LiveTextView *view)
{
    // The temporary pointer keeps the document alive until the call returns. The runs hold copies
    // of their text, so they can be used after that.
    return runsOf(TestSupport::shownDocument(view).get());
}

// The bold runs, each as "position:text"; they must also be blue.
template<class View>
QStringList boldBlueRuns(const View *view)
{
    QStringList result;
    for (const Run &run : runs(view)) {
        if (!run.bold)
            continue;
        // A bold bracket at index 2 gives "2:[". A bold run in another colour adds a second entry,
        // which makes the comparison in the test fail and shows which run was wrong.
        result.append(QStringLiteral("%1:%2").arg(run.position).arg(run.text));
        if (run.colour != QColor(Qt::blue))
            result.append(QStringLiteral("not blue"));
    }
    return result;
}

LiveTextView *textViewOf(QWidget *panel)
{
    // Does not wait for rendering, unlike rawViewOf below. The result is null when the panel holds
    // no such view.
    return panel->findChild<LiveTextView *>();
}

// Lets the text views render what they were given: they render within a frame, not at once.
bool settled()
{
    QElapsedTimer clock;
    clock.start();
    // The wait runs the event loop, which is what lets a pending render happen. The count belongs
    // to the class and not to one view, so this waits for all of them, for at most five seconds.
    while (LiveTextView::pendingRenders() > 0 && clock.elapsed() < 5000)
        QTest::qWait(1);
    return LiveTextView::pendingRenders() == 0;
}

// The texts the raw panel's view shows in gray: the names of control characters.
QStringList grayTexts(const LiveTextView *view)
{
    QStringList texts;
    for (const Run &run : runs(view)) {
        // The colour is the one sign that a text was written as a name; a device sending the same
        // letters in brackets gets no gray.
        if (run.colour == QColor("gray"))
            texts.append(run.text);
    }
    return texts;
}

// The raw panel's view, once it has rendered.
LiveTextView *rawViewOf(QWidget *panel)
{
    // A timeout is not reported here. The comparison made with the view then shows what was
    // missing.
    settled();
    return panel->findChild<LiveTextView *>();
}

// Finds the counter by exclusion: the first label that is not the title. The labels for counts and
// times live in the same panel, so this relies on the counter being created before them. Null
// means that the title is the only label.
QLabel *counterOf(FilteredDataPanel *panel)
{
    const QList<QLabel *> labels = panel->findChildren<QLabel *>();
    for (QLabel *label : labels) {
        if (label->text() != QLatin1String("Filtered data"))
            return label;
    }
    return nullptr;
}

// A wizard with its model decoding UTF-8, as after the retrieve data page was shown.
struct Fixture
{
    // The wizard member is already built when this body runs. The encoding has to be set before
    // bytes are fed, since the expected texts are compared as decoded characters.
    Fixture() { wizard.model()->setEncoding("UTF-8"); }
    // Emits the wizard's own signal, so the bytes take the route of received data through the
    // wizard to the model instead of being put into the model directly.
    void feed(const QByteArray &bytes) { emit wizard.dataRead(bytes); }
    WizardModel *model() { return wizard.model(); }

    Wizard wizard{ nullptr };
};

} // namespace

// Lets a list of rules be a column of a test table: the rows store it in a QVariant, and QFETCH
// takes it out by type. It has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<RuleEntry>)

class TestPanels : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test. Sizes and button colours compared further down depend on
    // the theme, so it has to be in place before any widget is made.
    void initTestCase() { TestSupport::applyTheme(); }

    void counterAndArrowsFollowTheList()
    {
        Fixture f;
        FilteredDataPanel panel(&f.wizard, nullptr);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // Attached after the panel was built, so announcements made during construction are not
        // counted.
        QSignalSpy announced(&panel, &FilteredDataPanel::currentIndexChanged);
        QLabel *counter = counterOf(&panel);
        LiveTextView *view = textViewOf(&panel);
        auto *previous = panel.findChild<QPushButton *>("PrevTrans");
        auto *next = panel.findChild<QPushButton *>("NextTrans");
        QVERIFY(counter && view && previous && next);

        // Puts the counter, the shown text and both arrows into one string, so a check covers all
        // of them at the same moment. With nothing on show the text is empty and two spaces meet,
        // as in "--/--  prev=0 next=0".
        auto state = [&] {
            return QStringLiteral("%1 %2 prev=%3 next=%4")
                    .arg(counter->text(), view->toPlainText())
                    .arg(previous->isEnabled())
                    .arg(next->isEnabled());
        };

        QCOMPARE(state(), QStringLiteral("--/--  prev=0 next=0"));

        f.model()->setFilterRule(stringMarkers("[", "]"));
        QCOMPARE(state(), QStringLiteral("--/--  prev=0 next=0"));
        // Markers without data change nothing on show, so no index goes out.
        QCOMPARE(announced.count(), 0);

        f.feed("[1][2]");
        // A second arrival is needed for the counter's note. It appears when a list that already
        // has a transaction on show grows behind it, and then counts all that follow: 3 - 1 = 2.
        f.feed("[3]");
        // The first one stays on show; the counter says how many come after it.
        QCOMPARE(state(), QStringLiteral("1/3 (2 later) [1] prev=0 next=1"));
        QCOMPARE(announced.last().at(0).toInt(), 0);

        QTest::mouseClick(next, Qt::LeftButton);
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(state(), QStringLiteral("3/3 [3] prev=1 next=0"));
        QCOMPARE(announced.last().at(0).toInt(), 2);
        QTest::mouseClick(next, Qt::LeftButton); // disabled at the end: no wrap-around
        QCOMPARE(state(), QStringLiteral("3/3 [3] prev=1 next=0"));

        QTest::mouseClick(previous, Qt::LeftButton);
        // Stepping back from the newest brings no note about later ones, since nothing has arrived
        // in the meantime.
        QCOMPARE(state(), QStringLiteral("2/3 [2] prev=1 next=1"));

        // More transactions arrive: the position and the shown transaction stay, and the
        // counter says how many come after the one on show.
        f.feed("[4][5]");
        QCOMPARE(state(), QStringLiteral("2/5 (3 later) [2] prev=1 next=1"));
        // The index is the zero-based position, so "2/5" on the counter goes with 1 here.
        QCOMPARE(announced.last().at(0).toInt(), 1);

        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(state(), QStringLiteral("5/5 [5] prev=1 next=0"));

        // A rule change that leaves one transaction moves the view onto it.
        f.model()->setFilterRule(stringMarkers(QString(), "5]"));
        // With no Start marker the single transaction runs from the first byte to the first "5]",
        // which is all the text so far. The old position 4 no longer exists and falls back to 0.
        QCOMPARE(state(), QStringLiteral("1/1 [1][2][3][4][5] prev=0 next=0"));
        QCOMPARE(announced.last().at(0).toInt(), 0);

        // None left: the empty state, and no index is announced.
        const int before = announced.count();
        f.model()->setFilterRule(stringMarkers(QString(), "X"));
        QCOMPARE(state(), QStringLiteral("--/--  prev=0 next=0"));
        // A listener such as the raw panel is not told when the list empties; it has to notice
        // that through the model.
        QCOMPARE(announced.count(), before);

        // The emptied list reset the position to the first transaction.
        f.model()->setFilterRule(stringMarkers("[", "]"));
        // The position was 0 before as well, so the proof lies in the missing note: a rebuilt list
        // counts as new, and its five transactions are not "later" arrivals.
        QCOMPARE(state(), QStringLiteral("1/5 [1] prev=0 next=1"));

        // A new device clears the data.
        f.model()->clearData();
        QCOMPARE(state(), QStringLiteral("--/--  prev=0 next=0"));
    }

    // The counts beside the counter follow every arrival and rule change, incrementally as
    // well as from scratch.
    void countsFollowTheList()
    {
        Fixture f;
        f.model()->setFilterRule(stringMarkers("[", "]", "X"));
        FilteredDataPanel panel(&f.wizard, nullptr);
        auto *counts = panel.findChild<QLabel *>(QStringLiteral("TransactionCounts"));
        QVERIFY(counts);
        QCOMPARE(counts->text(), QString());
        f.feed("[a]");
        QCOMPARE(counts->text(), QStringLiteral("1 complete"));
        // The stream is now "[a]b][c". The piece "b]" ends without having started, and "[c" has
        // started without ending, so each gets a count of its own.
        f.feed("b][c");
        QCOMPARE(counts->text(), QStringLiteral("1 complete, 1 without Start, 1 open"));
        // The X closes the open "[c" as canceled, "[]" has nothing between its markers and "[d]"
        // is complete. With "[a]" and "b]" from before that makes five transactions.
        f.feed("X[][d]");
        QCOMPARE(counts->text(),
                 QStringLiteral("2 complete, 1 canceled, 1 without Start, 1 empty"));
        QVERIFY(counts->toolTip().contains(
                QStringLiteral("Canceled (closed by the Canceled marker): 1")));
        // A slip the rules leave blank is empty, as the proposal and tarnwick-check count it.
        f.model()->setFilterRule(stringMarkers("[", "]", "X", { rule(RuleAction::Ignore, "d") }));
        // Ignoring "d" leaves nothing between the markers of "[d]", so it moves from complete to
        // empty: 2 - 1 = 1 and 1 + 1 = 2.
        QCOMPARE(counts->text(),
                 QStringLiteral("1 complete, 1 canceled, 1 without Start, 2 empty"));
        QVERIFY2(counts->toolTip().contains(QStringLiteral(
                         "Empty (nothing between its markers, or nothing the rules leave): 2")),
                 qPrintable(counts->toolTip()));
        // Without a Start marker nothing lacks one.
        f.model()->setFilterRule(stringMarkers("", "]", "X"));
        // The opening brackets are ordinary text now. The cuts are "[a]", "b]", "[cX", "[]" and
        // "[d]", and even the fourth has a character before its End marker, so none is empty.
        QCOMPARE(counts->text(), QStringLiteral("4 complete, 1 canceled"));
        f.model()->setFilterRule(stringMarkers("", "", ""));
        QCOMPARE(counts->text(), QString());
    }

    // The shown transaction's first and last bytes: when they arrived and how long apart; the
    // model writes the arrivals as a timing file for the sample device.
    void timesOfTheShownTransaction()
    {
        Fixture f;
        f.model()->setFilterRule(stringMarkers("[", "]"));
        FilteredDataPanel panel(&f.wizard, nullptr);
        auto *times = panel.findChild<QLabel *>(QStringLiteral("TransactionTimes"));
        QVERIFY(times);
        // Leaves the transaction open. Its last byte has not arrived, so there is no time to show
        // yet.
        f.feed("x[a");
        QCOMPARE(times->text(), QString());
        QTest::qWait(150);
        f.feed("b]");
        // Two clock times with milliseconds, joined by an en dash, then the seconds between them
        // in brackets. The third capture is the duration that the checks below use.
        const QRegularExpression form(
                QStringLiteral("^(\\d\\d:\\d\\d:\\d\\d\\.\\d{3})\u2013"
                               "(\\d\\d:\\d\\d:\\d\\d\\.\\d{3}) \\((\\d+\\.\\d{3}) s\\)$"));
        const QRegularExpressionMatch match = form.match(times->text());
        QVERIFY2(match.hasMatch(), qPrintable(times->text()));
        // The bound lies a little under the 150 ms waited, because a timer may fire slightly
        // early. The upper bound is wide so that a busy machine does not fail the test.
        QVERIFY(match.captured(3).toDouble() >= 0.14);
        QVERIFY(match.captured(3).toDouble() < 5);
        const QPair<qint64, qint64> arrival = f.model()->transactionArrival(0);
        // The label's seconds have to agree with the model's milliseconds exactly. Rounding takes
        // out the small error of turning a decimal such as 0.151 into a double.
        QCOMPARE(arrival.second - arrival.first,
                 qint64(qRound(match.captured(3).toDouble() * 1000)));

        const QList<QByteArray> lines = f.model()->arrivalTimesFile().split('\n');
        QCOMPARE(lines.size(), 3); // two arrivals and the final line end
        QCOMPARE(lines.at(0), QByteArray("0 0"));
        // A line holds the number of bytes received before the arrival and the milliseconds since
        // the first one. "x[a" is three bytes, so the second arrival begins at 3.
        QVERIFY(lines.at(1).startsWith("3 "));
        QVERIFY(lines.at(1).mid(2).toLongLong() >= 140);
        f.model()->clearData();
        QVERIFY(f.model()->arrivalTimesFile().isEmpty());
    }

    void showTransactionClamps()
    {
        Fixture f;
        f.model()->setFilterRule(stringMarkers("[", "]"));
        f.feed("[a][b][c]");
        // Built after the data came in, so the panel takes its list from the model and does not
        // depend on seeing the arrivals.
        FilteredDataPanel panel(&f.wizard, nullptr);
        QSignalSpy announced(&panel, &FilteredDataPanel::currentIndexChanged);
        panel.showTransaction(99);
        QCOMPARE(counterOf(&panel)->text(), QStringLiteral("3/3"));
        panel.showTransaction(-4);
        QCOMPARE(counterOf(&panel)->text(), QStringLiteral("1/3"));
        panel.showTransaction(0); // announced again although unchanged
        // Three calls give three announcements with the indexes 2, 0 and 0. The clamped value is
        // sent, not the requested one, and asking for the position already on show is not
        // swallowed.
        QCOMPARE(announced.count(), 3);
        QCOMPARE(announced.at(0).at(0).toInt(), 2);
        QCOMPARE(announced.at(2).at(0).toInt(), 0);
    }

    // A voided receipt reads like a sale until its last line: the counter says it was canceled,
    // for the transaction on show only, also after a rule change and when more arrives.
    void canceledTransactionMarkedInTheCounter()
    {
        Fixture f;
        f.model()->setFilterRule(stringMarkers("[", "]", "}"));
        // The middle transaction is closed by the Canceled marker "}" instead of the End marker;
        // that closing marker is what makes the difference.
        f.feed("[sale 1][void 2}[sale 3]");
        FilteredDataPanel panel(&f.wizard, nullptr);
        QLabel *counter = counterOf(&panel);
        QVERIFY(counter);
        QCOMPARE(counter->text(), QStringLiteral("1/3"));
        panel.showTransaction(1);
        QCOMPARE(counter->text(), QStringLiteral("2/3 canceled"));
        QCOMPARE(textViewOf(&panel)->toPlainText(), QStringLiteral("[void 2}"));
        f.feed("[void 4}");
        // The canceled word comes before the note about later ones. Two follow now: the third
        // sale, which was there before, and the void that just arrived.
        QCOMPARE(counter->text(), QStringLiteral("2/4 canceled (2 later)"));
        panel.showTransaction(2);
        QCOMPARE(counter->text(), QStringLiteral("3/4 (1 later)"));
        panel.showTransaction(3);
        QCOMPARE(counter->text(), QStringLiteral("4/4 canceled"));
        // Without a Canceled marker nothing is canceled.
        f.model()->setFilterRule(stringMarkers("[", "]"));
        // With "}" as plain text, "[void 2}" is closed by the next Start marker, and "[void 4}"
        // stays open and is not listed. Three remain, so the position moves from the fourth to the
        // third.
        QCOMPARE(counter->text(), QStringLiteral("3/3"));
    }

    void rulesAppliedInOrder_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QList<RuleEntry>>("rules");
        QTest::addColumn<QString>("shown");

        QTest::newRow("CR LF as line break")
                << "a\r\nb\r\nc" << QList<RuleEntry>{ rule(RuleAction::Linebreak, "\r\n") }
                << "[a\nb\nc]";
        // The literal is split after the second escape because a hex escape takes as many hex
        // digits as follow, and "b" is one of them.
        QTest::newRow("ESC ignored")
                << "\x1b@a\x1b"
                   "b"
                << QList<RuleEntry>{ rule(RuleAction::Ignore, "\x1b") } << "[@ab]";
        // Each rule works on the text the one before it left. "AxB" becomes "BxB", and ignoring B
        // then removes both, including the one the first rule wrote.
        QTest::newRow("second rule sees the first one's result")
                << "AxB"
                << QList<RuleEntry>{ rule(RuleAction::Text, "A", "B"),
                                     rule(RuleAction::Ignore, "B") }
                << "[x]";
        // The same two rules the other way round: removing B gives "Ax", and the B written
        // afterwards stays. The order in the list is therefore part of the meaning.
        QTest::newRow("earlier rule does not see a later one's result")
                << "AxB"
                << QList<RuleEntry>{ rule(RuleAction::Ignore, "B"),
                                     rule(RuleAction::Text, "A", "B") }
                << "[Bx]";
        QTest::newRow("text with empty replacement removes")
                << "a--b" << QList<RuleEntry>{ rule(RuleAction::Text, "--") } << "[ab]";
        // An empty search text would match at every position, so such a rule has to be skipped
        // instead of inserting its replacement everywhere.
        QTest::newRow("empty rule text changes nothing")
                << "ab"
                << QList<RuleEntry>{ rule(RuleAction::Ignore, QString()),
                                     rule(RuleAction::Text, QString(), "zz") }
                << "[ab]";
        QTest::newRow("case-sensitive")
                << "total TOTAL Total" << QList<RuleEntry>{ rule(RuleAction::Text, "total", "SUM") }
                << "[SUM TOTAL Total]";
        // Two pairs are replaced from the left and the fifth letter is left over, giving "bba".
        // Replaced text is not searched again by the same rule.
        QTest::newRow("non-overlapping, left to right")
                << "aaaaa" << QList<RuleEntry>{ rule(RuleAction::Text, "aa", "b") } << "[bba]";
        // The transaction is cut before the rules run. Removing the Start marker changes what is
        // shown but not where the transaction begins.
        QTest::newRow("markers are filtered too")
                << "x" << QList<RuleEntry>{ rule(RuleAction::Ignore, "[") } << "x]";
        QTest::newRow("replacement taken literally")
                << "a\nb" << QList<RuleEntry>{ rule(RuleAction::Text, "\n", "<LF>") } << "[a<LF>b]";
        QTest::newRow("unknown action counts as text")
                << "a-b" << QList<RuleEntry>{ unknownActionRule("-", "+") } << "[a+b]";
    }

    void rulesAppliedInOrder()
    {
        QFETCH(QString, body);
        QFETCH(QList<RuleEntry>, rules);
        QFETCH(QString, shown);

        Fixture f;
        FilteredDataPanel panel(&f.wizard, nullptr);
        f.feed(("lead[" + body + "]tail").toUtf8());
        // Set after the data, so the bytes already held are cut and filtered again; the text
        // around the brackets shows that only the transaction itself is put on show.
        f.model()->setFilterRule(stringMarkers("[", "]", QString(), rules));
        QCOMPARE(textViewOf(&panel)->toPlainText(), shown);
        QCOMPARE(counterOf(&panel)->text(), QStringLiteral("1/1"));
    }

    void leadingAndTrailingTextNeverShown_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QStringList>("shown");

        QTest::newRow("text around and between") << "LEAD[one]MID[two]TRAIL"
                                                 << "["
                                                 << "]" << QStringList{ "[one]", "[two]" };
        QTest::newRow("no Start marker")
                << "aaEbbEcc" << QString() << "E" << QStringList{ "aaE", "bbE" };
        // The second S ends "Sa" although no End marker came, and opens "SbE". The x before and
        // the y after belong to no transaction.
        QTest::newRow("Start closing the open transaction") << "xSaSbEy"
                                                            << "S"
                                                            << "E" << QStringList{ "Sa", "SbE" };
        // "[2" has no End marker yet, so it is not offered as a transaction and the count stays at
        // one.
        QTest::newRow("transaction still open at the end") << "lead[1]junk[2"
                                                           << "["
                                                           << "]" << QStringList{ "[1]" };
    }

    void leadingAndTrailingTextNeverShown()
    {
        QFETCH(QString, text);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QStringList, shown);

        Fixture f;
        f.model()->setFilterRule(stringMarkers(start, end));
        FilteredDataPanel panel(&f.wizard, nullptr);
        f.feed(text.toUtf8());

        QStringList seen;
        for (int i = 0; i < shown.size(); ++i) {
            panel.showTransaction(i);
            seen.append(textViewOf(&panel)->toPlainText());
        }
        QCOMPARE(seen, shown);
        // An index past the end is clamped, so the loop alone would not notice a surplus
        // transaction. The total in the counter does. One argument fills both place holders.
        QCOMPARE(counterOf(&panel)->text(), QStringLiteral("%1/%1").arg(shown.size()));
    }

    void rawPanelHighlightsOnlyTheCurrentTransaction()
    {
        Fixture f;
        RawDataPanel raw(&f.wizard, nullptr);
        // The names are coloured where they are on show.
        raw.resize(360, 219);
        raw.show();
        QVERIFY(QTest::qWaitForWindowExposed(&raw));
        // Waits for rendering each time it is called, so a check made through it sees the result
        // of the latest change.
        const auto view = [&raw] { return rawViewOf(&raw); };

        // Without transactions: the whole text, control characters as gray names on one line.
        f.feed("a\r\nb");
        // Each received line is a block of its own; the name of its line feed ends it.
        QCOMPARE(view()->toPlainText(), QStringLiteral("a<CR><LF>\nb"));
        QCOMPARE(view()->lineCount(), 2);
        // The two names have the same format and may come as one run or two, so they are joined
        // before the comparison.
        QCOMPARE(grayTexts(view()).join(QString()), QStringLiteral("<CR><LF>"));
        QVERIFY(boldBlueRuns(view()).isEmpty());

        f.model()->clearData();
        f.model()->setFilterRule(stringMarkers("[", "]"));
        f.feed("aa[1]bb[2]cc[3]dd");
        QCOMPARE(view()->toPlainText(), QStringLiteral("aa[1]bb[2]cc[3]dd"));
        // Only the markers are highlighted, not the text between them. In "aa[1]bb" the brackets
        // stand at 2 and 4.
        QCOMPARE(boldBlueRuns(view()), (QStringList{ "2:[", "4:]" }));

        raw.setCurrentIndex(1);
        QCOMPARE(view()->toPlainText(), QStringLiteral("aa[1]bb[2]cc[3]dd"));
        QCOMPARE(boldBlueRuns(view()), (QStringList{ "7:[", "9:]" }));

        raw.setCurrentIndex(7);
        QCOMPARE(view()->toPlainText(), QStringLiteral("aa[1]bb[2]cc[3]dd"));
        // The raw panel does not clamp. With no eighth transaction it highlights nothing and
        // leaves the text as it was, while the filtered panel would go to the last one.
        QVERIFY(boldBlueRuns(view()).isEmpty());

        // The index survives new lists; a rule change re-renders without new bytes.
        raw.setCurrentIndex(2);
        f.model()->setFilterRule(stringMarkers("1", "2"));
        QCOMPARE(f.model()->transactionList().size(), 1);
        QCOMPARE(view()->toPlainText(), QStringLiteral("aa[1]bb[2]cc[3]dd"));
        // The new markers cut the single transaction "1]bb[2", and the index is still 2, so there
        // is nothing to highlight until an existing index is handed over.
        QVERIFY(boldBlueRuns(view()).isEmpty());
        raw.setCurrentIndex(0);
        // The same bytes with other markers: the 1 stands at position 3 and the 2 at position 8.
        QCOMPARE(boldBlueRuns(view()), (QStringList{ "3:1", "8:2" }));
        f.model()->setFilterRule(stringMarkers("X", "Y"));
        QCOMPARE(view()->toPlainText(), QStringLiteral("aa[1]bb[2]cc[3]dd"));
        QVERIFY(boldBlueRuns(view()).isEmpty());
    }

    void rawPanelCatchesUpWhenItsPageReturns()
    {
        Fixture f;
        f.wizard.start();
        f.wizard.pageFlow()->goTo(WizardFlow::DataDefinition);
        WizardPage *page = f.wizard.currentPage();
        RawDataPanel *raw = page->findChild<RawDataPanel *>();
        QVERIFY(raw);
        f.feed("first");
        QCOMPARE(rawViewOf(raw)->toPlainText(), QStringLiteral("first"));

        // Bytes that arrive while the user is on the confirmation page are shown on return.
        f.wizard.pageFlow()->goTo(WizardFlow::Confirm);
        // The data definition page is not on show now, so its panel has to pick these bytes up
        // later from the model.
        f.feed("\r\nsecond");
        emit f.wizard.no();
        // The wizard returns to the same page object, so the pointer to its panel is still good
        // and the catching up is done by the old panel, not by a new one.
        QCOMPARE(f.wizard.currentPage(), page);
        QCOMPARE(rawViewOf(raw)->toPlainText(), QStringLiteral("first<CR><LF>\nsecond"));
    }

    void rawPanelDropsTypedText()
    {
        Fixture f;
        RawDataPanel raw(&f.wizard, nullptr);
        const auto view = [&raw] { return rawViewOf(&raw); };
        // The view accepts typing, so what it shows can differ from the data until the panel
        // renders again. The rest of the test checks that typed text does not outlast that.
        QVERIFY(!view()->isReadOnly());
        f.feed("abc");
        view()->insertPlainText("typed");
        QVERIFY(view()->toPlainText().contains("typed"));
        f.feed("d");
        QCOMPARE(view()->toPlainText(), QStringLiteral("abcd"));
        view()->insertPlainText("typed");
        // Handing over an index renders the whole text anew, even with no new bytes, and the typed
        // text goes with it.
        raw.setCurrentIndex(0);
        QCOMPARE(view()->toPlainText(), QStringLiteral("abcd"));
    }

    void markupLikeTextShownLiterally_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("void tag") << "<VOID>";
        QTest::newRow("bold tag") << "<b>TOTAL</b> 9.90";
        QTest::newRow("void tag with a bold tag after it") << "<VOID> <b>VOID</b>";
        QTest::newRow("entity") << "Fish &amp; Chips &lt;";
        // Copies the markup that the names are made of. Taken as HTML it would look exactly like a
        // real control character.
        QTest::newRow("span like the gray names") << "<span style=\"color:gray\">&lt;CR&gt;</span>";
        QTest::newRow("percent place holders") << "%1 %2 off";
        // These are eight plain characters from the device, not a carriage return and line feed,
        // so they must be shown on one line and without gray.
        QTest::newRow("notation typed by the device") << "<CR><LF>";
    }

    void markupLikeTextShownLiterally()
    {
        QFETCH(QString, text);
        Fixture f;
        RawDataPanel raw(&f.wizard, nullptr);
        raw.resize(360, 219);
        raw.show();
        QVERIFY(QTest::qWaitForWindowExposed(&raw));
        FilteredDataPanel filtered(&f.wizard, nullptr);
        QObject::connect(&filtered, &FilteredDataPanel::currentIndexChanged, &raw,
                         &RawDataPanel::setCurrentIndex);

        // The text stands before, inside and after the brackets, so it passes through the leading
        // text, the body and the trailing text. None of the rows contains a square bracket, which
        // keeps the searches for the markers below unambiguous.
        const QString data = "lead " + text + " [" + text + "] " + text;
        f.feed(data.toUtf8());
        QCOMPARE(rawViewOf(&raw)->toPlainText(), data);
        QVERIFY(boldBlueRuns(rawViewOf(&raw)).isEmpty());
        // Checked before any markers are set, so a gray run could come only from the text having
        // been read as markup or as a name.
        QVERIFY2(grayTexts(rawViewOf(&raw)).isEmpty(),
                 qPrintable(grayTexts(rawViewOf(&raw)).join(' ')));

        f.model()->setFilterRule(stringMarkers("[", "]"));
        QCOMPARE(textViewOf(&filtered)->toPlainText(), "[" + text + "]");
        QCOMPARE(rawViewOf(&raw)->toPlainText(), data);
        const int open = data.indexOf('[');
        const int close = data.indexOf(']');
        QCOMPARE(boldBlueRuns(rawViewOf(&raw)),
                 (QStringList{ QStringLiteral("%1:[").arg(open),
                               QStringLiteral("%1:]").arg(close) }));
    }

    // The panels need the core alone: no wizard, no façade. Two panels over one cursor show the
    // same transaction, and the raw panel highlights what the cursor shows.
    void panelsOverTheCoreAlone()
    {
        ModelCore core;
        core.setEncoding("UTF-8");
        core.setFilterRule(stringMarkers("[", "]"));
        RawDataPanel raw(&core, nullptr);
        raw.resize(360, 219);
        raw.show();
        QVERIFY(QTest::qWaitForWindowExposed(&raw));
        // The cursor holds the position that both filtered panels share. It and the core are
        // declared before the panels that use them, so they are destroyed after them.
        TransactionCursor cursor(&core);
        FilteredDataPanel filtered(&cursor, nullptr);
        FilteredDataPanel wide(&cursor, nullptr);
        // Just one of the two panels is connected. The raw panel still follows both, because a
        // move made through either one changes the shared cursor.
        QObject::connect(&filtered, &FilteredDataPanel::currentIndexChanged, &raw,
                         &RawDataPanel::setCurrentIndex);

        core.appendData("a[1]b[2]c");
        QCOMPARE(counterOf(&filtered)->text(), QStringLiteral("1/2"));
        QCOMPARE(textViewOf(&filtered)->toPlainText(), QStringLiteral("[1]"));
        QCOMPARE(boldBlueRuns(rawViewOf(&raw)), (QStringList{ "1:[", "3:]" }));

        filtered.showTransaction(1);
        QCOMPARE(counterOf(&wide)->text(), QStringLiteral("2/2"));
        QCOMPARE(textViewOf(&wide)->toPlainText(), QStringLiteral("[2]"));
        // The core's text is "a[1]b[2]c", so the second pair of brackets stands at 5 and 7.
        QCOMPARE(boldBlueRuns(rawViewOf(&raw)), (QStringList{ "5:[", "7:]" }));

        // The newest on show is followed as it arrives, in both panels.
        core.appendData("[3]");
        // The cursor stood on the last transaction when this one came, so it moves along. Had it
        // stood on an earlier one, that one would have stayed on show.
        QCOMPARE(counterOf(&wide)->text(), QStringLiteral("3/3"));
        QCOMPARE(textViewOf(&filtered)->toPlainText(), QStringLiteral("[3]"));
        QCOMPARE(rawViewOf(&raw)->toPlainText(), QStringLiteral("a[1]b[2]c[3]"));
        QCOMPARE(boldBlueRuns(rawViewOf(&raw)), (QStringList{ "9:[", "11:]" }));
    }

    void definitionPageHandsTheIndexToTheRawPanel()
    {
        Fixture f;
        f.wizard.start();
        f.wizard.pageFlow()->goTo(WizardFlow::DataDefinition);
        auto *page = qobject_cast<DataDefinitionPage *>(f.wizard.currentPage());
        QVERIFY(page);
        auto *raw = page->findChild<RawDataPanel *>();
        auto *filtered = page->findChild<FilteredDataPanel *>();
        auto *table = page->findChild<FilterRuleTableWidget *>();
        QVERIFY(raw && filtered && table);

        f.feed("aa[1]bb[2]cc");
        // The page forwards what the table announces to the model.
        emit table->ruleChanged(stringMarkers("[", "]"));
        QCOMPARE(f.model()->transactionList().size(), 2);
        QCOMPARE(counterOf(filtered)->text(), QStringLiteral("1/2"));
        // The test makes no connection itself, so the right highlight shows that the page links
        // its filtered panel to its raw panel.
        QCOMPARE(boldBlueRuns(rawViewOf(raw)), (QStringList{ "2:[", "4:]" }));

        QTest::mouseClick(filtered->findChild<QPushButton *>("NextTrans"), Qt::LeftButton);
        QCOMPARE(counterOf(filtered)->text(), QStringLiteral("2/2"));
        QCOMPARE(boldBlueRuns(rawViewOf(raw)), (QStringList{ "7:[", "9:]" }));
    }

    void pageLayouts()
    {
        Fixture f;
        f.wizard.start();
        f.wizard.show();
        // Sizes and positions are settled once the window is laid out and shown; before that the
        // geometry checks would compare values that are not final.
        QVERIFY(QTest::qWaitForWindowExposed(&f.wizard));

        f.wizard.pageFlow()->goTo(WizardFlow::DataDefinition);
        auto *definition = qobject_cast<DataDefinitionPage *>(f.wizard.currentPage());
        QVERIFY(definition);
        QCOMPARE(definition->title(), QStringLiteral("Data Definition"));
        QCOMPARE(definition->buttons(),
                 (QSet<WizardButtonBar::Button>{ WizardButtonBar::Previous,
                                                 WizardButtonBar::Next }));
        auto *table = definition->findChild<FilterRuleTableWidget *>();
        auto *raw = definition->findChild<RawDataPanel *>();
        auto *filtered = definition->findChild<FilteredDataPanel *>();
        QVERIFY(table && raw && filtered);
        QCOMPARE(table->parentWidget(), definition);
        // The first label found in each panel is its title. The lookup of the counter in this test
        // file relies on that same title text.
        QCOMPARE(raw->findChild<QLabel *>()->text(), QStringLiteral("Raw data"));
        QCOMPARE(filtered->findChild<QLabel *>()->text(), QStringLiteral("Filtered data"));
        QWidget *row = raw->parentWidget();
        QCOMPARE(filtered->parentWidget(), row);
        QCOMPARE(row->parentWidget(), definition);

        QCOMPARE(raw->size(), QSize(360, 219));
        QCOMPARE(filtered->size(), QSize(360, 219));
        // The panel's height of 219 less the title row of 38 leaves 181 for the view.
        QCOMPARE(rawViewOf(raw)->size(), QSize(360, 181));
        QCOMPARE(textViewOf(filtered)->size(), QSize(360, 181));
        // Side by side in the grey row, both wholly inside it. The row asks for
        // 10 + 360 + 20 + 360 + 10 by 10 + 219 + 10; the page's own margins leave it 758 of the
        // 776 pixels of the stack, so the gap between the panels gives up what is missing.
        QCOMPARE(row->minimumSizeHint(), QSize(760, 239));
        QCOMPARE(row->height(), 239);
        QCOMPARE(raw->geometry().topLeft(), QPoint(10, 10));
        QCOMPARE(filtered->y(), 10);
        // The right edge of a rectangle is its last pixel, so this asks for a gap of at least 10
        // pixels. The missing 2 come off the planned 20, which leaves about 18.
        QVERIFY(filtered->x() > raw->geometry().right() + 10);
        QVERIFY(filtered->geometry().right() < row->width());
        // The text views sit at the bottom; the title row takes the 38 pixels above.
        QCOMPARE(rawViewOf(raw)->geometry().top(), 38);
        QCOMPARE(textViewOf(filtered)->geometry().top(), 38);
        // The rule table spans the row above the panels.
        QVERIFY(table->geometry().bottom() < row->geometry().top());
        QCOMPARE(table->geometry().left(), row->geometry().left());
        QCOMPARE(table->width(), row->width());

        f.wizard.pageFlow()->goTo(WizardFlow::Confirm);
        auto *confirm = qobject_cast<ConfirmPage *>(f.wizard.currentPage());
        QVERIFY(confirm);
        QCOMPARE(confirm->title(), QStringLiteral("Final Confirmation"));
        QCOMPARE(confirm->buttons(),
                 (QSet<WizardButtonBar::Button>{ WizardButtonBar::Yes, WizardButtonBar::No }));
        QCOMPARE(confirm->findChildren<FilteredDataPanel *>().size(), 1);
        QVERIFY(confirm->findChildren<RawDataPanel *>().isEmpty());
        auto *wide = confirm->findChild<FilteredDataPanel *>();
        // The single panel takes the width of two panels and the gap between them, 360 + 20 + 360
        // = 740, so its row asks for the same 760 by 239 as on the definition page.
        QCOMPARE(wide->size(), QSize(740, 219));
        QCOMPARE(textViewOf(wide)->size(), QSize(740, 181));
        QCOMPARE(wide->geometry().topLeft(), QPoint(10, 10));
        QCOMPARE(wide->parentWidget()->minimumSizeHint(), QSize(760, 239));
        QVERIFY(wide->geometry().right() < wide->parentWidget()->width());
        QVERIFY(confirm->findChild<QLabel *>() != nullptr);
        bool described = false;
        // The question is looked for by its text among all labels, so it may move within the page
        // without breaking the test.
        for (QLabel *label : confirm->findChildren<QLabel *>())
            described |= label->text()
                    == QLatin1String("Is this the format you would like to on-screen display?");
        QVERIFY(described);

        f.wizard.pageFlow()->goTo(WizardFlow::Congrats);
        QCOMPARE(f.wizard.currentPage()->title(), QStringLiteral("Congratulations"));
        QCOMPARE(f.wizard.currentPage()->buttons(),
                 QSet<WizardButtonBar::Button>{ WizardButtonBar::Finish });
    }

    // Nothing cut means nothing confirmed: Yes looks and acts disabled until a transaction exists,
    // and the empty view says why it is empty.
    void confirmYesWaitsForATransaction()
    {
        Fixture f;
        f.wizard.start();
        f.wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.wizard));
        f.model()->setFilterRule(stringMarkers("[", "]"));
        f.wizard.pageFlow()->goTo(WizardFlow::Confirm);
        auto *confirm = qobject_cast<ConfirmPage *>(f.wizard.currentPage());
        QVERIFY(confirm);
        auto *yes = qobject_cast<QPushButton *>(f.wizard.bar()->button(WizardButtonBar::Yes));
        auto *no = f.wizard.bar()->button(WizardButtonBar::No);
        QVERIFY(yes && yes->isVisible() && no->isVisible());
        LiveTextView *view = textViewOf(confirm->findChild<FilteredDataPanel *>());

        // The theme paints a disabled blue button with its own colours.
        auto face = [yes] {
            const QImage image = yes->grab().toImage();
            return image.pixelColor(4, image.height() / 2).name();
        };
        auto emptyNoteFitsOneLine = [view] {
            const QString note = view->placeholderText();
            // The text margin counts on both sides. A note wider than the remaining room would
            // wrap onto a second line.
            const int room = view->viewport()->width() - 2 * LiveTextView::TextMargin;
            return !note.isEmpty() && view->fontMetrics().horizontalAdvance(note) <= room;
        };

        QVERIFY(!yes->isEnabled());
        // Disabled, Yes looks clearly unlike the enabled blue (#4baefa), and says why it waits,
        // as its tool tip and on the page.
        const QColor disabledFace(face());
        const QColor enabledFace(QStringLiteral("#4baefa"));
        const int difference = qAbs(disabledFace.red() - enabledFace.red())
                + qAbs(disabledFace.green() - enabledFace.green())
                + qAbs(disabledFace.blue() - enabledFace.blue());
        // From #4baefa to #dde3e9 the channels differ by 146, 53 and 17, together 216. The bound
        // guards the contrast, and the next check the exact colour.
        QVERIFY2(difference > 120, qPrintable(disabledFace.name()));
        QCOMPARE(disabledFace.name(), QStringLiteral("#dde3e9"));
        const QString reason = QStringLiteral("No transaction has been cut yet");
        auto *reasonLine = confirm->findChild<QLabel *>(QStringLiteral("YesReason"));
        QVERIFY(reasonLine);
        // The reason is the first line of the tool tip and further text follows it, hence the line
        // feed in the comparison.
        QVERIFY2(yes->toolTip().startsWith(reason + QLatin1Char('\n')), qPrintable(yes->toolTip()));
        QCOMPARE(reasonLine->text(), reason);
        QVERIFY(reasonLine->isVisible());
        QVERIFY(no->isEnabled());
        QVERIFY(view->toPlainText().isEmpty());
        QCOMPARE(view->placeholderText(), QStringLiteral("No transaction has been cut yet."));
        QVERIFY(emptyNoteFitsOneLine());
        QTest::mouseClick(yes, Qt::LeftButton);
        // Sends the answer past the button. The page has to stay, so the refusal cannot rest on
        // the button being disabled alone.
        emit f.wizard.yes();
        QCOMPARE(f.wizard.currentPage(), confirm);

        f.feed("[1]");
        QVERIFY(yes->isEnabled());
        QCOMPARE(face(), QStringLiteral("#4baefa"));
        QVERIFY2(!yes->toolTip().contains(reason), qPrintable(yes->toolTip()));
        QCOMPARE(reasonLine->text(), QString());
        QCOMPARE(view->toPlainText(), QStringLiteral("[1]"));

        // A rule change that cuts nothing takes the confirmation back.
        f.model()->setFilterRule(stringMarkers("[", "X"));
        // "[1]" never meets an X, so the transaction stays open and does not count. Yes follows
        // the current list and not the fact that a transaction once existed.
        QVERIFY(!yes->isEnabled());
        QVERIFY(yes->toolTip().startsWith(reason));
        f.model()->setFilterRule(stringMarkers("[", "]"));
        QVERIFY(yes->isEnabled());
        QTest::mouseClick(yes, Qt::LeftButton);
        QCOMPARE(f.wizard.currentPage()->title(), QStringLiteral("Congratulations"));
    }

    // The filtered panel names what the rules left of control and invisible characters, in
    // gray, and finds in what it shows with Ctrl+F.
    void filteredPanelNamesAndFinds()
    {
        Fixture f;
        f.model()->setFilterRule(stringMarkers("[", "]"));
        FilteredDataPanel panel(&f.wizard, nullptr);
        panel.resize(360, 219);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // Holds an escape, a tab, a full line end, U+0085 as its two UTF-8 bytes and a lone
        // carriage return. The literal is broken up because "b" and "e" would otherwise be read as
        // further digits of the hex escapes.
        f.feed("[a\x1b"
               "b\tc\r\nd\xc2\x85"
               "e\rf]");
        LiveTextView *view = textViewOf(&panel);
        // A carriage return alone does not end a line on the display: it shows by its name.
        QCOMPARE(view->toPlainText(), QStringLiteral("[a<ESC>b\tc\nd<U+0085>e<CR>f]"));
        QStringList gray;
        // Ordinary text stands between the three names, so each is a run of its own and the list
        // can be compared entry by entry.
        for (const Run &run : runs(view)) {
            if (run.colour == QColor("gray"))
                gray.append(run.text);
        }
        QCOMPARE(gray, (QStringList{ "<ESC>", "<U+0085>", "<CR>" }));

        view->setFocus();
        QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
        auto *bar = panel.findChild<FindBar *>();
        QVERIFY(bar && bar->isVisible());
        // What is searched is the text on show, so the name is typed letter by letter; the escape
        // character itself would not be found that way.
        QTest::keyClicks(bar->editor(), QStringLiteral("<ESC>"));
        QTRY_VERIFY(!bar->isSearching()); // typing is taken after a pause
        QCOMPARE(bar->status(), QStringLiteral("1 of 1"));
        QCOMPARE(view->selectedText(), QStringLiteral("<ESC>"));
    }

    void confirmPanelStartsFromTheModelsList()
    {
        Fixture f;
        f.model()->setFilterRule(stringMarkers("[", "]"));
        f.feed("[1][2][3]");
        f.wizard.start();
        // The panel sees its first data when all three transactions are already there, so it has
        // to start from the model's list instead of waiting for the next arrival.
        f.wizard.pageFlow()->goTo(WizardFlow::Confirm);
        auto *panel = f.wizard.currentPage()->findChild<FilteredDataPanel *>();
        QVERIFY(panel);
        QCOMPARE(counterOf(panel)->text(), QStringLiteral("1/3"));
        QCOMPARE(textViewOf(panel)->toPlainText(), QStringLiteral("[1]"));
        f.feed("[4]");
        // The first one stays on show and now has three behind it, of which two were there before
        // the page opened.
        QCOMPARE(counterOf(panel)->text(), QStringLiteral("1/4 (3 later)"));
    }
};

// The include after this brings in the meta-object code for the class above. It has to come after
// the class, since that code needs the full definition.
TARNWICK_TEST_MAIN(TestPanels)
#include "tst_panels.moc"
