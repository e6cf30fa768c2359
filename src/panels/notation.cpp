/*
 * Converts text between raw control characters and their bracketed names, builds the HTML in which
 * a transaction's markers stand out, and applies filter rules. One table of character and name
 * pairs, built on first use and unchanged afterwards, drives the three name conversions. Each of
 * them runs one replacement per entry over a copy of its argument.
 */
#include "panels/notation.h"

namespace {

const QList<QPair<QChar, QString>> &table()
{
    static const QList<QPair<QChar, QString>> names = [] {
        static const char *const abbreviations[32] = {
            "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
            "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
            "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
        QList<QPair<QChar, QString>> list;
        for (int code = 0; code < 32; ++code)
            list.append(qMakePair(QChar(code), QString::fromLatin1(abbreviations[code])));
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
    // The inserted names hold only printable characters, so no later entry can match inside them.
    for (const auto &entry : names)
        result.replace(entry.first, QLatin1Char('<') + entry.second + QLatin1Char('>'));
    return result;
}

QString fromNotation(const QString &text)
{
    const QList<QPair<QChar, QString>> names = controlCharacterNames();
    QString result = text;
    // The match is case-sensitive and cannot tell a name from received text that reads the same: a
    // literal "<CR>" becomes a carriage return too.
    for (const auto &entry : names)
        result.replace(QLatin1Char('<') + entry.second + QLatin1Char('>'), QString(entry.first));
    return result;
}

QString toHtmlNotation(const QString &text)
{
    const QList<QPair<QChar, QString>> names = controlCharacterNames();
    // Escaping comes first, as afterwards it would turn the span tags into visible text; it leaves
    // control characters for the loop.
    QString result = text.toHtmlEscaped();
    for (const auto &entry : names) {
        result.replace(entry.first, QStringLiteral("<span style=\"color:gray\">&lt;") + entry.second
                                        + QStringLiteral("&gt;</span>"));
    }
    return result;
}

QString highlightHtml(const QString &text, const QString &color)
{
    // Both places are filled in one pass, so a "%1" within the text stays as it is.
    return QStringLiteral("<b style=\"color:%1\">%2</b>").arg(color, text);
}

QString transactionHtml(const TransactionText &transaction)
{
    const QString blue = QStringLiteral("blue");
    // Markers get their names before escaping and carry no gray spans, so a carriage return marker
    // shows as "<CR>" wholly in blue.
    return toHtmlNotation(transaction.leadingText)
           + highlightHtml(toNotation(transaction.startMarker).toHtmlEscaped(), blue)
           + toHtmlNotation(transaction.body)
           + highlightHtml(toNotation(transaction.endMarker).toHtmlEscaped(), blue)
           + toHtmlNotation(transaction.trailingText);
}

QString applyRules(const QString &text, const QList<RuleEntry> &rules)
{
    QString result = text;
    for (const RuleEntry &rule : rules) {
        // An empty search text would match around each character: "ab" with replacement "-" would
        // give "-a-b-".
        if (rule.text.isEmpty())
            continue;
        if (rule.action == Ignore)
            result.replace(rule.text, QString(), Qt::CaseSensitive);
        else if (rule.action == Linebreak)
            result.replace(rule.text, QStringLiteral("\n"), Qt::CaseSensitive);
        else
            result.replace(rule.text, rule.replacement, Qt::CaseSensitive);
    }
    return result;
}
