#include "ruleeditor/filterruletableview.h"

#include "ruleeditor/ruletablelayout.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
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
    if (hint == QAbstractItemDelegate::EditNextItem
        || hint == QAbstractItemDelegate::EditPreviousItem) {
        const QModelIndex edited = indexAt(editor->geometry().center());
        if (edited.isValid())
            selectionModel()->setCurrentIndex(edited, QItemSelectionModel::NoUpdate);
    }
    QTableView::closeEditor(editor, hint);
}

QModelIndex FilterRuleTableView::moveCursor(CursorAction cursorAction,
                                            Qt::KeyboardModifiers modifiers)
{
    const QModelIndex index = QTableView::moveCursor(cursorAction, modifiers);
    if (!index.isValid() || index.column() != RuleTable::DeleteColumn)
        return index;
    if (cursorAction == MoveNext) {
        // On to the next row's Text cell, round to the first row after the last, as Tab does.
        const int row = index.row() + 1 < model()->rowCount() ? index.row() + 1 : 0;
        return model()->index(row, RuleTable::TextColumn);
    }
    if (cursorAction == MovePrevious)
        return model()->index(index.row(), RuleTable::ActionColumn);
    return index;
}
