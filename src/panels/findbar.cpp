// SPDX-License-Identifier: Apache-2.0
#include "panels/findbar.h"

#include "panels/capturesearch.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QShortcut>
#include <QToolButton>

#include <limits>

// Lays a find bar over the bottom of a scrolling view, its parent, and steps through the matches
// in the view's text and, when a history is set, in older lines searched by a CaptureSearch.
// Typing restarts a pause, after which find() starts both searches. runSlice() works through the
// text in turns of the event loop, and showProgress() picks the match to show and writes the
// count, also when the older lines' search reports. The match on show is either historyAt, an
// ordinal among the older matches, or current, a position in the text; only one is in use at a
// time.
FindBar *FindBar::attach(QAbstractScrollArea *view, const Target &target)
{
    return new FindBar(view, target);
}

void FindBar::setHistory(const History &older)
{
    history = older;
    if (history.search)
        connect(history.search, &CaptureSearch::progressed, this, &FindBar::showProgress);
}

bool FindBar::isSearching() const
{
    return typingPause.isActive() || !search.isDone()
            || (history.search && !history.search->isDone());
}

qint64 FindBar::historyTotal() const
{
    return history.search ? history.search->total() : 0;
}

void FindBar::showHistoryMatch(qint64 ordinal)
{
    CaptureMatch match;
    // A match that was only counted cannot be shown, and the one on show then stays.
    if (!history.search->matchAt(ordinal, &match))
        return;
    historyAt = ordinal;
    current = -1;
    if (history.show)
        history.show(match.line, match.column, match.length);
}

// Next and previous among the older lines' matches, and out of them into the text's; false
// when the text's own search is to step. Where matches between are only counted, the step goes
// over them to the next one kept.
bool FindBar::stepInHistory(bool forward)
{
    if (historyAt < 0)
        return false;
    const qint64 wanted = forward ? historyAt + 1 : historyAt - 1;
    // Stepping out at either end gives -1: from ordinal 9 of 10, forward wants 10, and from
    // ordinal 0, backward wants -1.
    const qint64 to = wanted < 0 || wanted >= historyTotal()
            ? -1
            : history.search->nearestKept(wanted, forward);
    if (to >= 0) {
        showHistoryMatch(to);
        showProgress();
        return true;
    }
    // Past the older lines' last match: the text's first; before their first: the text's last.
    historyAt = -1;
    // find() adds 1 when going forward, so it starts exactly at origin() and a match on the text's
    // first character counts. Going back, the position lies beyond any text, so the text's last
    // match is not taken by showFirstChoice() for one found by wrapping.
    current = forward ? origin() - 1 : std::numeric_limits<qint64>::max() / 2;
    return false;
}

namespace {

QToolButton *toolButton(QWidget *parent, const QString &text, const QString &tip,
                        const QString &name)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    button->setAccessibleName(name);
    return button;
}

} // namespace

FindBar::FindBar(QAbstractScrollArea *view, const Target &target)
    : QWidget(view), view(view), target(target)
{
    setObjectName(QStringLiteral("FindBar"));
    setAutoFillBackground(true);
    buildWidgets();
    // Typing waits for a pause; the search then runs a slice per turn of the event loop.
    typingPause.setSingleShot(true);
    typingPause.setInterval(TypingPauseMilliseconds);
    connect(&typingPause, &QTimer::timeout, this, &FindBar::searchTyped);
    slices.setSingleShot(true);
    connect(&slices, &QTimer::timeout, this, &FindBar::runSlice);
    // Starting a running timer restarts it, so the search waits until the typing rests.
    connect(edit, &QLineEdit::textChanged, this, [this] { typingPause.start(); });
    // Return alone or with Shift is consumed by eventFilter() and does not reach this signal.
    connect(edit, &QLineEdit::returnPressed, this, &FindBar::findNext);
    connect(matchCase, &QToolButton::toggled, this, [this] { typingPause.start(); });
    connect(expression, &QToolButton::toggled, this, [this] { typingPause.start(); });
    addShortcuts();
    view->installEventFilter(this);
    edit->installEventFilter(this);
    hide();
}

void FindBar::buildWidgets()
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    edit = new QLineEdit(this);
    edit->setPlaceholderText(tr("Find"));
    edit->setAccessibleName(tr("Find"));
    matchCase = toolButton(this, QStringLiteral("Aa"), tr("Match case"), tr("Match case"));
    matchCase->setCheckable(true);
    expression = toolButton(this, QStringLiteral(".*"), tr("Regular expression"),
                            tr("Regular expression"));
    expression->setCheckable(true);
    auto *previous =
            toolButton(this, QString(), tr("Previous match (Shift+Enter)"), tr("Previous match"));
    previous->setArrowType(Qt::UpArrow);
    auto *next = toolButton(this, QString(), tr("Next match (Enter)"), tr("Next match"));
    next->setArrowType(Qt::DownArrow);
    count = new QLabel(this);
    auto *close =
            toolButton(this, QStringLiteral("✕"), tr("Close (Escape)"), tr("Close the find bar"));
    for (QWidget *widget : { static_cast<QWidget *>(edit), static_cast<QWidget *>(matchCase),
                             static_cast<QWidget *>(expression), static_cast<QWidget *>(previous),
                             static_cast<QWidget *>(next), static_cast<QWidget *>(count),
                             static_cast<QWidget *>(close) })
        layout->addWidget(widget, widget == edit ? 1 : 0);
    connect(previous, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(next, &QToolButton::clicked, this, &FindBar::findNext);
    connect(close, &QToolButton::clicked, this, &FindBar::closeBar);
}

void FindBar::addShortcuts()
{
    const struct
    {
        QKeySequence::StandardKey key;
        void (FindBar::*action)();
    } keys[] = { { QKeySequence::Find, &FindBar::open },
                 { QKeySequence::FindNext, &FindBar::findNext },
                 { QKeySequence::FindPrevious, &FindBar::findPrevious } };
    for (const auto &entry : keys) {
        // The bar is a child of the view, so the keys work with the focus in either, and the next
        // and previous keys step even while the bar is hidden.
        auto *shortcut = new QShortcut(entry.key, view);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, entry.action);
    }
}

void FindBar::open()
{
    place();
    show();
    raise();
    edit->setFocus();
    edit->selectAll();
}

void FindBar::closeBar()
{
    // Hiding neither stops a running search nor clears the typed text.
    hide();
    view->setFocus();
}

void FindBar::findNext()
{
    // Return right after typing searches what was typed, from the start.
    if (typingPause.isActive()) {
        searchTyped();
        return;
    }
    find(true, true);
}

void FindBar::findPrevious()
{
    find(false, true);
}

QString FindBar::status() const
{
    return count->text();
}

void FindBar::place()
{
    const QRect area = view->contentsRect();
    const int height = sizeHint().height();
    // QRect::bottom() is the last row inside the area, hence the + 1: in an area from 0 with
    // height 100, a bar 30 high starts at 70.
    setGeometry(area.left(), area.bottom() + 1 - height, area.width(), height);
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view && event->type() == QEvent::Resize)
        place();
    if (watched == edit && event->type() == QEvent::KeyPress) {
        // The box keeps these keys: a line edit passes Return on, and the wizard would take it
        // for Next and leave the page.
        auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the keypad carries KeypadModifier, which would make the comparisons below fail.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)) {
            if (modifiers == Qt::ShiftModifier)
                findPrevious();
            else
                findNext();
            key->accept();
            return true;
        }
        if (key->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
            closeBar();
            key->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FindBar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        closeBar();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FindBar::searchTyped()
{
    typingPause.stop();
    current = -1;
    find(true, false);
}

void FindBar::find(bool forward, bool again)
{
    // Neither a pending pause nor a slice of the earlier search may run into the new one.
    typingPause.stop();
    slices.stop();
    const QString typed = edit->text();
    if (typed.isEmpty()) {
        search = TextSearch();
        if (history.search)
            history.search->stop();
        historyAt = -1;
        count->clear();
        current = -1;
        return;
    }
    // The target may turn the typed text into another pattern. The check below has to see that
    // result, since it is what gets searched.
    const QString wanted = target.pattern ? target.pattern(typed) : typed;
    const bool expressionMode = expression->isChecked();
    if (expressionMode) {
        const QString problem = TextSearch::expressionProblem(wanted);
        if (!problem.isEmpty()) {
            search = TextSearch();
            count->setText(tr("Not an expression: %1").arg(problem));
            return;
        }
    }
    // A new search starts over in the older lines as well, and start() ends the one still running
    // there. A step tries the older matches first; when stepInHistory() returns false it may have
    // moved current, so the starting position is worked out only after it.
    if (!again) {
        historyAt = -1;
        if (history.search)
            history.search->start(wanted, expressionMode, matchCase->isChecked(),
                                  history.endByte ? history.endByte() : 0);
    } else if (history.search && stepInHistory(forward)) {
        return;
    }
    // With current at 200, a step forward searches from 201, so the match on show is not found
    // again. A step back searches from 200, as a backward choice lies before that position unless
    // it wrapped.
    const qint64 from = current < 0 ? 0 : (again ? current + (forward ? 1 : 0) : current);
    searchedFrom = from;
    searchedForward = forward;
    search.start(wanted, expressionMode, matchCase->isChecked(), from, forward);
    choiceShown = false;
    runSlice();
}

void FindBar::runSlice()
{
    // The text is asked for anew at each slice and held only while it runs.
    const bool finished = search.run(target.text(), origin(), SliceMilliseconds);
    showProgress();
    // A timer of zero goes back to the event loop first, so keys and painting get their turn
    // between slices.
    if (!finished)
        slices.start(0);
}

void FindBar::showProgress()
{
    const qint64 older = historyTotal();
    const bool olderDone = !history.search || history.search->isDone();
    // The choice is shown once per search, as later calls only update the count, and it does not
    // replace an older match already on show.
    if (search.hasChoice() && !choiceShown && historyAt < 0)
        showFirstChoice(older);
    // Nothing in the text: the older lines' first match.
    if (search.isDone() && search.total() == 0 && historyAt < 0 && older > 0)
        showHistoryMatch(searchedForward ? 0 : older - 1);
    const qint64 total = search.total() + older;
    const bool done = search.isDone() && olderDone;
    if (done && total == 0)
        current = -1;
    // Written last, because the calls above may have set historyAt, which the text depends on.
    count->setText(progressText(older, total, done));
}

void FindBar::showFirstChoice(qint64 older)
{
    choiceShown = true;
    // Around the text's end: into the older lines' matches, when they have some.
    const bool wrapped =
            searchedForward ? search.choice() < searchedFrom : search.choice() >= searchedFrom;
    // Going forward from 201, a choice at 40 has wrapped, so the older matches come first, from
    // ordinal 0. Going back from 200, a choice at 900 has wrapped and leads to the last older
    // match.
    if (wrapped && older > 0 && (searchedFrom > 0 || !searchedForward)) {
        showHistoryMatch(searchedForward ? 0 : older - 1);
        return;
    }
    current = search.choice();
    currentLength = search.choiceLength();
    // Positions include origin(): with origin 5000 and a choice at 5120, the target is given 120.
    // A negative start lies before the present text, so there is nothing to show.
    const qint64 start = current - origin();
    if (start >= 0)
        target.show(int(start), currentLength);
}

QString FindBar::progressText(qint64 older, qint64 total, bool done) const
{
    // The older matches are numbered first: historyAt 4 is shown as 5, and with 10 older matches
    // an ordinal of 3 in the text becomes 13.
    const qint64 ordinal = historyAt >= 0 ? historyAt + 1 : older + search.ordinal();
    QString shown;
    if (done && total == 0)
        shown = tr("No matches");
    else if (!search.hasChoice() && historyAt < 0)
        shown = tr("Searching…");
    else if (done)
        shown = tr("%1 of %2").arg(ordinal).arg(total);
    else
        shown = tr("%1 of ≥ %2…").arg(ordinal).arg(total);
    if (search.skippedLines() > 0)
        shown += QLatin1Char(' ')
                + tr("(matching limit hit on %1 lines; the count may be short)")
                          .arg(search.skippedLines());
    return shown;
}
