// SPDX-License-Identifier: Apache-2.0
// The wizard by keyboard and for a screen reader: every control has a name, every bar button
// has a key on every page that shows it, the focus starts where the user types, the rule table
// and the transaction panels work without a mouse, and problems are announced.

#include "wizard/wizardmodel.h"
#include "pages/congratspage.h"
#include "panels/filtereddatapanel.h"
#include "panels/livetextview.h"
#include "panels/rawdatapanel.h"
#include "ruleeditor/filterruletablewidget.h"
#include "support/loopback.h"
#include "support/rulesets.h"
#include "support/testmain.h"
#include "support/theme.h"
#include "support/wizarddriver.h"
#include "widgets/velmobutton.h"
#include "widgets/velmocombobox.h"
#include "wizard/wizard.h"
#include "wizard/wizardpage.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QClipboard>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>

using Button = WizardButtonBar::Button;
using Page = WizardFlow::Page;
using namespace TestSupport;

namespace {

// Accessibility events as a screen reader would get them.
QList<QPair<QObject *, QAccessible::Event>> &accessibleEvents()
{
    static QList<QPair<QObject *, QAccessible::Event>> events;
    return events;
}

void recordAccessibleEvent(QAccessibleEvent *event)
{
    accessibleEvents().append({ event->object(), event->type() });
}

QString accessibleName(QWidget *widget)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// A problem line is announced: an alert where the platform has a screen reader bridge (not
// offscreen, which has none), and its words as the line's description in any case.
bool announced(QWidget *line)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(line);
    if (!iface || iface->text(QAccessible::Name) != static_cast<QLabel *>(line)->text()
        || iface->text(QAccessible::Description) != static_cast<QLabel *>(line)->text())
        return false;
    if (!QAccessible::isActive())
        return true;
    for (const auto &event : accessibleEvents()) {
        if (event.first == line && event.second == QAccessible::Alert)
            return true;
    }
    return false;
}

// What a person operates: buttons, fields, lists and text areas, not their inner parts.
bool isControl(QWidget *widget)
{
    if (qobject_cast<QComboBox *>(widget->parentWidget()))
        return false; // the editable combo box's own line edit
    if (qobject_cast<QAbstractButton *>(widget))
        return true;
    return (qobject_cast<QLineEdit *>(widget) || qobject_cast<QComboBox *>(widget)
            || qobject_cast<QTableView *>(widget) || qobject_cast<QTextEdit *>(widget)
            || qobject_cast<LiveTextView *>(widget))
            && (widget->focusPolicy() & Qt::TabFocus);
}

const char *signalOf(Button button)
{
    switch (button) {
    case WizardButtonBar::Next:
        return SIGNAL(next());
    case WizardButtonBar::Previous:
        return SIGNAL(previous());
    case WizardButtonBar::NoData:
        return SIGNAL(noData());
    case WizardButtonBar::Yes:
        return SIGNAL(yes());
    case WizardButtonBar::No:
        return SIGNAL(no());
    case WizardButtonBar::Finish:
        return SIGNAL(finish());
    }
    return nullptr;
}

// The keys the README and the help pages give for the bar's buttons.
QKeySequence barKey(Button button)
{
    switch (button) {
    case WizardButtonBar::Next:
        return QKeySequence(QStringLiteral("Alt+N"));
    case WizardButtonBar::Previous:
        return QKeySequence(QStringLiteral("Alt+P"));
    case WizardButtonBar::NoData:
        return QKeySequence(QStringLiteral("Alt+D"));
    case WizardButtonBar::Yes:
        return QKeySequence(QStringLiteral("Alt+Y"));
    case WizardButtonBar::No:
        return QKeySequence(QStringLiteral("Alt+O"));
    case WizardButtonBar::Finish:
        return QKeySequence(QStringLiteral("Alt+F"));
    }
    return QKeySequence();
}

QList<QKeySequence> addRuleKeys()
{
    return { QKeySequence(Qt::Key_Insert), QKeySequence(QStringLiteral("Ctrl+N")) };
}

// The filtered panel's counter as it reads.
QString counterOf(FilteredDataPanel *panel)
{
    auto *counter = panel->findChild<QLabel *>(QStringLiteral("TransactionCounter"));
    return counter ? counter->text() : QString();
}

// Presses a key sequence where the focus is, as a keyboard does.
void press(const QKeySequence &sequence)
{
    const int combined = sequence[0];
    QWidget *target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::keyClick(target, Qt::Key(combined & ~Qt::KeyboardModifierMask),
                    Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask));
}

// A wizard on show on a page, with transactions cut so that every button can work.
struct Shown
{
    Wizard wizard{ nullptr };

    bool open(Page page)
    {
        if (!openWizard(wizard))
            return false;
        QApplication::setActiveWindow(&wizard);
        if (!QTest::qWaitForWindowActive(&wizard))
            return false;
        wizard.model()->setEncoding("UTF-8");
        wizard.model()->setFilterRule(stringMarkers("[", "]"));
        wizard.model()->appendData("[1][2][3]");
        if (page != WizardFlow::Welcome)
            wizard.pageFlow()->goTo(page);
        return currentPageValue(wizard) == page;
    }

    template<typename T>
    T *find() const
    {
        return wizard.currentPage()->findChild<T *>();
    }
};

QList<Page> allPages()
{
    return { WizardFlow::Welcome,      WizardFlow::TcpInfo, WizardFlow::SerialInfo,
             WizardFlow::RetrieveData, WizardFlow::NoData,  WizardFlow::DataDefinition,
             WizardFlow::Confirm,      WizardFlow::Congrats };
}

const char *pageName(Page page)
{
    const char *names[] = { "welcome", "tcp",        "serial",  "retrieve data",
                            "no data", "definition", "confirm", "congrats" };
    return names[page];
}

} // namespace

Q_DECLARE_METATYPE(WizardFlow::Page)
Q_DECLARE_METATYPE(WizardButtonBar::Button)

class TestKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        applyTheme();
        QAccessible::installUpdateHandler(recordAccessibleEvent);
        QAccessible::setActive(true);
    }

    void everyControlNamed_data()
    {
        QTest::addColumn<Page>("page");
        for (Page page : allPages())
            QTest::newRow(pageName(page)) << page;
    }

    // Every visible control has a name a screen reader can say, the words on the screen.
    void everyControlNamed()
    {
        QFETCH(Page, page);
        Shown shown;
        QVERIFY(shown.open(page));
        int controls = 0;
        for (QWidget *widget : shown.wizard.findChildren<QWidget *>()) {
            if (!widget->isVisible() || !isControl(widget))
                continue;
            ++controls;
            QVERIFY2(!accessibleName(widget).trimmed().isEmpty(),
                     qPrintable(QStringLiteral("%1 %2 has no name")
                                        .arg(QLatin1String(widget->metaObject()->className()),
                                             widget->objectName())));
        }
        // At least the two icon buttons and one bar button.
        QVERIFY(controls >= 3);
    }

    void barKeys_data()
    {
        QTest::addColumn<Page>("page");
        QTest::addColumn<Button>("button");
        for (Page page : allPages()) {
            for (int b = WizardButtonBar::Next; b <= WizardButtonBar::Finish; ++b)
                QTest::addRow("%s, %s", pageName(page),
                              QMetaEnum::fromType<WizardButtonBar::Button>().valueToKey(b))
                        << page << Button(b);
        }
    }

    // A button's key presses it on every page that shows it, wherever the focus is, and does
    // nothing on the others; its tool tip names the key.
    void barKeys()
    {
        QFETCH(Page, page);
        QFETCH(Button, button);
        Shown shown;
        QVERIFY(shown.open(page));
        QWidget *widget = shown.wizard.bar()->button(button);
        const bool shownHere = shown.wizard.currentPage()->buttons().contains(button);
        QCOMPARE(widget->isVisible(), shownHere);
        QCOMPARE(widget->focusPolicy(), Qt::NoFocus);
        const QKeySequence key = barKey(button);
        QVERIFY(!key.isEmpty());
        QVERIFY2(widget->toolTip().contains(key.toString(QKeySequence::NativeText)),
                 qPrintable(widget->toolTip()));

        // No other button shown on this page has the same key.
        for (Button other : shown.wizard.currentPage()->buttons()) {
            if (other != button)
                QVERIFY(barKey(other) != key);
        }

        QSignalSpy spy(&shown.wizard, signalOf(button));
        press(key);
        if (shownHere) {
            QCOMPARE(spy.count(), 1); // at once, not after a click is shown
        } else {
            QTest::qWait(150);
            QCOMPARE(spy.count(), 0);
        }
    }

    void returnGoesForward_data()
    {
        QTest::addColumn<Page>("page");
        QTest::addColumn<Button>("forward");
        QTest::addColumn<int>("key");
        for (int key : { int(Qt::Key_Return), int(Qt::Key_Enter) }) {
            const char *name = key == Qt::Key_Return ? "Return" : "Enter";
            QTest::addRow("tcp, %s", name) << WizardFlow::TcpInfo << WizardButtonBar::Next << key;
            QTest::addRow("serial, %s", name)
                    << WizardFlow::SerialInfo << WizardButtonBar::Next << key;
            QTest::addRow("retrieve data, %s", name)
                    << WizardFlow::RetrieveData << WizardButtonBar::Next << key;
            QTest::addRow("no data, %s", name)
                    << WizardFlow::NoData << WizardButtonBar::Finish << key;
            QTest::addRow("confirm, %s", name)
                    << WizardFlow::Confirm << WizardButtonBar::Yes << key;
            QTest::addRow("congrats, %s", name)
                    << WizardFlow::Congrats << WizardButtonBar::Finish << key;
        }
    }

    // Return (and keypad Enter) in the field that has the focus on arrival presses the page's
    // forward button; Escape does nothing at all.
    void returnGoesForward()
    {
        QFETCH(Page, page);
        QFETCH(Button, forward);
        QFETCH(int, key);
        Shown shown;
        QVERIFY(shown.open(page));
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QVERIFY(shown.wizard.currentPage()->isAncestorOf(focus) || focus == &shown.wizard);

        QSignalSpy all(&shown.wizard, SIGNAL(previous()));
        QSignalSpy finish(&shown.wizard, SIGNAL(finish()));
        QTest::keyClick(focus, Qt::Key_Escape);
        QTest::qWait(150);
        QCOMPARE(currentPageValue(shown.wizard), page);
        QCOMPARE(all.count() + finish.count(), 0);
        QCOMPARE(shown.wizard.model()->transactionList().size(), 3);

        QSignalSpy spy(&shown.wizard, signalOf(forward));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(spy.count(), 1); // at once, not after a click is shown
    }

    // Without a transaction Yes is off, and so are its keys.
    void disabledYesTakesNoKey()
    {
        Wizard wizard(nullptr);
        QVERIFY(openWizard(wizard));
        QApplication::setActiveWindow(&wizard);
        QVERIFY(QTest::qWaitForWindowActive(&wizard));
        wizard.pageFlow()->goTo(WizardFlow::Confirm);
        QSignalSpy spy(&wizard, SIGNAL(yes()));
        press(barKey(WizardButtonBar::Yes));
        press(QKeySequence(Qt::Key_Return));
        QTest::qWait(150);
        QCOMPARE(spy.count(), 0);
    }

    // The welcome page's choices by arrow keys, Space and Return; the TCP page starts in its
    // first empty field, and Return in the port box connects.
    void welcomeAndTcpByKeys()
    {
        Wizard wizard(nullptr);
        QVERIFY(openWizard(wizard));
        QApplication::setActiveWindow(&wizard);
        QVERIFY(QTest::qWaitForWindowActive(&wizard));
        auto *choice = qobject_cast<VelmoButton *>(QApplication::focusWidget());
        QVERIFY(choice);
        QCOMPARE(choice->text(), QStringLiteral("TCP Connection"));
        QVERIFY(!choice->isChecked());

        QTest::keyClick(choice, Qt::Key_Down);
        auto *com = qobject_cast<VelmoButton *>(QApplication::focusWidget());
        QVERIFY(com);
        QCOMPARE(com->text(), QStringLiteral("COM Port"));
        QVERIFY(com->isChecked());
        QTest::keyClick(com, Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), choice);
        QVERIFY(choice->isChecked() && !com->isChecked());
        QTest::keyClick(choice, Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(choice->isChecked());

        QTest::keyClick(choice, Qt::Key_Return);
        QTRY_COMPARE(currentPageValue(wizard), WizardFlow::TcpInfo);
        const QList<QLineEdit *> edits = wizard.currentPage()->findChildren<QLineEdit *>();
        QCOMPARE(edits.size(), 2);
        QCOMPARE(QApplication::focusWidget(), edits.at(0));

        QTcpServer device;
        QVERIFY(device.listen(QHostAddress::LocalHost, 0));
        QTest::keyClicks(edits.at(0), QStringLiteral("127.0.0.1"));
        QTest::keyClick(edits.at(0), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), edits.at(1));
        QTest::keyClicks(edits.at(1), QString::number(device.serverPort()));
        QTest::keyClick(edits.at(1), Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_COMPARE(currentPageValue(wizard), WizardFlow::RetrieveData);
        QTRY_VERIFY(device.hasPendingConnections());

        // Back on the page, the address filled and the port too: the address has the focus;
        // with the port emptied, the port.
        press(barKey(WizardButtonBar::Previous));
        QTRY_COMPARE(currentPageValue(wizard), WizardFlow::TcpInfo);
        QCOMPARE(QApplication::focusWidget(), edits.at(0));
        edits.at(1)->clear();
        press(barKey(WizardButtonBar::Previous));
        QTRY_COMPARE(currentPageValue(wizard), WizardFlow::Welcome);
        // The choice made has the focus again.
        QCOMPARE(QApplication::focusWidget(), choice);
        press(barKey(WizardButtonBar::Next));
        QTRY_COMPARE(currentPageValue(wizard), WizardFlow::TcpInfo);
        QCOMPARE(QApplication::focusWidget(), edits.at(1));
    }

    // F1 opens the help, as the "?" does, from any page; the icon buttons say what they are.
    void f1OpensHelp()
    {
        Shown shown;
        QVERIFY(shown.open(WizardFlow::DataDefinition));
        for (QWidget *top : QApplication::topLevelWidgets())
            QVERIFY(top == &shown.wizard || !top->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        bool helpShown = false;
        for (QWidget *top : QApplication::topLevelWidgets())
            helpShown = helpShown || (top != &shown.wizard && top->isVisible());
        QVERIFY(helpShown);
        QStringList tips;
        for (QPushButton *button : shown.wizard.findChildren<QPushButton *>()) {
            if (button->parentWidget() == &shown.wizard)
                tips << button->toolTip();
        }
        tips.sort();
        QCOMPARE(tips, QStringList({ "About", "Help (F1)" }));
    }

    // On the last page Alt+C copies the settings, from wherever the focus is; Copy and Save
    // take the focus and name their keys.
    void copyByKey()
    {
        Shown shown;
        QVERIFY(shown.open(WizardFlow::Congrats));
        auto *page = qobject_cast<CongratsPage *>(shown.wizard.currentPage());
        QVERIFY(page && !page->summary().isEmpty());
        QApplication::clipboard()->clear();
        press(QKeySequence(int(Qt::ALT) | int(Qt::Key_C)));
        QTRY_COMPARE(QApplication::clipboard()->text(), page->summary());
        QStringList tips;
        for (VelmoButton *button : page->findChildren<VelmoButton *>()) {
            QCOMPARE(button->focusPolicy(), Qt::StrongFocus);
            tips << button->toolTip();
        }
        tips.sort();
        QCOMPARE(tips,
                 QStringList({ QStringLiteral("Copy the settings to the clipboard (Alt+C)"),
                               QStringLiteral("Save the settings to a file (%1)")
                                       .arg(QKeySequence(QKeySequence::Save)
                                                    .toString(QKeySequence::NativeText)) }));
    }

    void serialPortBoxTakesTheFocus()
    {
        Shown shown;
        QVERIFY(shown.open(WizardFlow::SerialInfo));
        auto *combo = qobject_cast<VelmoComboBox *>(QApplication::focusWidget());
        QVERIFY(combo);
        QVERIFY(combo->isEditable());
        QCOMPARE(combo, shown.find<VelmoComboBox>());
    }

    // Tab goes round the icon buttons, the page's controls and back, never onto the bar.
    void tabReachesEveryControl_data()
    {
        QTest::addColumn<Page>("page");
        for (Page page : allPages())
            QTest::newRow(pageName(page)) << page;
    }

    void tabReachesEveryControl()
    {
        QFETCH(Page, page);
        Shown shown;
        QVERIFY(shown.open(page));
        QSet<QWidget *> reached;
        for (int step = 0; step < 100; ++step) {
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus);
            QVERIFY(!shown.wizard.bar()->isAncestorOf(focus));
            reached.insert(focus);
            QTest::keyClick(focus, Qt::Key_Tab);
            QTRY_VERIFY(QApplication::focusWidget());
            if (shown.wizard.isAncestorOf(QApplication::focusWidget())
                && !QApplication::focusWidget()->isVisible())
                QFAIL("the focus went to a hidden widget");
        }
        for (QWidget *widget : shown.wizard.findChildren<QWidget *>()) {
            if (!widget->isVisible() || !widget->isEnabled() || !isControl(widget)
                || widget->focusPolicy() == Qt::NoFocus)
                continue;
            // Of an exclusive group Tab reaches one button, the arrow keys the others, as
            // with radio buttons.
            QList<QAbstractButton *> group{ qobject_cast<QAbstractButton *>(widget) };
            if (group.first() && group.first()->group())
                group = group.first()->group()->buttons();
            bool inside = false;
            for (QWidget *focused : reached) {
                inside = inside || widget->isAncestorOf(focused);
                for (QAbstractButton *member : group)
                    inside = inside || focused == member;
                inside = inside || focused == widget;
            }
            QVERIFY2(inside,
                     qPrintable(QStringLiteral("Tab never reaches %1 \"%2\"")
                                        .arg(QLatin1String(widget->metaObject()->className()),
                                             accessibleName(widget))));
        }
        // The connection state line is read as it changes, and Tab reaches it.
        if (page == WizardFlow::RetrieveData) {
            auto *state = shown.wizard.currentPage()->findChild<QLabel *>(
                    QStringLiteral("ConnectionState"));
            QVERIFY(state);
            QVERIFY(reached.contains(state));
            QCOMPARE(accessibleName(state), state->text());
        }
    }

    // Insert and Ctrl+N add a rule and open its text; Delete removes the rule of the current
    // row as its delete icon does; Return edits; Tab leaves the table after the last cell.
    void ruleTableByKeys()
    {
        Shown shown;
        QVERIFY(shown.open(WizardFlow::DataDefinition));
        auto *table = shown.find<FilterRuleTableWidget>();
        auto *view = table->findChild<QTableView *>();
        QAbstractItemModel *model = view->model();
        view->setFocus();
        QCOMPARE(model->rowCount(), 3);

        for (const QKeySequence &key : addRuleKeys()) {
            const int rows = model->rowCount();
            press(key);
            QCOMPARE(model->rowCount(), rows + 1);
            auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            QVERIFY(edit);
            QVERIFY(view->viewport()->isAncestorOf(edit));
            QTest::keyClicks(edit, QStringLiteral("rule%1").arg(rows));
            QTest::keyClick(edit, Qt::Key_Return);
            QTRY_COMPARE(QApplication::focusWidget(), view);
        }
        QCOMPARE(model->index(3, 0).data().toString(), QStringLiteral("rule3"));
        QCOMPARE(model->index(4, 0).data().toString(), QStringLiteral("rule4"));
        QCOMPARE(shown.wizard.model()->filterRule().rules.size(), 2);

        // Adding while a rule's text is open keeps what was typed and opens the new one.
        press(QKeySequence(Qt::Key_Insert));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typed"));
        press(QKeySequence(int(Qt::CTRL) | int(Qt::Key_N)));
        QCOMPARE(model->rowCount(), 7);
        QCOMPARE(model->index(5, 0).data().toString(), QStringLiteral("typed"));
        auto *newest = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(newest);
        QCOMPARE(view->indexAt(newest->geometry().center()).row(), 6);
        QTest::keyClick(newest, Qt::Key_Escape);
        QTRY_COMPARE(QApplication::focusWidget(), view);
        view->setCurrentIndex(model->index(6, 0));
        QTest::keyClick(view, Qt::Key_Delete);
        view->setCurrentIndex(model->index(5, 0));
        QTest::keyClick(view, Qt::Key_Delete);
        QCOMPARE(model->rowCount(), 5);

        // Delete on a marker row does nothing; on a rule row it removes that rule at once.
        view->setCurrentIndex(model->index(1, 0));
        QTest::keyClick(view, Qt::Key_Delete);
        QCOMPARE(model->rowCount(), 5);
        view->setCurrentIndex(model->index(3, 1));
        QTest::keyClick(view, Qt::Key_Delete);
        QCOMPARE(model->rowCount(), 4);
        QCOMPARE(model->index(3, 0).data().toString(), QStringLiteral("rule4"));
        QCOMPARE(shown.wizard.model()->filterRule().rules.size(), 1);
        QCOMPARE(QApplication::focusWidget(), view);
        // The focus stays on the row that took the deleted one's place.
        QCOMPARE(view->currentIndex().row(), 3);

        // Return edits the current cell.
        QTest::keyClick(view, Qt::Key_Return);
        auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(edit);
        QCOMPARE(edit->text(), QStringLiteral("rule4"));
        QTest::keyClick(edit, Qt::Key_Escape);
        QTRY_COMPARE(QApplication::focusWidget(), view);

        // Tab from the last row's action: out of the table, not round to its first cell.
        view->setCurrentIndex(model->index(3, 1));
        QTest::keyClick(view, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != view);
        QVERIFY(!table->isAncestorOf(QApplication::focusWidget()));
        // The same from the last cell's open editor (here the last text cell's, Backtab first).
        view->setFocus();
        view->setCurrentIndex(model->index(0, 0));
        QTest::keyClick(view, Qt::Key_Backtab);
        QVERIFY(QApplication::focusWidget() != view);
        view->setFocus();
        view->setCurrentIndex(model->index(3, 0));
        QTest::keyClick(view, Qt::Key_Return);
        QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // On to the action's editor, then Tab out of it and out of the table.
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != view
                    && view->isAncestorOf(QApplication::focusWidget()));
        QTest::qWait(50); // the action list opens at the next pass of the event loop
        if (QApplication::activePopupWidget())
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(QApplication::focusWidget()
                    && !table->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(view->findChildren<QLineEdit *>().isEmpty()
                || !view->findChildren<QLineEdit *>().first()->isVisible());
    }

    // A marker that fails says why in a line under the table, which is announced, and goes
    // when the marker works again.
    void markerProblemLine()
    {
        Shown shown;
        QVERIFY(shown.open(WizardFlow::DataDefinition));
        auto *table = shown.find<FilterRuleTableWidget>();
        auto *line = table->findChild<QLabel *>(QStringLiteral("MarkerProblem"));
        QVERIFY(line);
        QVERIFY(!line->isVisible());
        accessibleEvents().clear();

        FilterRule broken = stringMarkers("[", "]");
        broken.markers[MarkerUsage::Start].matchType = MatchType::RegularExpression;
        broken.markers[MarkerUsage::Start].text = QStringLiteral("(");
        emit table->ruleChanged(broken);
        const QString reason = shown.wizard.model()->markerProblem(MarkerUsage::Start);
        QVERIFY(!reason.isEmpty());
        QTRY_VERIFY(line->isVisible());
        QCOMPARE(line->text(), QStringLiteral("Start marker: ") + reason);
        QVERIFY(announced(line));

        emit table->ruleChanged(stringMarkers("[", "]"));
        QTRY_VERIFY(!line->isVisible());
    }

    // A problem line elsewhere (a wrong port) is announced too.
    void inputProblemAnnounced()
    {
        Shown shown;
        QVERIFY(shown.open(WizardFlow::TcpInfo));
        accessibleEvents().clear();
        press(barKey(WizardButtonBar::Next));
        auto *problem =
                shown.wizard.currentPage()->findChild<QLabel *>(QStringLiteral("InputProblem"));
        QVERIFY(problem);
        QTRY_VERIFY(!problem->text().isEmpty());
        QVERIFY(announced(problem));
    }

    void stepping_data()
    {
        QTest::addColumn<Page>("page");
        QTest::addColumn<QString>("area");
        QTest::newRow("definition, filtered") << WizardFlow::DataDefinition << "filtered";
        QTest::newRow("definition, raw (Alt)") << WizardFlow::DataDefinition << "raw";
        QTest::newRow("definition, rule table (Alt)") << WizardFlow::DataDefinition << "table";
        QTest::newRow("confirm, filtered") << WizardFlow::Confirm << "filtered";
    }

    // Page Up and Page Down step, Home and End go to the ends (Alt with them from anywhere on
    // the page); a new transaction is taken up while the last is on show, and counted while an
    // older one is.
    void stepping()
    {
        QFETCH(Page, page);
        QFETCH(QString, area);
        Shown shown;
        QVERIFY(shown.open(page));
        auto *panel = shown.find<FilteredDataPanel>();
        QWidget *focus = panel->findChild<LiveTextView *>();
        if (area == QLatin1String("raw"))
            focus = shown.find<RawDataPanel>()->findChild<LiveTextView *>();
        else if (area == QLatin1String("table"))
            focus = shown.find<FilterRuleTableWidget>()->findChild<QTableView *>();
        QVERIFY(focus);
        focus->setFocus();
        QCOMPARE(QApplication::focusWidget(), focus);
        // In the raw text and the table the keys keep their own meaning; with Alt they step.
        const Qt::KeyboardModifiers alt =
                area == QLatin1String("filtered") ? Qt::NoModifier : Qt::AltModifier;
        auto step = [&](Qt::Key key) {
            if (alt && key == Qt::Key_PageDown)
                key = Qt::Key_Down;
            if (alt && key == Qt::Key_PageUp)
                key = Qt::Key_Up;
            QTest::keyClick(focus, key, alt);
        };

        QCOMPARE(counterOf(panel), QStringLiteral("1/3"));
        step(Qt::Key_PageDown);
        QCOMPARE(counterOf(panel), QStringLiteral("2/3"));
        step(Qt::Key_End);
        QCOMPARE(counterOf(panel), QStringLiteral("3/3"));
        step(Qt::Key_PageDown);
        QCOMPARE(counterOf(panel), QStringLiteral("3/3"));

        // At the last one, a new one is shown as it arrives.
        shown.wizard.model()->appendData("[4]");
        QCOMPARE(counterOf(panel), QStringLiteral("4/4"));
        QCOMPARE(panel->findChild<LiveTextView *>()->toPlainText(), QStringLiteral("[4]"));

        step(Qt::Key_Home);
        QCOMPARE(counterOf(panel), QStringLiteral("1/4"));
        step(Qt::Key_PageUp);
        QCOMPARE(counterOf(panel), QStringLiteral("1/4"));
        step(Qt::Key_PageDown);
        // Looking at an older one: the place stays, the counter says how many come after it.
        shown.wizard.model()->appendData("[5][6]");
        QCOMPARE(counterOf(panel), QStringLiteral("2/6 (4 later)"));
        QCOMPARE(panel->findChild<LiveTextView *>()->toPlainText(), QStringLiteral("[2]"));
        step(Qt::Key_End);
        QCOMPARE(counterOf(panel), QStringLiteral("6/6"));
        QCOMPARE(QApplication::focusWidget(), focus);
    }
};

TARNWICK_TEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
