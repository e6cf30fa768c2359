// SPDX-License-Identifier: Apache-2.0
#include "widgets/bgwidget.h"

#include <QPainter>
#include <QStyleOption>

// Draws the style sheet's box explicitly, since a QWidget subclass with its own paintEvent would
// otherwise show none of it.
BgWidget::BgWidget(QWidget *parent) : QWidget(parent) { }

void BgWidget::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
