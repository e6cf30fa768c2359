// SPDX-License-Identifier: Apache-2.0
#include "model/notation.h"

#include <QVector>

namespace {

// Built on the first call and handed out by reference from then on. Qt lists share their data, so
// the copies controlCharacterNames() returns do not duplicate the names.
const QList<QPair<QChar, QString>> &table()
{
    static const QList<QPair<QChar, QString>> names = [] {
        static const char *const abbreviations[32] = {
            "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
            "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
            "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"
        };
        QList<QPair<QChar, QString>> list;
        for (int code = 0; code < 32; ++code)
            list.append(qMakePair(QChar(code), QString::fromLatin1(abbreviations[code])));
        // DEL comes right after US, so it sits at position 32 of the list although its code is
        // 127: a position in this list is not a code.
        list.append(qMakePair(QChar(127), QStringLiteral("DEL")));
        return list;
    }();
    return names;
}

} // namespace

QList<QPair<QChar, QString>> controlCharacterNames()
{
    return table();
}

QString toNotation(const QString &text)
{
    const QList<QPair<QChar, QString>> names = controlCharacterNames();
    QString result = text;
    // The passes cannot disturb each other, because a bracketed name holds no control character
    // that a later entry could replace.
    for (const auto &entry : names)
        result.replace(entry.first, QLatin1Char('<') + entry.second + QLatin1Char('>'));
    return result;
}

QString fromNotation(const QString &text)
{
    const QList<QPair<QChar, QString>> names = controlCharacterNames();
    QString result = text;
    // Matching is case-sensitive, so a bracketed name in small letters stays as typed. The control
    // character put in stands between its neighbours, so they cannot join into a new name.
    for (const auto &entry : names)
        result.replace(QLatin1Char('<') + entry.second + QLatin1Char('>'), QString(entry.first));
    return result;
}

QString toHtmlNotation(const QString &text)
{
    const QList<QPair<QChar, QString>> names = controlCharacterNames();
    // Escaping has to come first, since afterwards it would also escape the span tags inserted
    // below. It leaves control characters alone, so the loop still finds them.
    QString result = text.toHtmlEscaped();
    for (const auto &entry : names) {
        result.replace(entry.first,
                       QStringLiteral("<span style=\"color:gray\">&lt;") + entry.second
                               + QStringLiteral("&gt;</span>"));
    }
    return result;
}

QString highlightHtml(const QString &text, const QString &color)
{
    // One arg() call fills both places in a single pass, so a percent sign with a digit inside the
    // text is not taken for a place marker.
    return QStringLiteral("<b style=\"color:%1\">%2</b>").arg(color, text);
}

QString transactionHtml(const TransactionText &transaction)
{
    const QString blue = QStringLiteral("blue");
    // Markers are named first and escaped second, so the brackets of the names are escaped too and
    // the names take the marker's blue, while the other three pieces get gray names.
    return toHtmlNotation(transaction.leadingText)
            + highlightHtml(toNotation(transaction.startMarker).toHtmlEscaped(), blue)
            + toHtmlNotation(transaction.body)
            + highlightHtml(toNotation(transaction.endMarker).toHtmlEscaped(), blue)
            + toHtmlNotation(transaction.trailingText);
}

int lineEnd(const QString &text, int from, bool carriageReturnEnds)
{
    const int size = text.size();
    const int limit = qMin(size, from + MaxLineLength);
    const QChar *data = text.constData();
    for (int i = from; i < limit; ++i) {
        const ushort c = data[i].unicode();
        if (c == '\n')
            return i + 1;
        if (c == '\r') {
            // Tested against the size, not the limit: with `from` 0 and a carriage return at index
            // 255 as the last character, the line stays open, and a line feed arriving later makes
            // the end 257.
            if (i + 1 >= size)
                return -1;
            if (data[i + 1].unicode() == '\n') {
                // The pair ends the line together, also at the length limit.
                return i + 2;
            }
            if (carriageReturnEnds)
                return i + 1;
        }
    }
    // With `from` 0 and a high surrogate at index 255, the line ends at 255 and the pair opens the
    // next line.
    if (limit - from >= MaxLineLength) {
        // The text never ends in half a pair (the decoder holds it back), so this is the same
        // place however much text follows.
        if (data[limit - 1].isHighSurrogate() && limit - 1 > from)
            return limit - 1;
        return limit;
    }
    return limit < size ? limit : -1;
}

bool isNamedControl(QChar c)
{
    return c.unicode() < 32 || c.unicode() == 127;
}

QString controlNotation(QChar c)
{
    static const QVector<QString> names = [] {
        // Indexed by code: the 33 control characters fill their places, the rest stay null.
        QVector<QString> list(128);
        for (const auto &entry : table())
            list[entry.first.unicode()] = QLatin1Char('<') + entry.second + QLatin1Char('>');
        return list;
    }();
    return isNamedControl(c) ? names.at(c.unicode()) : QString();
}

QString visibleName(QChar c)
{
    if (isNamedControl(c))
        return controlNotation(c);
    const ushort u = c.unicode();
    const bool invisible = (u >= 0x80 && u <= 0x9F) || u == 0x2028
            || (c.category() == QChar::Other_Format && !c.isSurrogate());
    if (!invisible)
        return QString();
    return QStringLiteral("<U+%1>").arg(u, 4, 16, QLatin1Char('0')).toUpper();
}

QChar displayCharacter(QChar c)
{
    const ushort u = c.unicode();
    if (u == 0x2029 || u == 0xFDD0 || u == 0xFDD1)
        return QChar(QChar::ReplacementCharacter);
    return c;
}

QString applyRules(const QString &text, const QList<RuleEntry> &rules)
{
    QString result = text;
    for (const RuleEntry &rule : rules) {
        // Replacing an empty string would insert the replacement between all characters.
        if (rule.text.isEmpty())
            continue;
        const QString with = rule.action == RuleAction::Ignore ? QString()
                : rule.action == RuleAction::Linebreak         ? QStringLiteral("\n")
                                                               : rule.replacement;
        result.replace(rule.text, with, Qt::CaseSensitive);
    }
    return result;
}
