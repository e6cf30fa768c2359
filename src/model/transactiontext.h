// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

// One transaction cut out of the decoded text. Unless markers overlap, the pieces of all
// transactions of a list, joined in order, give back the received text.
struct TransactionText
{
    QString leadingText; // text before the Start occurrence that opened it
    QString startMarker; // the opening Start occurrence, empty when none opened it
    QString body;
    QString endMarker; // the closing End or Canceled occurrence, empty when a Start closed it
    QString trailingText; // last transaction only: the text after it
};
