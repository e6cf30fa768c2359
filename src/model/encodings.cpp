// SPDX-License-Identifier: Apache-2.0
#include "model/encodings.h"

#include <QTextCodec>

// Holds the fixed, ordered list of encoding names and narrows it to those for which Qt finds a
// codec, so the shorter list keeps the same order.
QList<QByteArray> offeredEncodings()
{
    return { "UTF-8",       "UTF-16",      "UTF-32",      "ASCII",       "ISO-8859-1",
             "ISO-8859-2",  "ISO-8859-3",  "ISO-8859-4",  "ISO-8859-5",  "ISO-8859-7",
             "ISO-8859-9",  "ISO-8859-10", "ISO-8859-13", "ISO-8859-14", "ISO-8859-15",
             "ISO-8859-16", "KOI8-R",      "KOI8-U",      "KOI8-RU",     "EUC-JP",
             "SHIFT-JIS",   "EUC-CN",      "GBK",         "BIG5",        "BIG5-HKSCS",
             "EUC-KR" };
}

QList<QByteArray> availableEncodings()
{
    QList<QByteArray> names = offeredEncodings();
    // erase() returns the position after the removed name, so only the branch that keeps a name
    // steps forward.
    for (auto it = names.begin(); it != names.end();) {
        if (QTextCodec::codecForName(*it))
            ++it;
        else
            it = names.erase(it);
    }
    return names;
}
