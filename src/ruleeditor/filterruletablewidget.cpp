// SPDX-License-Identifier: Apache-2.0
#include "ruleeditor/filterruletablewidget.h"

#include "model/notation.h"
#include "ruleeditor/filterruledelegate.h"
#include "ruleeditor/filterruletableview.h"
#include "ruleeditor/ruletablelayout.h"
#include "widgets/messagelabel.h"
#include "widgets/velmobutton.h"
#include "wizard/connectionstatus.h"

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
    titleRow = new QHBoxLayout;
    auto *caption = new QLabel(tr("Please set up rules to filter raw data."), this);
    // Why a marker does not work, in words under the table (not only as the Text cell's tool
    // tip); shown while it fails.
    problemLine = new MessageLabel(this);
    problemLine->setObjectName(QStringLiteral("MarkerProblem"));
    problemLine->hide();
    titleRow->addWidget(caption, 1);
    // A deleted rule is one click (or Ctrl+Z) away for a while after it went.
    undoButton = new VelmoButton(tr("Undo"), this);
    undoButton->setObjectName(QStringLiteral("UndoRemoval"));
    undoButton->setToolTip(tr("Bring back the rule just deleted (Ctrl+Z)"));
    undoButton->hide();
    titleRow->addWidget(undoButton);
    titleRow->addWidget(addButton);
    layout->addLayout(titleRow);
    layout->addWidget(view);
    layout->addWidget(problemLine);

    // By keys: Insert or Ctrl+N adds a rule and opens its text, Delete on a rule row removes
    // it, Return or F2 edits the current cell.
    const QList<QKeySequence> keys = addKeys();
    for (const QKeySequence &key : keys) {
        auto *shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &FilterRuleTableWidget::addRule);
    }
    addButton->setAutoDefault(true);
    addButton->setToolTip(tr("Add a rule (%1)").arg(keyNames(addKeys())));
    addButton->setAccessibleName(tr("Add rule"));
    addButton->setAccessibleDescription(addButton->toolTip());
    view->setAccessibleName(tr("Rules"));
    view->setAccessibleDescription(
            tr("The Start, End and Canceled markers and the filter rules. Return or F2 edits a "
               "cell, Tab goes on, %1 adds a rule, Delete removes the rule of the current row.")
                    .arg(keyNames(addKeys())));
    caption->setBuddy(view);

    setupModel();
    readRule();
    updateColumnWidths();
    // A vertical scroll bar narrows the viewport but not the view: the widths follow the viewport.
    view->viewport()->installEventFilter(this);

    connect(addButton, &QPushButton::clicked, this, &FilterRuleTableWidget::addRule);
    connect(delegate, &FilterRuleDelegate::removeRequested, this,
            &FilterRuleTableWidget::removeRule);
    connect(view, &FilterRuleTableView::removeRequested, this, &FilterRuleTableWidget::removeRule);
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
    const bool hadFocus = view->hasFocus();
    // Taking the row announces the rule set without it (rowsRemoved).
    removedRows.push_back({ row, model->takeRow(row) });
    undoButton->show();
    undoShown.start();
    // By keys the user goes on from the same place: the rule that took the row, or the one
    // above when the last went.
    const QModelIndex next = model->index(qMin(row, model->rowCount() - 1), TextColumn);
    view->selectionModel()->setCurrentIndex(next, QItemSelectionModel::NoUpdate);
    if (hadFocus)
        view->setFocus(Qt::OtherFocusReason);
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

QList<QKeySequence> FilterRuleTableWidget::addKeys()
{
    return { QKeySequence(Qt::Key_Insert), QKeySequence(int(Qt::CTRL) | int(Qt::Key_N)) };
}

QString FilterRuleTableWidget::keyNames(const QList<QKeySequence> &keys)
{
    QStringList names;
    for (const QKeySequence &key : keys)
        names << key.toString(QKeySequence::NativeText);
    return names.join(tr(" or "));
}

void FilterRuleTableWidget::setMarkerProblems(const QStringList &problems,
                                              const QList<qint64> &searchedInVain)
{
    delegate->setMarkerProblems(problems);
    const QString words[] = { tr("Start marker: %1"), tr("End marker: %1"),
                              tr("Canceled marker: %1") };
    const QString nothing[] = { tr("Start marker found nothing in %1"),
                                tr("End marker found nothing in %1"),
                                tr("Canceled marker found nothing in %1") };
    QStringList lines;
    for (int usage = MarkerUsage::Start; usage <= MarkerUsage::Canceled; ++usage) {
        const QString problem = problems.value(usage);
        const qint64 searched = searchedInVain.value(usage, -1);
        if (!problem.isEmpty())
            lines << words[usage].arg(problem);
        else if (searched >= 0)
            lines << nothing[usage].arg(
                    ConnectionStatus::countText(searched, tr("byte"), tr("bytes")));
    }
    const QString text = lines.join(QLatin1Char('\n'));
    if (text == problemLine->text() && problemLine->isVisibleTo(this) == !text.isEmpty())
        return;
    if (!problemLine->isVisibleTo(this))
        fullViewHeight = view->isVisible() ? view->height() : view->sizeHint().height();
    problemLine->showMessage(text, text.isEmpty() ? MessageLabel::Plain : MessageLabel::Problem);
    problemLine->setVisible(!text.isEmpty());
    // The page has no room to spare: the line takes its height from the table's rows, which
    // scroll, instead of pushing the data panels off the page.
    int room = QWIDGETSIZE_MAX;
    if (!text.isEmpty()) {
        const int lineHeight = problemLine->heightForWidth(view->width()) > 0
                ? problemLine->heightForWidth(view->width())
                : problemLine->sizeHint().height();
        room = fullViewHeight - lineHeight - layout()->spacing();
    }
    view->setMaximumHeight(room);
}

QString FilterRuleTableWidget::problemText() const
{
    return problemLine->text();
}

QString FilterRuleTableWidget::markerProblem(int usage) const
{
    return delegate->markerProblem(usage);
}

void FilterRuleTableWidget::setFilterRule(const FilterRule &rule)
{
    fill(rule);
    rebuildRule();
}

void FilterRuleTableWidget::showFilterRule(const FilterRule &rule)
{
    fill(rule);
    readRule();
}

void FilterRuleTableWidget::fill(const FilterRule &rule)
{
    filling = true;
    if (model->rowCount() > MarkerRowCount)
        model->removeRows(MarkerRowCount, model->rowCount() - MarkerRowCount);
    for (int usage = MarkerUsage::Start; usage < MarkerRowCount; ++usage) {
        TransactionMarker marker;
        marker.usage = MarkerUsage(usage);
        for (const TransactionMarker &m : rule.markers) {
            if (m.usage == usage)
                marker = m;
        }
        const int type = marker.matchType == MatchType::String ? MatchType::String
                                                               : MatchType::RegularExpression;
        model->setData(model->index(usage, TextColumn), toNotation(marker.text), Qt::EditRole);
        model->setData(model->index(usage, ActionColumn), markerDescription(usage, type),
                       Qt::DisplayRole);
        model->setData(model->index(usage, ActionColumn), type, ValueRole);
    }
    for (const RuleEntry &r : rule.rules) {
        const int action = r.action == RuleAction::Linebreak || r.action == RuleAction::Ignore
                ? r.action
                : int(RuleAction::Text);
        auto *text = new QStandardItem;
        text->setData(toNotation(r.text), Qt::EditRole);
        auto *actionItem = new QStandardItem;
        actionItem->setData(ruleDescription(action, r.replacement), Qt::DisplayRole);
        actionItem->setData(action, ValueRole);
        actionItem->setData(action == RuleAction::Text ? r.replacement : QString(),
                            ReplacementRole);
        model->appendRow({ text, actionItem });
    }
    filling = false;
}

void FilterRuleTableWidget::addTitleWidget(QWidget *widget)
{
    titleRow->insertWidget(titleRow->indexOf(addButton), widget);
}

void FilterRuleTableWidget::setupModel()
{
    model->setColumnCount(ColumnCount);
    model->setHeaderData(TextColumn, Qt::Horizontal, tr("Text"), Qt::DisplayRole);
    model->setHeaderData(ActionColumn, Qt::Horizontal, tr("Action"), Qt::DisplayRole);
    model->setHeaderData(DeleteColumn, Qt::Horizontal, QString(), Qt::DisplayRole);
    addMarkerRow(MarkerUsage::Start);
    addMarkerRow(MarkerUsage::End);
    addMarkerRow(MarkerUsage::Canceled);
}

void FilterRuleTableWidget::addMarkerRow(int usage)
{
    // Filled before they join the model, so building the table announces nothing.
    auto *text = new QStandardItem;
    auto *action = new QStandardItem;
    action->setData(markerDescription(usage, MatchType::String), Qt::DisplayRole);
    action->setData(int(MatchType::String), ValueRole);
    model->appendRow({ text, action });
}

void FilterRuleTableWidget::addRule()
{
    auto *text = new QStandardItem;
    auto *action = new QStandardItem;
    action->setData(ruleDescription(RuleAction::Linebreak, QString()), Qt::DisplayRole);
    action->setData(int(RuleAction::Linebreak), ValueRole);
    model->appendRow({ text, action });
    // The new row may be below the visible rows: show it and let the user type its text.
    const QModelIndex index = text->index();
    // The scroll range grows with the deferred layout; lay out now so the row can be reached.
    view->doItemsLayout();
    view->scrollTo(index);
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    view->edit(index);
}

void FilterRuleTableWidget::focusTable()
{
    if (!view->currentIndex().isValid())
        view->selectionModel()->setCurrentIndex(model->index(MarkerUsage::Start, TextColumn),
                                                QItemSelectionModel::NoUpdate);
    view->setFocus(Qt::TabFocusReason);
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
    marker.usage = MarkerUsage(row);
    marker.matchType = MatchType(model->index(row, ActionColumn).data(ValueRole).toInt());
    marker.text = fromNotation(model->index(row, TextColumn).data(Qt::EditRole).toString());
    return marker;
}

RuleEntry FilterRuleTableWidget::ruleAt(int row) const
{
    RuleEntry rule;
    rule.text = fromNotation(model->index(row, TextColumn).data(Qt::EditRole).toString());
    rule.action = RuleAction(model->index(row, ActionColumn).data(ValueRole).toInt());
    // The replacement is taken as typed: "<LF>" there means those four characters.
    rule.replacement = model->index(row, ActionColumn).data(ReplacementRole).toString();
    return rule;
}

void FilterRuleTableWidget::rebuildRule()
{
    if (filling)
        return;
    readRule();
    emit ruleChanged(currentRule);
}

void FilterRuleTableWidget::readRule()
{
    currentRule.markers.clear();
    currentRule.rules.clear();
    for (int row = 0; row < MarkerRowCount; ++row)
        currentRule.markers.append(markerAt(row));
    for (int row = MarkerRowCount; row < model->rowCount(); ++row)
        currentRule.rules.append(ruleAt(row));
}
