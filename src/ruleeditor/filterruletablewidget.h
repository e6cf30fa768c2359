// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/filterrule.h"
#include "widgets/bgwidget.h"

#include <QList>
#include <QTimer>

#include <vector>

class FilterRuleDelegate;
class FilterRuleTableView;
class MessageLabel;
class QKeySequence;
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
    // Why each marker does not work, and, for one that works but found nothing, the bytes it
    // was searched in (-1 otherwise); said in a line under the table.
    void setMarkerProblems(const QStringList &problems, const QList<qint64> &searchedInVain = {});
    QString markerProblem(int usage) const;
    // The same reasons as the line under the table says them; empty while all markers work.
    QString problemText() const;

    // Gives the table the focus, on its current cell (the Start marker's text at first).
    void focusTable();

    // The keys that add a rule.
    static QList<QKeySequence> addKeys();

    // Removes a rule row (marker rows stay): the delete icon and the Delete key come here; the
    // removal can be undone.
    void removeRule(int row);
    // Puts the last removed rule back where it was; earlier removals follow one by one.
    void undoRemoval();
    // How long the "Undo" button stays on show after a removal.
    static constexpr int UndoShownMilliseconds = 6000;

    // Puts a whole rule set into the table (as proposed or loaded; the user can still edit it)
    // and announces it once.
    void setFilterRule(const FilterRule &rule);
    // Shows a rule set that is already in force (the model's), announcing nothing.
    void showFilterRule(const FilterRule &rule);
    // The rule set the table shows.
    FilterRule filterRule() const { return currentRule; }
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
    void fill(const FilterRule &rule);
    void readRule();
    void setupModel();
    void updateColumnWidths();
    TransactionMarker markerAt(int row) const;
    RuleEntry ruleAt(int row) const;
    static QString keyNames(const QList<QKeySequence> &keys);

    struct RemovedRow
    {
        int row;
        QList<QStandardItem *> items; // owned until they go back into the model
    };

    FilterRule currentRule;
    bool filling = false; // setFilterRule() is changing the table: announce at its end only
    class QHBoxLayout *titleRow = nullptr;
    QPushButton *addButton;
    QPushButton *undoButton;
    QTimer undoShown;
    std::vector<RemovedRow> removedRows;
    FilterRuleTableView *view;
    QStandardItemModel *model;
    FilterRuleDelegate *delegate;
    MessageLabel *problemLine;
    int fullViewHeight = 0; // the view's height without the problem line
};
