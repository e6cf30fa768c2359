#pragma once

#include <QTableView>

class QMouseEvent;

// The rule table: one left click on a Text or Action cell opens its editor at once.
class FilterRuleTableView : public QTableView
{
    Q_OBJECT
public:
    explicit FilterRuleTableView(QWidget *parent);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    // Tab and Backtab step over the delete column, which has no editor.
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

protected slots:
    // Tab and Backtab go on from the cell that was edited: a click opens an editor without
    // making its cell the current one.
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
};
