// SPDX-License-Identifier: Apache-2.0
#include "widgets/velmoiconbutton.h"

#include <QPainter>
#include <QPen>

VelmoIconButton::VelmoIconButton(QWidget *parent) : QPushButton(parent)
{
    setFixedSize(18, 18);
}

void VelmoIconButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    if (!hasFocus())
        return;
    // The focused icon gets a dark ring in the text colour: its hover image is too close to
    // the normal one to tell the focus by.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::ButtonText), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
}
