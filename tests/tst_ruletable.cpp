// SPDX-License-Identifier: Apache-2.0
#include "model/filterrule.h"
#include "ruleeditor/filterruledelegate.h"
#include "ruleeditor/filterruletableview.h"
#include "ruleeditor/filterruletablewidget.h"
#include "ruleeditor/replaceeditor.h"
#include "support/ruletabledriver.h"
#include "support/testmain.h"
#include "support/theme.h"
#include "widgets/velmocombobox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

namespace {

// FilterRule travels by direct connections only, so it has no metatype declaration of its
// own; the spy stores it under a runtime registration and the tests read it back from there.
int filterRuleType()
{
    // The function-local static registers the type on the first call and hands back the same id
    // afterwards. lastRule() compares against this id, so both must go through this function.
    static const int type = qRegisterMetaType<FilterRule>("FilterRule");
    return type;
}

// Returns a copy of the first argument of the newest emission the spy recorded. With no emission,
// or an argument stored under another type, it returns a default FilterRule, so a missing
// announcement appears as a failed comparison on the contents and not as a separate error.
FilterRule lastRule(const QSignalSpy &spy)
{
    if (spy.isEmpty() || spy.last().isEmpty())
        return FilterRule();
    const QVariant &value = spy.last().at(0);
    // constData() is an untyped pointer, so this id check is what makes the cast below valid.
    if (value.userType() != filterRuleType())
        return FilterRule();
    return *static_cast<const FilterRule *>(value.constData());
}

// Collects the rule texts in list order, so comparing the result checks the order as well as the
// contents: deleting "B" from A, B, C must give exactly { "A", "C" }.
QStringList ruleTexts(const FilterRule &rule)
{
    QStringList texts;
    for (const RuleEntry &entry : rule.rules)
        texts << entry.text;
    return texts;
}

} // namespace

using TestSupport::chooseActionInCell;
using TestSupport::chooseFromList;
using TestSupport::typeIntoTextCell;

// Drives the rule table through real mouse and key events and checks two sides of it: what the
// model shows in its cells, and what ruleChanged announces. Qt Test runs each private slot as a
// test, once per row of its _data function where there is one, and each run builds its own Table,
// so no state carries over. Rows 0 to 2 are the Start, End and Canceled markers, so the first
// added rule is at row 3. Column 0 is the text, column 1 the action and column 2 the delete icon.
class TestRuleTable : public QObject
{
    Q_OBJECT

private:
    // One rule table, shown, as the user sees it on the data definition page.
    struct Table
    {
        // Owns the view that the raw pointer below refers to; that pointer must not be used once
        // the widget is gone.
        FilterRuleTableWidget widget{ nullptr };
        FilterRuleTableView *view = nullptr;
        QAbstractItemModel *model = nullptr;

        // Showing the window does not wait for it to appear. Tests call qWaitForWindowExposed()
        // before they click, because the click helpers work from cell geometry.
        Table()
        {
            widget.resize(760, 260);
            widget.show();
            view = widget.findChild<FilterRuleTableView *>();
            model = view ? view->model() : nullptr;
        }
        QModelIndex index(int row, int column) const { return model->index(row, column); }
        QString cellText(int row, int column) const
        {
            return index(row, column).data(Qt::DisplayRole).toString();
        }
        // visualRect() gives viewport coordinates, so the point is only meaningful for events sent
        // to the viewport, not to the view or the widget. For a cell that is scrolled out of sight
        // it lies outside the viewport.
        QPoint cellCenter(int row, int column) const
        {
            return view->visualRect(index(row, column)).center();
        }
        void click(int row, int column) const
        {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cellCenter(row, column));
        }
        // Each new row opens its Text cell's editor; Escape leaves it empty.
        bool addRules(int count)
        {
            // The button is found by its object name, which therefore must stay as it is in the
            // widget.
            auto *add = widget.findChild<QPushButton *>(QStringLiteral("AddRule"));
            for (int i = 0; i < count; ++i) {
                QTest::mouseClick(add, Qt::LeftButton);
                // The new editor is looked up right after the click, without waiting, so the row
                // and its editor must both exist by the time the click has been handled.
                auto *edit = openEditor<QLineEdit>();
                // Fails unless the editor exists, has the keyboard focus and sits over the Text
                // cell of the last row. The geometry can be compared directly because the editor
                // is a child of the viewport and shares its coordinates with visualRect().
                if (!edit || !edit->hasFocus()
                    || !view->visualRect(index(model->rowCount() - 1, 0))
                                .contains(edit->geometry().center()))
                    return false;
                QTest::keyClick(edit, Qt::Key_Escape);
                // The next round must not start while this editor is still open, or openEditor()
                // could return the old one.
                if (!QTest::qWaitFor([&] { return !editing(); }))
                    return false;
            }
            return true;
        }
        template<typename Editor>
        Editor *openEditor() const
        {
            // A closed editor is hidden at once and deleted later.
            for (Editor *editor : view->viewport()->findChildren<Editor *>()) {
                // findChildren() searches all levels, so this also finds a line edit nested inside
                // another editor. isHidden() looks at the widget's own state only, not its
                // parents'; tests that need it really on screen check isVisible() as well.
                if (!editor->isHidden())
                    return editor;
            }
            return nullptr;
        }
        bool editing() const
        {
            // Editors are children of the viewport; a closed one is hidden before it goes.
            for (QWidget *child :
                 view->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
                // Unlike openEditor() this looks at direct children of any type, so one check
                // covers line edits, combo boxes and ReplaceEditor alike.
                if (child->isVisible())
                    return true;
            }
            return false;
        }
    };

    static QStringList itemTexts(const QComboBox *combo)
    {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    }

private slots:
    // Qt Test calls this once before the first test. The type has to be registered before a
    // QSignalSpy is built, since the spy needs it to store the signal's argument.
    void initTestCase()
    {
        TestSupport::applyTheme();
        filterRuleType();
    }

    // Pins down the starting state the other tests build on: three marker rows in the order Start,
    // End, Canceled, with empty texts and no rules.
    void freshTable()
    {
        Table table;
        QVERIFY(QTest::qWaitForWindowExposed(&table.widget));
        QVERIFY(table.view);
        QCOMPARE(table.model->rowCount(), 3);
        QCOMPARE(table.model->columnCount(), 3);
        QCOMPARE(table.model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Text"));
        QCOMPARE(table.model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Action"));
        QCOMPARE(table.model->headerData(2, Qt::Horizontal).toString(), QString());
        const QStringList words = { "Start", "End", "Canceled" };
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(table.cellText(row, 0), QString());
            QCOMPARE(table.cellText(row, 1),
                     QStringLiteral("String used as %1 of transaction").arg(words[row]));
            // DisplayRole carries the sentence the user reads, while UserRole carries the choice
            // behind it as an integer. Both are checked because they can drift apart.
            QCOMPARE(table.index(row, 1).data(Qt::UserRole).toInt(), int(MatchType::String));
        }
        QVERIFY(table.view->verticalHeader()->isHidden());
        QCOMPARE(table.view->horizontalHeader()->height(), 24);
        QCOMPARE(table.view->rowHeight(0), 28);
        auto *add = table.widget.findChild<QPushButton *>(QStringLiteral("AddRule"));
        QVERIFY(add);
        QCOMPARE(add->size(), QSize(24, 24));
        QVERIFY(add->text().isEmpty());
        auto *label = table.widget.findChild<QLabel *>();
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Please set up rules to filter raw data."));
    }

    // The columns take 45, 50 and 5 percent of the width: 700 gives 315, 350 and 35. Each share is
    // cut to whole pixels on its own, so 655 gives 294 + 327 + 32 = 653 and leaves two pixels
    // unused.
    void columnWidths_data()
    {
        QTest::addColumn<int>("viewWidth");
        QTest::addColumn<QList<int>>("sections");
        QTest::newRow("700") << 700 << QList<int>{ 315, 350, 35 };
        // 294.75, 327.5 and 32.75 all truncate toward zero.
        QTest::newRow("655") << 655 << QList<int>{ 294, 327, 32 };
        QTest::newRow("1000") << 1000 << QList<int>{ 450, 500, 50 };
    }

    void columnWidths()
    {
        QFETCH(int, viewWidth);
        QFETCH(QList<int>, sections);
        Table table;
        QVERIFY(QTest::qWaitForWindowExposed(&table.widget));
        // The view sits inside margins of 10 on both sides.
        table.widget.resize(viewWidth + 20, 260);
        // The layout may pass the new width on later, so the test waits for the view before it
        // reads the sections.
        QTRY_COMPARE(table.view->width(), viewWidth);
        QHeaderView *header = table.view->horizontalHeader();
        QCOMPARE((QList<int>{ header->sectionSize(0), header->sectionSize(1),
                              header->sectionSize(2) }),
                 sections);
    }

    // Marker and rule texts are typed in the notation and announced as the characters.
    void textNotation_data()
    {
        // Rows 0 to 2 are markers and row 3 is the first rule, which textNotation() has to add
        // before it can type there.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("announced");
        QTest::newRow("End CR LF") << 1 << "<CR><LF>"
                                   << "\r\n";
        // The names in angle brackets are case-sensitive: in lower case they are ordinary text and
        // come through unchanged.
        QTest::newRow("lower case stays") << 1 << "<cr><lf>"
                                          << "<cr><lf>";
        QTest::newRow("Start STX") << 0 << "<STX>" << QString(QChar(0x02));
        // Mixes plain text, a known name and an unclosed "<CR", which stays as typed. In the C++
        // literal the hex escape ends after 1b because the following x is not a hex digit, so the
        // string is VOID, the escape character, then x<CR.
        QTest::newRow("Canceled mixed") << 2 << "VOID<ESC>x<CR"
                                        << "VOID\x1bx<CR";
        QTest::newRow("rule text") << 3 << "<HT>|"
                                   << "\t|";
    }

    // Follows one text from typing to announcement. The cell keeps the notation, the announced
    // FilterRule carries the converted characters, and a second edit must start from the notation
    // again, so the conversion must not find its way back into the cell.
    void textNotation()
    {
        QFETCH(int, row);
        QFETCH(QString, typed);
        QFETCH(QString, announced);
        Table table;
        QVERIFY(QTest::qWaitForWindowExposed(&table.widget));
        QSignalSpy spy(&table.widget, &FilterRuleTableWidget::ruleChanged);
        if (row >= 3)
            QVERIFY(table.addRules(1));
        // Holds for row 3 too, where a rule has just been added: an empty new rule is not
        // announced.
        QCOMPARE(spy.count(), 0);

        // One click opens the line edit, without selecting the cell first.
        table.click(row, 0);
        auto *edit = table.openEditor<QLineEdit>();
        QVERIFY(edit);
        QVERIFY(table.view->selectionModel()->selectedIndexes().isEmpty());
        QTest::keyClicks(edit, typed);
        // Keystrokes alone announce nothing; the text counts only once Return commits it.
        QCOMPARE(spy.count(), 0);
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_VERIFY(!table.editing());

        QCOMPARE(table.cellText(row, 0), typed);
        QVERIFY(spy.count() >= 1);
        const FilterRule rule = lastRule(spy);
        QCOMPARE(rule.markers.size(), 3);
        // A marker's usage equals its position in the list. Only the edited marker may carry text;
        // when row is 3 no usage matches, so all three must be empty.
        for (int usage = 0; usage < 3; ++usage) {
            QCOMPARE(rule.markers[usage].usage, usage);
            QCOMPARE(rule.markers[usage].matchType, int(MatchType::String));
            QCOMPARE(rule.markers[usage].text, usage == row ? announced : QString());
        }
        if (row >= 3) {
            QCOMPARE(rule.rules.size(), 1);
            QCOMPARE(rule.rules[0].text, announced);
            // The action was never touched, so the announced rule carries the one a new row starts
            // with.
            QCOMPARE(rule.rules[0].action, int(RuleAction::Linebreak));
        } else {
            QVERIFY(rule.rules.isEmpty());
        }

        // Editing again starts from the text as shown, in the notation.
        table.click(row, 0);
        edit = table.openEditor<QLineEdit>();
        QVERIFY(edit);
        QCOMPARE(edit->text(), typed);
        QTest::keyClick(edit, Qt::Key_Escape);
        QTRY_VERIFY(!table.editing());
    }

    // The cell gets its stored text before the spy exists, so the final count of zero speaks only
    // for the abandoned edit.
    void escapeDiscardsTyping()
    {
        Table table;
        QVERIFY(QTest::qWaitForWindowExposed(&table.widget));
        QVERIFY(typeIntoTextCell(table.view, 0, "<STX>"));
        QSignalSpy spy(&table.widget, &FilterRuleTableWidget::ruleChanged);
        table.click(0, 0);
        auto *edit = table.openEditor<QLineEdit>();
        QVERIFY(edit);
        QTest::keyClicks(edit, "more");
        QTest::keyClick(edit, Qt::Key_Escape);
        QTRY_VERIFY(!table.editing());
        QCOMPARE(table.cellText(0, 0), QStringLiteral("<STX>"));
        QCOMPARE(spy.count(), 0);
    }

    void markerMatchType_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("byMouse");
        const QStringList words = { "Start", "End", "Canceled" };
        for (int row = 0; row < 3; ++row) {
            // addRow() formats like printf, so %s needs a char pointer and not a QString. Two rows
            // per marker make six runs.
            QTest::addRow("%s by keys", qPrintable(words[row])) << row << false;
            QTest::addRow("%s by mouse", qPrintable(words[row])) << row << true;
        }
    }

    // Changes a marker to a regular expression and back. The spy counts separate the two steps:
    // picking an item announces once, and closing the editor with Return afterwards must leave the
    // count at 1.
    void markerMatchType()
    {
        QFETCH(int, row);
        QFETCH(bool, byMouse);
        const QString word = QStringList{ "Start", "End", "Canceled" }[row];
        Table table;
        QVERIFY(QTest::qWaitForWindowExposed(&table.widget));
        QSignalSpy spy(&table.widget, &FilterRuleTableWidget::ruleChanged);

        // The list opens at once, with the current choice selected.
        table.click(row, 1);
        VelmoComboBox *combo = nullptr;
        // The assignment is inside the condition because QTRY_VERIFY evaluates it again on each
        // try, so combo ends up as the editor that is really open. The && keeps view() from being
        // called on a null pointer.
        QTRY_VERIFY((combo = table.openEditor<VelmoComboBox>()) && combo->view()->isVisible());
        QCOMPARE(itemTexts(combo),
                 (QStringList{ QStringLiteral("String used as %1 of transaction").arg(word),
                               QStringLiteral("Regular Expression used as %1 of transaction")
                                       .arg(word) }));
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(combo->view()->currentIndex().row(), 0);

        // The choice applies at once; the open editor keeps the keys, and committing it
        // announces nothing new.
        chooseFromList(combo, 1, byMouse);
        // Once the list closes the focus has to be back on the combo box, or the Return sent below
        // would not stand for what a user's key press does.
        QTRY_COMPARE(QApplication::focusWidget(), combo);
        QVERIFY(table.editing());
        QCOMPARE(spy.count(), 1);
        QTest::keyClick(combo, Qt::Key_Return);
        QTRY_VERIFY(!table.editing());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(table.cellText(row, 1),
                 QStringLiteral("Regular Expression used as %1 of transaction").arg(word));
        QCOMPARE(table.index(row, 1).data(Qt::UserRole).toInt(), int(MatchType::RegularExpression));
        QVERIFY(spy.count() >= 1);
        FilterRule rule = lastRule(spy);
        QCOMPARE(rule.markers.size(), 3);
        // Only the edited marker may have changed; the other two must still be announced as
        // String.
        for (int usage = 0; usage < 3; ++usage)
            QCOMPARE(rule.markers[usage].matchType,
                     usage == row ? int(MatchType::RegularExpression) : int(MatchType::String));

        // Reopened, the list shows the stored choice; choosing the first item goes back.
        table.click(row, 1);
        // The first editor may still be waiting for deletion here. openEditor() skips it as
        // hidden, so combo is replaced by the new one before its index is read.
        QTRY_VERIFY((combo = table.openEditor<VelmoComboBox>()) && combo->isVisible()
                    && combo->view()->isVisible());
        QCOMPARE(combo->currentIndex(), 1);
        chooseFromList(combo, 0, byMouse);
        QTRY_COMPARE(QApplication::focusWidget(), combo);
        // Tab commits and goes on to the next row's text; after the last row it leaves the
        // table.
        QTest::keyClick(combo, Qt::Key_Tab);
        QTRY_VERIFY(!table.openEditor<VelmoComboBox>());
        // Read without a further wait, so the next editor must already be open when the combo box
        // has gone.
        QLineEdit *next = table.openEditor<QLineEdit>();
        // No rules are added in this test, so rowCount() is 3. Rows 0 and 1 move on to rows 1 and
        // 2, while for row 2 the sum is 3 and no editor may open.
        if (row + 1 < table.model->rowCount()) {
            QVERIFY(next);
            QCOMPARE(table.view->indexAt(next->geometry().center()), table.index(row + 1, 0));
        } else {
            QVERIFY(!next);
        }
        QCOMPARE(table.cellText(row, 1),
                 QStringLiteral("String used as %1 of transaction").arg(word));
        // The way back must be announced too: the newest rule has to hold String, not the regular
        // expression from the first half.
        QCOMPARE(lastRule(spy).markers[row].matchType, int(MatchType::String));
    }

    void ruleAction_data()
    {
        QTest::addColumn<bool>("byMouse");
        QTest::newRow("by keys") << false;
        QTest::newRow("by mouse") << true;
    }

    // Walks one rule from "linebreak" to "text" with a replacement and then to "ignored". The
    // expected announcements are 1 after choosing the text action, 2 after committing the
    // replacement, 3 after choosing "ignored", and still 3 after the last Return, which has
    // nothing new to commit.
    void ruleAction()
    {
        QFETCH(bool, byMouse);
        Table table;
        QVERIFY(QTest::qWaitForWindowExposed(&table.widget));
        QVERIFY(table.addRules(1));
        // Done before the spy is built so that this commit does not shift the counts below.
        QVERIFY(typeIntoTextCell(table.view, 3, "<LF>"));
        QSignalSpy spy(&table.widget, &FilterRuleTableWidget::ruleChanged);

        // A new rule's editor opens with its list open, on "Mark as linebreak", no text edit.
        table.click(3, 1);
        ReplaceEditor *editor = nullptr;
        VelmoComboBox *combo = nullptr;
        // Each step needs the one before it: the editor, the combo box inside it, then its open
        // list. The && order keeps findChild() off a null editor while the test is still polling.
        QTRY_VERIFY((editor = table.openEditor<ReplaceEditor>())
                    && (combo = editor->findChild<VelmoComboBox *>())
                    && combo->view()->isVisible());
        auto *replacement = editor->findChild<QLineEdit *>();
        QVERIFY(replacement);
        QCOMPARE(itemTexts(combo),
                 (QStringList{ "Mark as linebreak", "Mark as ignored", "Mark as text(\"\")" }));
        QCOMPARE(editor->currentAction(), int(RuleAction::Linebreak));
        QVERIFY(!replacement->isVisible());

        // The text action shows the replacement edit and leaves the keyboard in it.
        chooseFromList(combo, 2, byMouse);
        // The focus is awaited before any typing; it shows that the editor has reacted to the
        // choice and swapped in the replacement edit.
        QTRY_COMPARE(QApplication::focusWidget(), replacement);
        QVERIFY(replacement->isVisible());
        QCOMPARE(combo->itemText(2), QStringLiteral("Mark as text(\"\")"));
        // The chosen action applies at once, with the editor still open.
        QCOMPARE(spy.count(), 1);
        // value(0) returns a default entry for an empty list, where operator[] would be out of
        // range, so a missing rule fails the comparison and does not stop the program.
        QCOMPARE(lastRule(spy).rules.value(0).action, int(RuleAction::Text));
        QCOMPARE(table.index(3, 1).data(Qt::UserRole).toInt(), int(RuleAction::Text));
        QTest::keyClicks(replacement, "<LF>");
        QTest::keyClick(replacement, Qt::Key_Return);
        QTRY_VERIFY(!table.editing());

        // The replacement with the commit: one more announcement.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(table.cellText(3, 1), QStringLiteral("Mark as text(\"<LF>\")"));
        QCOMPARE(table.index(3, 1).data(Qt::UserRole).toInt(), int(RuleAction::Text));
        FilterRule rule = lastRule(spy);
        QCOMPARE(rule.rules.size(), 1);
        // The same four typed characters are treated differently in the two fields: as the rule's
        // text "<LF>" becomes one line feed, as the replacement it stays "<LF>".
        QCOMPARE(rule.rules[0].text, QStringLiteral("\n"));
        QCOMPARE(rule.rules[0].action, int(RuleAction::Text));
        // The replacement is announced as typed, four characters.
        QCOMPARE(rule.rules[0].replacement, QStringLiteral("<LF>"));

        // Back to "ignored": the text edit hides, the replacement stays stored.
        table.click(3, 1);
        QTRY_VERIFY((editor = table.openEditor<ReplaceEditor>()) && editor->isVisible()
                    && (combo = editor->findChild<VelmoComboBox *>())
                    && combo->view()->isVisible());
        // Fetched again from the reopened editor; the pointer from the first round belongs to an
        // editor that was closed and may be deleted.
        replacement = editor->findChild<QLineEdit *>();
        QCOMPARE(editor->currentAction(), int(RuleAction::Text));
        QCOMPARE(editor->text(), QStringLiteral("<LF>"));
        chooseFromList(combo, 1, byMouse);
        // The replacement edit is hidden for this action, so the focus has to come to the combo
        // box instead.
        QTRY_COMPARE(QApplication::focusWidget(), combo);
        QVERIFY(!replacement->isVisible());
        QCOMPARE(spy.count(), 3);
        QTest::keyClick(combo, Qt::Key_Return);
        QTRY_VERIFY(!table.editing());
        QCOMPARE(spy.count(), 3);
        QCOMPARE(table.cellText(3, 1), QStringLiteral("Mark as ignored"));
        QCOMPARE(table.index(3, 1).data(Qt::UserRole).toInt(), int(RuleAction::Ignore));
        rule = lastRule(spy);
        QCOMPARE(rule.rules.size(), 1);
        QCOMPARE(rule.rules[0].action, int(RuleAction::Ignore));
        // The stored replacement is announced even though the action does not show it, so
        // switching actions must not clear it.
        QCOMPARE(rule.rules[0].replacement, QStringLiteral("<LF>"));
    }

    // Leaving an action editor for another cell commits it and opens the other cell's editor.
    void clickingAwayCommitsAction()
    {
        Table table;
        QVERIFY(QTest::qWaitForWindowExposed(&table.widget));
        QVERIFY(table.addRules(1));
        // Built after the rule is added and before the first click, so lastRule() below sees
        // announcements from the action and the marker text only.
        QSignalSpy spy(&table.widget, &FilterRuleTableWidget::ruleChanged);
        table.click(3, 1);
        ReplaceEditor *editor = nullptr;
        VelmoComboBox *combo = nullptr;
        QTRY_VERIFY((editor = table.openEditor<ReplaceEditor>())
                    && (combo = editor->findChild<VelmoComboBox *>())
                    && combo->view()->isVisible());
        chooseFromList(combo, 1, false);
        QTRY_COMPARE(QApplication::focusWidget(), combo);

        table.click(0, 0);
        // Checked with no wait after the click: the old editor's value must be in the model, and
        // the new editor open, by the time the click has been handled.
        QCOMPARE(table.cellText(3, 1), QStringLiteral("Mark as ignored"));
        QCOMPARE(lastRule(spy).rules.value(0).action, int(RuleAction::Ignore));
        auto *edit = table.openEditor<QLineEdit>();
        QVERIFY(edit);
        QVERIFY(edit->isVisible());
        QTest::keyClicks(edit, "S");
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_VERIFY(!table.editing());
        QCOMPARE(lastRule(spy).markers[0].text, QStringLiteral("S"));
        // Committing the marker text builds a fresh announcement. The rule's action must still be
        // in it, which shows that it was stored and not just held by the closed editor.
        QCOMPARE(lastRule(spy).rules.value(0).action, int(RuleAction::Ignore));
    }

    // Rows past the visible ones: "+" scrolls to the new row and edits its text there; with the
    // scroll bar shown the columns share the viewport's width, not the view's.
    void rowsPastTheVisibleArea()
    {
        Table table;
        table.widget.resize(760, 180);
        QVERIFY(QTest::qWaitForWindowExposed(&table.widget));
        auto *add = table.widget.findChild<QPushButton *>(QStringLiteral("AddRule"));
        // Three markers and eight rules make 11 rows; at 28 pixels each they need 308, more than
        // the whole 180-pixel window, so scrolling is certain.
        for (int i = 0; i < 8; ++i) {
            QTest::mouseClick(add, Qt::LeftButton);
            auto *edit = table.openEditor<QLineEdit>();
            QVERIFY(edit);
            const QRect cell = table.view->visualRect(table.index(3 + i, 0));
            // Asks for the whole cell, not just a part, so scrolling that leaves the new row cut
            // off at the bottom fails here.
            QVERIFY(table.view->viewport()->rect().contains(cell));
            QVERIFY(cell.contains(edit->geometry().center()));
            QTest::keyClicks(edit, QStringLiteral("r%1").arg(i));
            QTest::keyClick(edit, Qt::Key_Return);
            QTRY_VERIFY(!table.editing());
        }
        QTRY_VERIFY(table.view->verticalScrollBar()->isVisible());
        QHeaderView *header = table.view->horizontalHeader();
        const int width = header->sectionSize(0) + header->sectionSize(1) + header->sectionSize(2);
        const int viewport = table.view->viewport()->width();
        // The scroll bar must really take width from the viewport, or the next check could not
        // tell a split by viewport width from one by view width.
        QVERIFY(viewport < table.view->width());
        // Cutting three shares to whole pixels loses less than 3 in total, so at most 2 pixels may
        // be missing. A sum above the viewport width would bring in horizontal scrolling.
        QVERIFY(width <= viewport && width >= viewport - 2);
        QCOMPARE(table.view->horizontalScrollBar()->value(), 0);
    }

    // Scrolled anywhere, at the end too, the top row is never partly under the header, whatever
    // height the table gets: the viewport shows whole rows.
    void topRowNeverUnderTheHeader_data()
    {
        QTest::addColumn<int>("height");
        // Divided by the row height of 28 these leave 12, 22, 4, 18, 6 and 27. As long as the
        // other parts of the widget keep a fixed height, each case therefore has a different piece
        // of a row left over.
        for (int height : { 180, 190, 200, 214, 230, 251 })
            QTest::addRow("%d pixels high", height) << height;
    }

    void topRowNeverUnderTheHeader()
    {
        QFETCH(int, height);
        Table table;
        table.widget.resize(760, height);
        QVERIFY(QTest::qWaitForWindowExposed(&table.widget));
        // Ten rows of 28 pixels need 280, more than the tallest window of 251, so there is
        // something to scroll at each height.
        QVERIFY(table.addRules(7));
        QScrollBar *bar = table.view->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // Taken only after the scroll bar has a range. In these coordinates the top edge is 0,
        // directly below the header, so a row partly under the header has a negative top.
        const QRect viewport = table.view->viewport()->rect();
        // Visits each scroll position from the end back to the start, because a cut row could
        // appear at just one of them.
        for (int value = bar->maximum(); value >= 0; --value) {
            bar->setValue(value);
            for (int row = 0; row < table.model->rowCount(); ++row) {
                const QRect cell = table.view->visualRect(table.index(row, 0));
                // The bottom row may be cut by the viewport's end, as in any list.
                if (cell.intersects(viewport))
                    QVERIFY2(cell.top() >= 0,
                             qPrintable(QStringLiteral("row %1 at %2..%3 in a viewport of %4, "
                                                       "scrolled to %5 of %6")
                                                .arg(row)
                                                .arg(cell.top())
                                                .arg(cell.bottom())
                                                .arg(viewport.height())
                                                .arg(value)
                                                .arg(bar->maximum())));
            }
        }
        // At the end the last row is on show.
        bar->setValue(bar->maximum());
        // Showing whole rows at the top must not cost the end of the list: at the maximum the last
        // row has to be completely inside the viewport.
        QVERIFY(viewport.contains(
                table.view->visualRect(table.index(table.model->rowCount() - 1, 0))));
    }

    void addingRules()
    {
        Table table;
        QVERIFY(QTest::qWaitForWindowExposed(&table.widget));
        QSignalSpy spy(&table.widget, &FilterRuleTableWidget::ruleChanged);
        QVERIFY(table.addRules(2));
        QCOMPARE(table.model->rowCount(), 5);
        // The two new rules follow the three markers, at rows 3 and 4.
        for (int row = 3; row < 5; ++row) {
            QCOMPARE(table.cellText(row, 0), QString());
            QCOMPARE(table.cellText(row, 1), QStringLiteral("Mark as linebreak"));
            QCOMPARE(table.index(row, 1).data(Qt::UserRole).toInt(), int(RuleAction::Linebreak));
            // A new rule has no value at all under this role, which is stricter than an empty
            // string.
            QVERIFY(!table.index(row, 1).data(Qt::UserRole + 1).isValid());
        }
        // A new rule has no text yet and so changes nothing until a cell changes.
        QCOMPARE(spy.count(), 0);

        // The second rule is filled first on purpose. The announcement then is { "", "B" }: a rule
        // without text keeps its place in the list and is not left out.
        QVERIFY(typeIntoTextCell(table.view, 4, "B"));
        QCOMPARE(ruleTexts(lastRule(spy)), (QStringList{ "", "B" }));
        QVERIFY(typeIntoTextCell(table.view, 3, "A"));
        const FilterRule rule = lastRule(spy);
        QCOMPARE(ruleTexts(rule), (QStringList{ "A", "B" }));
        QCOMPARE(rule.markers.size(), 3);
        QCOMPARE(rule.rules[0].replacement, QString());
    }

    // Rows 3, 4 and 5 hold A, B and C. The spy comes after the typing, so it counts only what the
    // clicks on the delete column cause.
    void deletingRules()
    {
        Table table;
        QVERIFY(QTest::qWaitForWindowExposed(&table.widget));
        QVERIFY(table.addRules(3));
        QVERIFY(typeIntoTextCell(table.view, 3, "A"));
        QVERIFY(typeIntoTextCell(table.view, 4, "B"));
        QVERIFY(typeIntoTextCell(table.view, 5, "C"));
        QSignalSpy spy(&table.widget, &FilterRuleTableWidget::ruleChanged);

        // Marker rows have no delete icon and ignore clicks there.
        for (int row = 0; row < 3; ++row)
            table.click(row, 2);
        QCOMPARE(table.model->rowCount(), 6);
        QCOMPARE(spy.count(), 0);
        QVERIFY(!table.editing());

        // Pressing on one icon and releasing on another deletes nothing.
        QTest::mousePress(table.view->viewport(), Qt::LeftButton, {}, table.cellCenter(3, 2));
        QTest::mouseRelease(table.view->viewport(), Qt::LeftButton, {}, table.cellCenter(5, 2));
        QCOMPARE(table.model->rowCount(), 6);

        // Deleting the second rule takes exactly that row and stops it acting at once.
        table.click(4, 2);
        QCOMPARE(table.model->rowCount(), 5);
        QCOMPARE(table.cellText(3, 0), QStringLiteral("A"));
        QCOMPARE(table.cellText(4, 0), QStringLiteral("C"));
        // Exactly one announcement for one deletion, already made when the click returns.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(ruleTexts(lastRule(spy)), (QStringList{ "A", "C" }));
        // Row 4 of the table is the second entry of the rule list. The markers must come through
        // the deletion in full.
        QCOMPARE(lastRule(spy).markers.size(), 3);
        QVERIFY(!table.editing());

        // A double click in the delete column opens no editor.
        QTest::mouseDClick(table.view->viewport(), Qt::LeftButton, {}, table.cellCenter(1, 2));
        QVERIFY(!table.editing());
        QCOMPARE(table.model->rowCount(), 5);
    }

    // A double click on a delete icon: the first click deletes its row, the next row slides
    // under the pointer, and the second click must not take that one too. The deletion can be
    // undone by the "Undo" button shown for a while, or by Ctrl+Z in the table.
    void doubleClickDeletesOneRuleAndCanBeUndone_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("Undo button") << false;
        QTest::newRow("Ctrl+Z") << true;
    }

    // B is given a different action from its neighbours, so undo has to restore text, action and
    // position; bringing back an empty or default row would not pass.
    void doubleClickDeletesOneRuleAndCanBeUndone()
    {
        QFETCH(bool, byKey);
        Table table;
        QVERIFY(QTest::qWaitForWindowExposed(&table.widget));
        QVERIFY(table.addRules(3));
        QVERIFY(typeIntoTextCell(table.view, 3, "A"));
        QVERIFY(typeIntoTextCell(table.view, 4, "B"));
        QVERIFY(chooseActionInCell(table.view, 4, RuleAction::Ignore));
        QVERIFY(typeIntoTextCell(table.view, 5, "C"));
        QSignalSpy spy(&table.widget, &FilterRuleTableWidget::ruleChanged);

        // As the window system delivers a double click: press, release, double click, release.
        QWidget *viewport = table.view->viewport();
        // The point is computed once and reused. After the first click C moves from row 5 to row
        // 4, directly under it, and must survive the rest of the double click.
        const QPoint at = table.cellCenter(4, 2);
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        // Built by hand so that the viewport gets exactly the four events named above. sendEvent()
        // delivers at once and does not take ownership, so the event can live on the stack.
        QMouseEvent second(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at),
                           Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &second);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        QCOMPARE(table.model->rowCount(), 5);
        QCOMPARE(ruleTexts(lastRule(spy)), (QStringList{ "A", "C" }));
        QVERIFY(!table.editing());
        auto *undo = table.widget.findChild<QPushButton *>(QStringLiteral("UndoRemoval"));
        QVERIFY(undo);
        QVERIFY(undo->isVisible());

        if (byKey) {
            // The view takes the focus first, as it would have when a user presses the keys in the
            // table.
            table.view->setFocus();
            QTest::keyClick(table.view, Qt::Key_Z, Qt::ControlModifier);
        } else {
            QTest::mouseClick(undo, Qt::LeftButton);
        }
        QCOMPARE(table.model->rowCount(), 6);
        QCOMPARE(table.cellText(4, 0), QStringLiteral("B"));
        QCOMPARE(table.cellText(4, 1), QStringLiteral("Mark as ignored"));
        const FilterRule back = lastRule(spy);
        // B must return between A and C, not at the end of the list.
        QCOMPARE(ruleTexts(back), (QStringList{ "A", "B", "C" }));
        QCOMPARE(back.rules.at(1).action, int(RuleAction::Ignore));
        // The button goes as soon as the deletion is undone, by either way, and does not wait for
        // its time to run out.
        QVERIFY(!undo->isVisible());

        // Nothing more to undo; a later deletion shows the button only for a while.
        QTest::keyClick(table.view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(table.model->rowCount(), 6);
        table.click(3, 2);
        QCOMPARE(table.model->rowCount(), 5);
        QVERIFY(undo->isVisible());
        // The limit follows the widget's own constant plus two seconds of slack, so changing how
        // long the button is shown needs no change here.
        QTRY_VERIFY_WITH_TIMEOUT(!undo->isVisible(),
                                 FilterRuleTableWidget::UndoShownMilliseconds + 2000);
        // Ctrl+Z still brings it back.
        table.view->setFocus();
        // The button's time limit hides only the button; the deleted rule is still kept for the
        // keyboard.
        QTest::keyClick(table.view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(ruleTexts(lastRule(spy)), (QStringList{ "A", "B", "C" }));
    }

    // Calls the delegate's paint() directly on an empty image and compares pixels, so the icon's
    // position and content are checked without depending on the window or the real pointer.
    void deleteIconImages()
    {
        Table table;
        QVERIFY(QTest::qWaitForWindowExposed(&table.widget));
        QVERIFY(table.addRules(1));
        auto *delegate = qobject_cast<FilterRuleDelegate *>(table.view->itemDelegate());
        QVERIFY(delegate);
        for (const bool hover : { false, true }) {
            // The icon is converted to the format of the cell image because QImage treats images
            // of different formats as unequal.
            const QImage icon = QImage(QStringLiteral(":/gui/images/icon_btn_cancel_xs_%1.png")
                                               .arg(hover ? "hover" : "normal"))
                                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QVERIFY(!icon.isNull());
            // 35 by 28 is the delete column's width in a 700-pixel view and the height of a row.
            QImage cell(35, 28, QImage::Format_ARGB32_Premultiplied);
            cell.fill(Qt::transparent);
            QStyleOptionViewItem option;
            option.rect = cell.rect();
            option.state = QStyle::State_Enabled;
            if (hover)
                option.state |= QStyle::State_MouseOver;
            {
                // The inner scope ends the painter before the image is read. Row 3 is used because
                // marker rows have no delete icon.
                QPainter painter(&cell);
                delegate->paint(&painter, option, table.index(3, 2));
            }
            // Centred: (35 - 8) / 2 = 13 and (28 - 22) / 2 = 3.
            const QPoint topLeft((35 - icon.width()) / 2, (28 - icon.height()) / 2);
            QCOMPARE(cell.copy(QRect(topLeft, icon.size())), icon);
            // The second half of the check: with the icon's area wiped out, nothing else may have
            // been painted in the cell.
            QImage outside = cell;
            QPainter eraser(&outside);
            // Clear mode is needed here: in the default mode, filling with a transparent colour
            // leaves the pixels as they are.
            eraser.setCompositionMode(QPainter::CompositionMode_Clear);
            eraser.fillRect(QRect(topLeft, icon.size()), Qt::transparent);
            eraser.end();
            QImage empty(cell.size(), cell.format());
            // A new QImage starts with undefined pixels, so it must be filled before it can serve
            // as a reference.
            empty.fill(Qt::transparent);
            QCOMPARE(outside, empty);
        }
    }

    // The icon under the pointer shows its hover image; the others stay normal.
    void deleteIconHover()
    {
        Table table;
        QVERIFY(QTest::qWaitForWindowExposed(&table.widget));
        QVERIFY(table.addRules(2));
        QWidget *viewport = table.view->viewport();
        const QRect first = table.view->visualRect(table.index(3, 2));
        // Draws the first rule's cell anew on each call, which lets the QTRY macros below poll
        // until the hover state has changed.
        const auto cellImage = [&] { return viewport->grab(first).toImage(); };

        // The pointer starts on the other rule's icon, so the picture taken next shows row 3 in
        // its normal state.
        QTest::mouseMove(viewport, table.cellCenter(4, 2));
        // Lets the move and the repaint be handled before the reference is taken; a reference
        // caught in the hover state would make the later comparisons meaningless.
        QTest::qWait(20);
        const QImage normal = cellImage();
        QTest::mouseMove(viewport, table.cellCenter(3, 2));
        QTRY_VERIFY(cellImage() != normal);
        QTest::mouseMove(viewport, table.cellCenter(4, 2));
        // The picture must return to exactly the earlier one, so the hover image does not stay
        // behind when the pointer moves to another row.
        QTRY_COMPARE(cellImage(), normal);
    }

    // Closing the window with an editor open must not rebuild a half-destroyed table.
    void closingWithOpenEditor_data()
    {
        QTest::addColumn<int>("column");
        QTest::newRow("text") << 0;
        QTest::newRow("action") << 1;
    }

    void closingWithOpenEditor()
    {
        QFETCH(int, column);
        // Created on the heap so that the test can destroy it at a chosen moment, with the editor
        // still open, and look at the counter afterwards.
        auto *table = new Table;
        QVERIFY(QTest::qWaitForWindowExposed(&table->widget));
        table->addRules(1);
        // The flag separates ordinary announcements, such as the one for choosing an action, from
        // those made during destruction. Both variables are captured by reference and are still
        // alive when the table is deleted below.
        bool tearingDown = false;
        int lateAnnouncements = 0;
        connect(&table->widget, &FilterRuleTableWidget::ruleChanged, this, [&] {
            if (tearingDown)
                ++lateAnnouncements;
        });
        table->click(3, column);
        // Both branches leave typed but uncommitted text in an open editor, the state in which
        // closing could try to commit.
        if (column == 0) {
            auto *edit = table->openEditor<QLineEdit>();
            QVERIFY(edit);
            QTest::keyClicks(edit, "x");
        } else {
            ReplaceEditor *editor = nullptr;
            VelmoComboBox *combo = nullptr;
            QTRY_VERIFY((editor = table->openEditor<ReplaceEditor>())
                        && (combo = editor->findChild<VelmoComboBox *>())
                        && combo->view()->isVisible());
            // Item 2 is the text action, which shows the replacement edit; "y" is then typed there
            // and left uncommitted.
            chooseFromList(combo, 2, false);
            QTRY_VERIFY(QApplication::focusWidget() == editor->findChild<QLineEdit *>());
            QTest::keyClicks(QApplication::focusWidget(), "y");
        }
        // Must be set right before the deletion: earlier it would count regular announcements,
        // later it would miss the ones this test is about.
        tearingDown = true;
        delete table;
        QCOMPARE(lateAnnouncements, 0);
    }
};

// The test class is defined in this source file, so the moc output included below has to come
// after its full definition.
TARNWICK_TEST_MAIN(TestRuleTable)
#include "tst_ruletable.moc"
