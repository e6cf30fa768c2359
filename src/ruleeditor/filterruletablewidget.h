#pragma once

#include "model/filterrule.h"
#include "widgets/bgwidget.h"

#include <QList>
#include <QTimer>

#include <vector>

class FilterRuleDelegate;
class FilterRuleTableView;
class QPushButton;
class QResizeEvent;
class QStandardItem;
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

    // Removes a rule row (not a marker row), as its delete icon does; the removal can be undone.
    void removeRule(int row);
    // Puts the last removed rule back where it was; earlier removals follow one by one.
    void undoRemoval();
    bool canUndoRemoval() const { return !removedRows.empty(); }
    // How long the "Undo" button stays on show after a removal.
    static constexpr int UndoShownMilliseconds = 6000;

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

    struct RemovedRow
    {
        int row;
        QList<QStandardItem *> items; // owned until they go back into the model
    };

    FilterRule currentRule;
    QPushButton *addButton;
    QPushButton *undoButton;
    QTimer undoShown;
    std::vector<RemovedRow> removedRows;
    FilterRuleTableView *view;
    QStandardItemModel *model;
    FilterRuleDelegate *delegate;
};
