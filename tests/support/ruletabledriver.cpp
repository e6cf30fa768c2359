// SPDX-License-Identifier: Apache-2.0
#include "support/ruletabledriver.h"

#include "ruleeditor/ruletablelayout.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

namespace TestSupport {

namespace {

void clickCell(QAbstractItemView *view, int row, int column)
{
    // visualRect() answers in viewport coordinates, hence the click on the viewport rather than
    // the view. The cell has to be scrolled into sight beforehand.
    const QRect cell = view->visualRect(view->model()->index(row, column));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

// The open editor of a type: one closed before is hidden and waits to be deleted.
template<typename Editor>
Editor *openEditor(QAbstractItemView *view)
{
    const QList<Editor *> editors = view->viewport()->findChildren<Editor *>();
    for (Editor *editor : editors) {
        // The parent is tested as well, because an editor inside a hidden container is not itself
        // marked hidden.
        if (!editor->isHidden() && !editor->parentWidget()->isHidden())
            return editor;
    }
    return nullptr;
}

} // namespace

bool typeIntoTextCell(QAbstractItemView *view, int row, const QString &text)
{
    clickCell(view, row, RuleTable::TextColumn);
    // The editor is deleted once it has committed; the guard notices that.
    QPointer<QLineEdit> edit = openEditor<QLineEdit>(view);
    // Waiting runs the event loop, which may delete the editor, so the condition tests the guard
    // again on each pass.
    if (!edit || !QTest::qWaitFor([&] { return edit && edit->hasFocus(); }))
        return false;
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    // Hidden or already deleted, either counts as closed.
    return QTest::qWaitFor([&] { return !edit || !edit->isVisible(); });
}

void chooseFromList(QComboBox *combo, int item, bool byMouse)
{
    QAbstractItemView *list = combo->view();
    if (byMouse) {
        const QRect rect = list->visualRect(list->model()->index(item, 0));
        QTest::mouseMove(list->viewport(), rect.center());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    } else {
        // Steps count from the current row: from row 1, item 3 takes two Down and item 0 one Up.
        // Without a current row, row() is -1 and item 0 takes one Down.
        const int steps = item - list->currentIndex().row();
        for (int i = 0; i < qAbs(steps); ++i)
            QTest::keyClick(list, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Return);
    }
}

bool chooseActionInCell(QAbstractItemView *view, int row, int item)
{
    clickCell(view, row, RuleTable::ActionColumn);
    QPointer<QComboBox> combo;
    // The combo box is looked up afresh on each pass, as it may appear only after the click; keys
    // sent before its list shows would miss the list.
    if (!QTest::qWaitFor([&] {
            combo = openEditor<QComboBox>(view);
            return combo && combo->view()->isVisible();
        }))
        return false;
    chooseFromList(combo, item, false);
    // A combo box that vanished with its list fails the step, because the Return below still needs
    // it.
    if (!QTest::qWaitFor([&] { return !combo || !combo->view()->isVisible(); }) || !combo)
        return false;
    // The Return in chooseFromList() went to the list; this second one goes to the editor itself.
    QTest::keyClick(combo, Qt::Key_Return);
    return QTest::qWaitFor([&] { return !combo || !combo->isVisible(); });
}

} // namespace TestSupport
