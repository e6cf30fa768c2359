// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QStyledItemDelegate>

// Item delegate of VelmoComboBox lists: rows marked as separators are drawn as a thin line.
class VelmoComboBoxDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit VelmoComboBoxDelegate(QObject *parent);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
