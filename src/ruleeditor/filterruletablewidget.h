#pragma once

#include "model/filterrule.h"
#include "widgets/bgwidget.h"

class FilterRuleDelegate;
class FilterRuleTableView;
class QPushButton;
class QResizeEvent;
class QStandardItemModel;

// The table of the three transaction markers and the filter rules. After every change it
// announces the whole rule set built from the table.
class FilterRuleTableWidget : public BgWidget
{
    Q_OBJECT
public:
    explicit FilterRuleTableWidget(QWidget *parent);
    ~FilterRuleTableWidget() override;

    // Why each marker does not work fully (by usage; empty where it works), shown on its Text cell.
    void setMarkerProblems(const QStringList &problems);
    QString markerProblem(int usage) const;

    // Puts a whole rule set into the table (as proposed or loaded; the user can still edit it)
    // and announces it once.
    void setFilterRule(const FilterRule &rule);
    // A widget (a button) in the title row, before the add button.
    void addTitleWidget(QWidget *widget);

signals:
    void ruleChanged(FilterRule rule);

public slots:
    // Appends a rule row ("Mark as linebreak", no text yet), scrolls to it and opens its
    // Text cell's editor.
    void addRule();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void rebuildRule();

private:
    void addMarkerRow(int usage);
    void setupModel();
    void updateColumnWidths();
    TransactionMarker markerAt(int row) const;
    RuleEntry ruleAt(int row) const;

    FilterRule currentRule;
    bool filling = false; // setFilterRule() is changing the table: announce at its end only
    class QHBoxLayout *titleRow = nullptr;
    QPushButton *addButton;
    FilterRuleTableView *view;
    QStandardItemModel *model;
    FilterRuleDelegate *delegate;
};
