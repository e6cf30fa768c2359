// SPDX-License-Identifier: Apache-2.0
#include "ruleeditor/filterruledelegate.h"

#include "model/displaytext.h"
#include "model/filterrule.h"
#include "model/notation.h"
#include "ruleeditor/replaceeditor.h"
#include "ruleeditor/ruletablelayout.h"
#include "widgets/plaintext.h"
#include "widgets/velmocombobox.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QToolTip>

#include <functional>

using namespace RuleTable;

namespace {

bool isRuleRow(const QModelIndex &index)
{
    return RuleTable::isRuleRow(index.row());
}

// Opens an editor's list at the next pass of the event loop, or, while the mouse button that
// opened the editor is still down, once it is up: the release would land beside the fresh
// list and close it again at once.
void openListSoon(QWidget *editor, const std::function<void()> &open, int delay = 0)
{
    QTimer::singleShot(delay, editor, [editor, open] {
        if (QGuiApplication::mouseButtons() == Qt::NoButton)
            open();
        else
            openListSoon(editor, open, 10);
    });
}

} // namespace

FilterRuleDelegate::FilterRuleDelegate(QAbstractItemModel *model, QObject *parent)
    : QStyledItemDelegate(parent), model(model)
{
}

void FilterRuleDelegate::setView(QWidget *table)
{
    view = table;
}

void FilterRuleDelegate::setMarkerProblems(const QStringList &problems)
{
    if (problems == markerProblems)
        return;
    markerProblems = problems;
    if (view)
        view->update();
}

QString FilterRuleDelegate::markerProblem(int row) const
{
    return isRuleRow(row) ? QString() : markerProblems.value(row);
}

void FilterRuleDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    if (!isRuleRow(index) || index.column() != DeleteColumn) {
        // The current cell gets no focus frame: a frame reads as an open editor.
        QStyleOptionViewItem plain(option);
        plain.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, plain, index);
        if (index.column() == TextColumn && !markerProblem(index.row()).isEmpty())
            paintProblemFrame(painter, option.rect);
        return;
    }
    const QString state = option.state.testFlag(QStyle::State_MouseOver) ? QStringLiteral("hover")
                                                                         : QStringLiteral("normal");
    const QPixmap icon(QStringLiteral(":/gui/images/icon_btn_cancel_xs_%1.png").arg(state));
    const QRect cell = option.rect;
    painter->drawPixmap(cell.left() + (cell.width() - icon.width()) / 2,
                        cell.top() + (cell.height() - icon.height()) / 2, icon);
}

QString FilterRuleDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    if (value.userType() != QMetaType::QString)
        return QStyledItemDelegate::displayText(value, locale);
    return visibleText(fromNotation(value.toString()));
}

void FilterRuleDelegate::paintProblemFrame(QPainter *painter, const QRect &cell) const
{
    // The invalid look of the theme's boxes: a red frame whose top edge fades into the cell.
    QColor frame(QStringLiteral("#FA4B4B"));
    QColor fade(QStringLiteral("#DADFE3"));
    if (view) {
        const QVariant themed = view->property("problemColor");
        if (themed.value<QColor>().isValid())
            frame = themed.value<QColor>();
        const QVariant themedFade = view->property("problemFadeColor");
        if (themedFade.value<QColor>().isValid())
            fade = themedFade.value<QColor>();
    }
    painter->save();
    painter->setPen(frame);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(cell.adjusted(0, 0, -1, -1));
    painter->setPen(fade);
    painter->drawLine(cell.left() + 1, cell.top() + 1, cell.right() - 1, cell.top() + 1);
    painter->restore();
}

bool FilterRuleDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *itemView,
                                   const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event && event->type() == QEvent::ToolTip && index.column() == TextColumn) {
        const QString problem = markerProblem(index.row());
        if (!problem.isEmpty()) {
            QToolTip::showText(event->globalPos(), plainToolTip(problem), itemView->viewport(),
                               itemView->visualRect(index));
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, itemView, option, index);
}

bool FilterRuleDelegate::editorEvent(QEvent *event, QAbstractItemModel *eventModel,
                                     const QStyleOptionViewItem &option, const QModelIndex &index)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        pressedIndex = index;
        break;
    case QEvent::MouseButtonRelease:
        // Deletes only when press and release hit the same rule row's icon.
        if (pressedIndex == index && isRuleRow(pressedIndex)
            && pressedIndex.column() == DeleteColumn)
            emit removeRequested(pressedIndex.row());
        pressedIndex = QPersistentModelIndex();
        break;
    case QEvent::MouseMove:
        if (index.column() == DeleteColumn && view)
            view->update();
        break;
    default:
        break;
    }
    return QStyledItemDelegate::editorEvent(event, eventModel, option, index);
}

QWidget *FilterRuleDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                          const QModelIndex &index) const
{
    switch (index.column()) {
    case TextColumn: {
        auto *edit = new QLineEdit(parent);
        edit->setText(index.data(Qt::DisplayRole).toString());
        return edit;
    }
    case ActionColumn:
        return isRuleRow(index) ? createRuleEditor(parent, index)
                                : createMarkerEditor(parent, index);
    default:
        return nullptr;
    }
}

QWidget *FilterRuleDelegate::createMarkerEditor(QWidget *parent, const QModelIndex &index) const
{
    auto *combo = new VelmoComboBox(parent);
    combo->appendItem(markerDescription(index.row(), MatchType::String), int(MatchType::String));
    combo->appendItem(markerDescription(index.row(), MatchType::RegularExpression),
                      int(MatchType::RegularExpression));
    combo->setCurrentIndex(index.data(ValueRole).toInt());
    combo->setKeepsFocusAfterList(true);
    // A choice applies at once, as a typed text does, not only when the editor closes.
    auto *self = const_cast<FilterRuleDelegate *>(this);
    connect(combo, QOverload<int>::of(&QComboBox::activated), self,
            [self, combo] { emit self->commitData(combo); });
    // The list opens as soon as the editor is on screen.
    openListSoon(combo, [combo] { combo->showPopup(); });
    return combo;
}

QWidget *FilterRuleDelegate::createRuleEditor(QWidget *parent, const QModelIndex &index) const
{
    auto *editor = new ReplaceEditor(parent);
    editor->setCurrentIndex(index.data(ValueRole).toInt());
    editor->setText(index.data(ReplacementRole).toString());
    auto *self = const_cast<FilterRuleDelegate *>(this);
    connect(editor, &ReplaceEditor::actionChosen, self,
            [self, editor] { emit self->commitData(editor); });
    openListSoon(editor, [editor] { editor->showPopup(); });
    return editor;
}

void FilterRuleDelegate::setEditorData(QWidget *, const QModelIndex &) const
{
    // The editors are filled from the model when they are created. Writing them back here,
    // as the view asks again after every change of the cell, would announce the rule set
    // once more for every role written.
}

void FilterRuleDelegate::setModelData(QWidget *editor, QAbstractItemModel *itemModel,
                                      const QModelIndex &index) const
{
    if (index.column() == TextColumn) {
        // Committing a text as it was (an empty new row, say) is no change to announce.
        auto *edit = qobject_cast<QLineEdit *>(editor);
        if (edit && edit->text() == index.data(Qt::EditRole).toString())
            return;
        QStyledItemDelegate::setModelData(editor, itemModel, index);
        return;
    }
    if (index.column() != ActionColumn)
        return;
    if (isRuleRow(index))
        storeRuleEditor(editor, index);
    else
        storeMarkerEditor(editor, index);
}

void FilterRuleDelegate::storeMarkerEditor(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<VelmoComboBox *>(editor);
    if (!combo)
        return;
    // One write of all roles: one change, one announcement of the rule set.
    model->setItemData(index,
                       { { Qt::DisplayRole, combo->currentText() },
                         { ValueRole, combo->currentData(Qt::UserRole) } });
}

void FilterRuleDelegate::storeRuleEditor(QWidget *editor, const QModelIndex &index) const
{
    auto *replaceEditor = qobject_cast<ReplaceEditor *>(editor);
    if (!replaceEditor)
        return;
    const int action = replaceEditor->currentAction();
    const QString text = replaceEditor->text();
    // The replacement is kept for every action, so switching back to "Mark as text" finds it
    // again. One write of all roles: one change, one announcement of the rule set.
    model->setItemData(index,
                       { { Qt::DisplayRole, ruleDescription(action, text) },
                         { ValueRole, action },
                         { ReplacementRole, text } });
}
