#include "ruleeditor/filterruletableview.h"

#include "ruleeditor/ruletablelayout.h"

#include <QMouseEvent>

FilterRuleTableView::FilterRuleTableView(QWidget *parent)
    : QTableView(parent)
{
}

void FilterRuleTableView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(event->localPos().toPoint());
        if (index.isValid() && (index.column() == RuleTable::TextColumn || index.column() == RuleTable::ActionColumn)) {
            // Editing starts without selecting the cell or moving the current cell.
            edit(index);
            return;
        }
    }
    QTableView::mousePressEvent(event);
}
