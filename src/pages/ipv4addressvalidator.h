// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QValidator>

// A dotted IPv4 address of four numbers from 0 to 255. Only digits and up to three dots are
// taken; a digit is never refused: a refused digit
// would silently turn "999.1.1.1" into "99.1.1.1", another host, so a number out of range is
// only intermediate and the page says what is wrong.
class Ipv4AddressValidator : public QValidator
{
    Q_OBJECT
public:
    explicit Ipv4AddressValidator(QObject *parent);

    State validate(QString &input, int &pos) const override;

    // True when some number of the text is above 255 (or longer than three digits).
    static bool hasNumberOutOfRange(const QString &text);
    static bool isAddress(const QString &text);
};
