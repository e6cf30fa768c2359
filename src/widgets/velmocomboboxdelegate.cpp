// SPDX-License-Identifier: Apache-2.0
#include "widgets/velmocomboboxdelegate.h"

#include <QColor>
#include <QPainter>

namespace {

// QComboBox::insertSeparator marks its rows this way.
bool isSeparator(const QModelIndex &index)
{
    return index.data(Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
}

} // namespace

VelmoComboBoxDelegate::VelmoComboBoxDelegate(QObject *parent) : QStyledItemDelegate(parent) { }

void VelmoComboBoxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    // A separator skips the base painting, so it gets no text and no selection background, just
    // the line.
    if (!isSeparator(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QRect &rect = option.rect;
    // QRect::bottom() is top + height - 1, so a row at top 26 with height 13 ends at 38 and y is
    // 32, six pixels from either edge.
    const int y = (rect.top() + rect.bottom()) / 2;
    // The view paints its other rows with the same painter, so the pen must not outlast this row.
    painter->save();
    painter->setPen(QColor(QStringLiteral("#D4D4D4")));
    painter->drawLine(rect.left() + 9, y, rect.right() - 9, y);
    painter->restore();
}

QSize VelmoComboBoxDelegate::sizeHint(const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Only the height is replaced; the width stays the base class's.
    if (isSeparator(index))
        size.setHeight(13);
    return size;
}
