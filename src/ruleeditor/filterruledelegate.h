// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>

class QAbstractItemModel;

// Paints and handles the rule table's delete icons and gives its cells their editors: a line
// edit for the text, a combo box for a marker's match type, a ReplaceEditor for a rule's action.
class FilterRuleDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    FilterRuleDelegate(QAbstractItemModel *model, QObject *parent);

    // The view repainted while the mouse moves over the delete column.
    void setView(QWidget *table);
    // Why each marker (by row) does not work fully, empty where it works: such a marker's
    // Text cell gets the invalid look and the reason as its tool tip.
    void setMarkerProblems(const QStringList &problems);
    QString markerProblem(int row) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    // A cell's text as the display names its characters ("<U+0085>" rather than an empty box);
    // what an editor opens with stays the notation as typed.
    QString displayText(const QVariant &value, const QLocale &locale) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    // A Text cell stores what was typed; an Action cell stores its description, value and
    // (rule rows) replacement text in one change.
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

signals:
    // A click on a rule row's delete icon; the table removes the row.
    void removeRequested(int row);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *eventModel,
                     const QStyleOptionViewItem &option, const QModelIndex &index) override;

private:
    QWidget *createMarkerEditor(QWidget *parent, const QModelIndex &index) const;
    QWidget *createRuleEditor(QWidget *parent, const QModelIndex &index) const;
    void storeMarkerEditor(QWidget *editor, const QModelIndex &index) const;
    void storeRuleEditor(QWidget *editor, const QModelIndex &index) const;
    void paintProblemFrame(QPainter *painter, const QRect &cell) const;

    QAbstractItemModel *model;
    QPersistentModelIndex pressedIndex;
    QPointer<QWidget> view;
    QStringList markerProblems;
};
