// SPDX-License-Identifier: Apache-2.0
#include "widgets/elidedlabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

// Paints the text on one line, shortened at the right to the width of the contents. isElided()
// measures against that same width, and event() uses it to decide whether the tool tip has to
// supply the full text.
ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
}

bool ElidedLabel::isElided() const
{
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

void ElidedLabel::setGivesWay(bool gives)
{
    givesWay = gives;
    // Layouts keep size hints, so they must be told to ask minimumSizeHint() again.
    updateGeometry();
}

QSize ElidedLabel::minimumSizeHint() const
{
    if (!givesWay)
        return QLabel::minimumSizeHint();
    // As narrow as an ellipsis: the layout may give it less than the whole text.
    const QMargins margins = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("…")) + margins.left()
                         + margins.right(),
                 QLabel::minimumSizeHint().height());
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    // elidedText() returns a text that fits unchanged, so both cases take this path.
    painter.drawText(area, int(alignment()) | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

bool ElidedLabel::event(QEvent *event)
{
    // A text that fits is left to QLabel, which shows just the tip that was set.
    if (event->type() == QEvent::ToolTip && isElided()) {
        const QString more = toolTip();
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(),
                           more.isEmpty() ? text() : text() + QLatin1Char('\n') + more, this);
        return true;
    }
    return QLabel::event(event);
}
