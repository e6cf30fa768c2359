#include "ruleeditor/filterruledelegate.h"

#include "model/filterrule.h"
#include "ruleeditor/replaceeditor.h"
#include "ruleeditor/ruletablelayout.h"
#include "widgets/velmocombobox.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

using namespace RuleTable;

namespace {

bool isRuleRow(const QModelIndex &index)
{
    return RuleTable::isRuleRow(index.row());
}

} // namespace

FilterRuleDelegate::FilterRuleDelegate(QAbstractItemModel *model, QObject *parent)
    : QStyledItemDelegate(parent)
    , model(model)
{
}

void FilterRuleDelegate::setView(QWidget *table)
{
    view = table;
}

void FilterRuleDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    if (!isRuleRow(index) || index.column() != DeleteColumn) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QString state = option.state.testFlag(QStyle::State_MouseOver) ? QStringLiteral("hover")
                                                                        : QStringLiteral("normal");
    const QPixmap icon(QStringLiteral(":/gui/images/icon_btn_cancel_xs_%1.png").arg(state));
    const QRect cell = option.rect;
    painter->drawPixmap(cell.left() + (cell.width() - icon.width()) / 2,
                        cell.top() + (cell.height() - icon.height()) / 2, icon);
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
            model->removeRows(pressedIndex.row(), 1);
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

bool FilterRuleDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // A marker's list takes the focus away as it closes (VelmoComboBox::hidePopup), before
    // the chosen item becomes current. Taken at once, that focus-out would commit the old
    // choice and close the editor, and the choice would be lost; taken one pass of the event
    // loop later, it commits the item just chosen.
    if (event->type() == QEvent::FocusOut) {
        if (auto *combo = qobject_cast<VelmoComboBox *>(watched)) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            QTimer::singleShot(0, combo, [this, combo, reason] {
                if (combo->hasFocus() || combo->view()->isVisible())
                    return;
                QFocusEvent focusOut(QEvent::FocusOut, reason);
                QStyledItemDelegate::eventFilter(combo, &focusOut);
            });
            return false;
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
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
        return isRuleRow(index) ? createRuleEditor(parent, index) : createMarkerEditor(parent, index);
    default:
        return nullptr;
    }
}

QWidget *FilterRuleDelegate::createMarkerEditor(QWidget *parent, const QModelIndex &index) const
{
    auto *combo = new VelmoComboBox(parent);
    combo->appendItem(markerDescription(index.row(), String), int(String));
    combo->appendItem(markerDescription(index.row(), RegularExpression), int(RegularExpression));
    combo->setCurrentIndex(index.data(ValueRole).toInt());
    // The list opens as soon as the editor is on screen.
    QTimer::singleShot(0, combo, [combo] { combo->showPopup(); });
    return combo;
}

QWidget *FilterRuleDelegate::createRuleEditor(QWidget *parent, const QModelIndex &index) const
{
    auto *editor = new ReplaceEditor(parent);
    editor->setCurrentIndex(index.data(ValueRole).toInt());
    editor->setText(index.data(ReplacementRole).toString());
    QTimer::singleShot(0, editor, [editor] { editor->showPopup(); });
    return editor;
}

void FilterRuleDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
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
    model->setData(index, combo->currentText(), Qt::EditRole);
    model->setData(index, combo->currentData(Qt::UserRole), ValueRole);
}

void FilterRuleDelegate::storeRuleEditor(QWidget *editor, const QModelIndex &index) const
{
    auto *replaceEditor = qobject_cast<ReplaceEditor *>(editor);
    if (!replaceEditor)
        return;
    const int action = replaceEditor->currentAction();
    const QString text = replaceEditor->text();
    model->setData(index, ruleDescription(action, text), Qt::EditRole);
    model->setData(index, action, ValueRole);
    model->setData(index, text, ReplacementRole);
}
