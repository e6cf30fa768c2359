#include "ruleeditor/filterruletableview.h"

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
