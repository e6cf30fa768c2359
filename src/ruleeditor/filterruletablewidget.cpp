#include "ruleeditor/filterruletablewidget.h"

#include "panels/notation.h"
#include "ruleeditor/filterruledelegate.h"
#include "ruleeditor/filterruletableview.h"
#include "ruleeditor/ruletablelayout.h"
#include "widgets/velmobutton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QVBoxLayout>

using namespace RuleTable;

FilterRuleTableWidget::FilterRuleTableWidget(QWidget *parent) : BgWidget(parent)
{
    addButton = new QPushButton(this);
    addButton->setObjectName(QStringLiteral("AddRule"));
    addButton->setFixedSize(24, 24);

    view = new FilterRuleTableView(this);
    model = new QStandardItemModel(this);
    delegate = new FilterRuleDelegate(model, this);
    delegate->setView(view);

    view->setModel(model);
    view->setItemDelegate(delegate);
    view->verticalHeader()->hide();
    view->setAttribute(Qt::WA_MouseTracking);
    // Item hover states (the delete icon's hover image) come from hover events on the viewport.
    view->viewport()->setAttribute(Qt::WA_Hover);
    view->horizontalHeader()->setFixedHeight(24);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(28);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(new QLabel(tr("Please set up rules to filter raw data."), this), 1);
    // A deleted rule is one click (or Ctrl+Z) away for a while after it went.
    undoButton = new VelmoButton(tr("Undo"), this);
    undoButton->setObjectName(QStringLiteral("UndoRemoval"));
    undoButton->setToolTip(tr("Bring back the rule just deleted (Ctrl+Z)"));
    undoButton->setFixedHeight(24);
    undoButton->hide();
    titleRow->addWidget(undoButton);
    titleRow->addWidget(addButton);
    layout->addLayout(titleRow);
    layout->addWidget(view);

    setupModel();
    updateColumnWidths();
    // A vertical scroll bar narrows the viewport but not the view: the widths follow the viewport.
    view->viewport()->installEventFilter(this);

    connect(addButton, &QPushButton::clicked, this, &FilterRuleTableWidget::addRule);
    connect(delegate, &FilterRuleDelegate::deleteClicked, this, &FilterRuleTableWidget::removeRule);
    connect(undoButton, &QPushButton::clicked, this, &FilterRuleTableWidget::undoRemoval);
    undoShown.setSingleShot(true);
    undoShown.setInterval(UndoShownMilliseconds);
    connect(&undoShown, &QTimer::timeout, undoButton, &QWidget::hide);
    // In the table only; a line edit open in it keeps Ctrl+Z for its own typing.
    auto *undoKey = new QShortcut(QKeySequence::Undo, view, nullptr, nullptr,
                                  Qt::WidgetWithChildrenShortcut);
    connect(undoKey, &QShortcut::activated, this, &FilterRuleTableWidget::undoRemoval);
    connect(model, &QAbstractItemModel::dataChanged, this, &FilterRuleTableWidget::rebuildRule);
    // A deleted rule must stop acting at once, not only with the next edit.
    connect(model, &QAbstractItemModel::rowsRemoved, this, &FilterRuleTableWidget::rebuildRule);
}

FilterRuleTableWidget::~FilterRuleTableWidget()
{
    // Closing the window with an editor open commits it while the base class tears the
    // widget down; by then this part of it is gone and must not be rebuilt or announced.
    disconnect(model, nullptr, this, nullptr);
    for (const RemovedRow &removed : removedRows)
        qDeleteAll(removed.items);
}

void FilterRuleTableWidget::removeRule(int row)
{
    if (!isRuleRow(row) || row >= model->rowCount())
        return;
    // Taking the row announces the rule set without it (rowsRemoved).
    removedRows.push_back({ row, model->takeRow(row) });
    undoButton->show();
    undoShown.start();
}

void FilterRuleTableWidget::undoRemoval()
{
    if (removedRows.empty())
        return;
    RemovedRow removed = removedRows.back();
    removedRows.pop_back();
    const int row = qMin(removed.row, model->rowCount());
    model->insertRow(row, removed.items);
    rebuildRule();
    view->scrollTo(model->index(row, TextColumn));
    if (removedRows.empty()) {
        undoShown.stop();
        undoButton->hide();
    }
}

void FilterRuleTableWidget::setMarkerProblems(const QStringList &problems)
{
    delegate->setMarkerProblems(problems);
}

QString FilterRuleTableWidget::markerProblem(int usage) const
{
    return delegate->markerProblem(usage);
}

void FilterRuleTableWidget::setupModel()
{
    model->setColumnCount(ColumnCount);
    model->setHeaderData(TextColumn, Qt::Horizontal, tr("Text"), Qt::DisplayRole);
    model->setHeaderData(ActionColumn, Qt::Horizontal, tr("Action"), Qt::DisplayRole);
    model->setHeaderData(DeleteColumn, Qt::Horizontal, QString(), Qt::DisplayRole);
    addMarkerRow(Start);
    addMarkerRow(End);
    addMarkerRow(Canceled);
}

void FilterRuleTableWidget::addMarkerRow(int usage)
{
    // Filled before they join the model, so building the table announces nothing.
    auto *text = new QStandardItem;
    auto *action = new QStandardItem;
    action->setData(markerDescription(usage, String), Qt::DisplayRole);
    action->setData(int(String), ValueRole);
    model->appendRow({ text, action });
}

void FilterRuleTableWidget::addRule()
{
    auto *text = new QStandardItem;
    auto *action = new QStandardItem;
    action->setData(ruleDescription(Linebreak, QString()), Qt::DisplayRole);
    action->setData(int(Linebreak), ValueRole);
    model->appendRow({ text, action });
    // The new row may be below the visible rows: show it and let the user type its text.
    const QModelIndex index = text->index();
    // The scroll range grows with the deferred layout; lay out now so the row can be reached.
    view->doItemsLayout();
    view->scrollTo(index);
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    view->edit(index);
}

void FilterRuleTableWidget::updateColumnWidths()
{
    const int width = view->viewport()->width();
    QHeaderView *header = view->horizontalHeader();
    header->resizeSection(TextColumn, int(width * 0.45));
    header->resizeSection(ActionColumn, int(width * 0.5));
    header->resizeSection(DeleteColumn, int(width * 0.05));
}

void FilterRuleTableWidget::resizeEvent(QResizeEvent *event)
{
    updateColumnWidths();
    BgWidget::resizeEvent(event);
}

bool FilterRuleTableWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view->viewport() && event->type() == QEvent::Resize)
        updateColumnWidths();
    return BgWidget::eventFilter(watched, event);
}

TransactionMarker FilterRuleTableWidget::markerAt(int row) const
{
    TransactionMarker marker;
    marker.usage = row;
    marker.matchType = model->index(row, ActionColumn).data(ValueRole).toInt();
    marker.text = fromNotation(model->index(row, TextColumn).data(Qt::EditRole).toString());
    return marker;
}

RuleEntry FilterRuleTableWidget::ruleAt(int row) const
{
    RuleEntry rule;
    rule.text = fromNotation(model->index(row, TextColumn).data(Qt::EditRole).toString());
    rule.action = model->index(row, ActionColumn).data(ValueRole).toInt();
    // The replacement is taken as typed: "<LF>" there means those four characters.
    rule.replacement = model->index(row, ActionColumn).data(ReplacementRole).toString();
    return rule;
}

void FilterRuleTableWidget::rebuildRule()
{
    currentRule.markers.clear();
    currentRule.rules.clear();
    for (int row = 0; row < MarkerRowCount; ++row)
        currentRule.markers.append(markerAt(row));
    for (int row = MarkerRowCount; row < model->rowCount(); ++row)
        currentRule.rules.append(ruleAt(row));
    emit ruleChanged(currentRule);
}
