// SPDX-License-Identifier: Apache-2.0
#include "model/displaytext.h"

#include "model/notation.h"

namespace {

// An empty name means the character goes through displayCharacter; with tabByName false a tab
// takes that path too.
void appendShown(QString &out, QChar c, bool tabByName)
{
    const QString name = !tabByName && c == QLatin1Char('\t') ? QString() : visibleName(c);
    if (name.isEmpty())
        out += displayCharacter(c);
    else
        out += name;
}

} // namespace

QString filteredText(const TransactionText &transaction, const QList<RuleEntry> &rules)
{
    // Joined first, so the rules run over one text, not over each part alone.
    return applyRules(transaction.startMarker + transaction.body + transaction.endMarker, rules);
}

QString visibleText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        appendShown(out, c, true);
    return out;
}

QStringList displayLines(const QString &filtered)
{
    QStringList lines;
    QString line;
    const int size = filtered.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = filtered.at(i);
        if (c == QLatin1Char('\n')
            || (c == QLatin1Char('\r') && i + 1 < size
                && filtered.at(i + 1) == QLatin1Char('\n'))) {
            // Steps onto the line feed of a CR LF pair, so "A\r\nB" gives two lines; a lone
            // carriage return goes to appendShown instead.
            i += c == QLatin1Char('\r');
            lines.append(line);
            line.clear();
            continue;
        }
        appendShown(line, c, false);
    }
    // Added even when empty: "A\n" gives "A" and "", and empty text gives one empty line.
    lines.append(line);
    return lines;
}
