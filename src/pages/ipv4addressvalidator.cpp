// SPDX-License-Identifier: Apache-2.0
#include "pages/ipv4addressvalidator.h"

#include <QRegularExpression>

Ipv4AddressValidator::Ipv4AddressValidator(QObject *parent) : QValidator(parent) { }

QValidator::State Ipv4AddressValidator::validate(QString &input, int &) const
{
    // Only digits and up to three dots can still become an address: a letter or a fifth
    // number is refused at the keystroke.
    int dots = 0;
    for (const QChar c : qAsConst(input)) {
        if (c == QLatin1Char('.'))
            ++dots;
        else if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return Invalid;
    }
    if (dots > 3)
        return Invalid;
    return isAddress(input) ? Acceptable : Intermediate;
}

bool Ipv4AddressValidator::isAddress(const QString &text)
{
    // Leading zeros allowed, as in "127.000.000.001".
    static const QRegularExpression address(
            QStringLiteral("^([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})$"));
    const QRegularExpressionMatch match = address.match(text);
    if (!match.hasMatch())
        return false;
    for (int group = 1; group <= 4; ++group) {
        bool ok = false;
        if (match.captured(group).toInt(&ok, 10) > 255 || !ok)
            return false;
    }
    return true;
}

bool Ipv4AddressValidator::hasNumberOutOfRange(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    QRegularExpressionMatchIterator it = digits.globalMatch(text);
    while (it.hasNext()) {
        // Too long for an int is above 255 as well.
        bool ok = false;
        const int number = it.next().captured(0).toInt(&ok, 10);
        if (!ok || number > 255)
            return true;
    }
    return false;
}
