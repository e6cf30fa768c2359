// SPDX-License-Identifier: Apache-2.0
#include "widgets/messagelabel.h"

#include <QAccessible>
#include <QStyle>

MessageLabel::MessageLabel(QWidget *parent) : QLabel(parent)
{
    setWordWrap(true);
    // Its messages quote file names, device names and patterns, which are shown as written.
    setTextFormat(Qt::PlainText);
}

void MessageLabel::showMessage(const QString &text, Kind kind)
{
    const bool changed = text != this->text();
    setText(text);
    // A screen reader says a problem at once, as a sighted user sees the red line appear; the
    // description keeps it for a reader who comes to the line later.
    setAccessibleDescription(kind == Problem ? text : usualDescription);
    if (changed && kind == Problem && !text.isEmpty()) {
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
    if (kind == current)
        return;
    current = kind;
    emit toneChanged();
    // Rules that test a property are only looked at when the widget is polished.
    style()->unpolish(this);
    style()->polish(this);
}

void MessageLabel::setUsualDescription(const QString &description)
{
    usualDescription = description;
    if (current != Problem)
        setAccessibleDescription(description);
}

void MessageLabel::clearMessage()
{
    showMessage(QString(), Plain);
}

QString MessageLabel::tone() const
{
    switch (current) {
    case Good:
        return QStringLiteral("good");
    case Problem:
        return QStringLiteral("problem");
    case Plain:
        break;
    }
    return QString();
}
