#include "ruleeditor/filterruletableview.h"

#include <QItemSelectionModel>
#include <QMouseEvent>

FilterRuleTableView::FilterRuleTableView(QWidget *parent)
    : QTableView(parent)
{
}

void FilterRuleTableView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(event->localPos().toPoint());
        if (index.isValid() && (index.column() == 0 || index.column() == 1)) {
            // Editing starts without selecting the cell or moving the current cell.
            edit(index);
            return;
        }
    }
    QTableView::mousePressEvent(event);
}

void FilterRuleTableView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem) {
        const QModelIndex edited = indexAt(editor->geometry().center());
        if (edited.isValid())
            selectionModel()->setCurrentIndex(edited, QItemSelectionModel::NoUpdate);
    }
    QTableView::closeEditor(editor, hint);
}

QModelIndex FilterRuleTableView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex index = QTableView::moveCursor(cursorAction, modifiers);
    constexpr int deleteColumn = 2;
    if (!index.isValid() || index.column() != deleteColumn)
        return index;
    if (cursorAction == MoveNext) {
        // On to the next row's Text cell, round to the first row after the last, as Tab does.
        const int row = index.row() + 1 < model()->rowCount() ? index.row() + 1 : 0;
        return model()->index(row, 0);
    }
    if (cursorAction == MovePrevious)
        return model()->index(index.row(), deleteColumn - 1);
    return index;
}
