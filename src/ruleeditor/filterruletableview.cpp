// SPDX-License-Identifier: Apache-2.0
#include "ruleeditor/filterruletableview.h"

#include "ruleeditor/ruletablelayout.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QApplication>
#include <QScrollBar>

FilterRuleTableView::FilterRuleTableView(QWidget *parent) : QTableView(parent) { }

void FilterRuleTableView::setProblemColor(const QColor &color)
{
    problem = color;
    emit problemColorsChanged();
}

void FilterRuleTableView::setProblemFadeColor(const QColor &color)
{
    problemFade = color;
    emit problemColorsChanged();
}

void FilterRuleTableView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    alignTopRow();
}

void FilterRuleTableView::updateGeometries()
{
    QTableView::updateGeometries();
    alignTopRow();
}

void FilterRuleTableView::alignTopRow()
{
    const QScrollBar *bar = verticalScrollBar();
    if (verticalScrollMode() != ScrollPerItem || bar->maximum() == 0
        || bar->value() != bar->maximum())
        return;
    QHeaderView *rows = verticalHeader();
    const int aligned = rows->sectionPosition(rows->logicalIndex(bar->value()));
    if (aligned < 0 || rows->offset() == aligned)
        return;
    rows->setOffset(aligned);
    viewport()->update();
    updateEditorGeometries();
}

void FilterRuleTableView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(event->localPos().toPoint());
        if (index.isValid()
            && (index.column() == RuleTable::TextColumn
                || index.column() == RuleTable::ActionColumn)) {
            // Editing starts without selecting the cell. The cell becomes the current one
            // (which shows nothing): the focus coming back to the view after the edit would
            // otherwise make the first cell current and scroll the table to it, and Tab would
            // go on from there.
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
            edit(index);
            return;
        }
    }
    QTableView::mousePressEvent(event);
}

void FilterRuleTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->localPos().toPoint());
    if (index.isValid() && index.column() == RuleTable::DeleteColumn) {
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void FilterRuleTableView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    bool leave = false;
    if (hint == QAbstractItemDelegate::EditNextItem
        || hint == QAbstractItemDelegate::EditPreviousItem) {
        const QModelIndex edited = indexAt(editor->geometry().center());
        if (edited.isValid())
            selectionModel()->setCurrentIndex(edited, QItemSelectionModel::NoUpdate);
        leave = !moveCursor(hint == QAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious,
                            Qt::NoModifier)
                         .isValid();
    }
    QTableView::closeEditor(editor, hint);
    // Tab in the last cell's editor goes on to the control after the table.
    if (leave)
        focusNextPrevChild(hint == QAbstractItemDelegate::EditNextItem);
}

bool FilterRuleTableView::focusNextPrevChild(bool next)
{
    const bool moved = QTableView::focusNextPrevChild(next);
    QWidget *table = parentWidget();
    QWidget *focus = QApplication::focusWidget();
    if (!next || !table || !focus || focus == this || isAncestorOf(focus)
        || !table->isAncestorOf(focus))
        return moved;
    // The buttons of the table's title row stand above it: Tab after the last cell goes on
    // beyond the table, not back up to them.
    for (QWidget *widget = focus->nextInFocusChain(); widget && widget != focus;
         widget = widget->nextInFocusChain()) {
        if (table->isAncestorOf(widget) || widget->window() != window() || !widget->isVisible()
            || !widget->isEnabled() || !(widget->focusPolicy() & Qt::TabFocus)
            || widget->focusProxy())
            continue;
        widget->setFocus(Qt::TabFocusReason);
        return true;
    }
    return moved;
}

void FilterRuleTableView::keyPressEvent(QKeyEvent *event)
{
    if (state() != EditingState && event->modifiers() == Qt::NoModifier) {
        const QModelIndex current = currentIndex();
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Return edits the cell, as F2 does; it does not reach the wizard's Next.
            if (current.isValid() && current.column() != RuleTable::DeleteColumn)
                edit(current);
            event->accept();
            return;
        case Qt::Key_Delete:
            if (current.isValid() && RuleTable::isRuleRow(current.row()))
                emit removeRequested(current.row());
            event->accept();
            return;
        default:
            break;
        }
    }
    QTableView::keyPressEvent(event);
}

QModelIndex FilterRuleTableView::moveCursor(CursorAction cursorAction,
                                            Qt::KeyboardModifiers modifiers)
{
    const QModelIndex from = currentIndex();
    const QModelIndex index = QTableView::moveCursor(cursorAction, modifiers);
    // Tab after the last cell and Backtab before the first leave the table (an invalid index
    // lets the focus go on) instead of going round to the other end.
    const bool wrapped = from.isValid() && index.isValid()
            && ((cursorAction == MoveNext && index.row() < from.row())
                || (cursorAction == MovePrevious && index.row() > from.row()));
    if (wrapped)
        return QModelIndex();
    if (!index.isValid() || index.column() != RuleTable::DeleteColumn)
        return index;
    if (cursorAction == MoveNext) {
        // On to the next row's Text cell; after the last row, out of the table.
        if (index.row() + 1 >= model()->rowCount())
            return QModelIndex();
        return model()->index(index.row() + 1, RuleTable::TextColumn);
    }
    if (cursorAction == MovePrevious)
        return model()->index(index.row(), RuleTable::ActionColumn);
    return index;
}
