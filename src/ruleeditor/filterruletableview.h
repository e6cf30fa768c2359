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
};
