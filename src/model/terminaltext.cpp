// SPDX-License-Identifier: Apache-2.0
#include "model/terminaltext.h"

#include "model/notation.h"

// Rewrites text through toNotation(), then replaces each UTF-16 unit still of a control, format,
// line separator or paragraph separator category with its code in angle brackets.
QString terminalText(const QString &text)
{
    QString out;
    const QString notation = toNotation(text);
    out.reserve(notation.size());
    for (const QChar c : notation) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format
            || category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            out += QStringLiteral("<U+%1>").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}
