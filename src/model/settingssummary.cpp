// SPDX-License-Identifier: Apache-2.0
#include "model/settingssummary.h"

#include "model/displaytext.h"

#include <QStringList>

namespace {

QString quoted(const QString &text)
{
    // Quotes inside stay as typed, as in the rule table; the value runs to the last quote.
    return QLatin1Char('"') + visibleText(text) + QLatin1Char('"');
}

QString markerLine(const FilterRule &rule, int usage)
{
    static const char *const names[] = { "Start", "End", "Canceled" };
    const QString label = QStringLiteral("%1 marker: ").arg(QLatin1String(names[usage]));
    // The table builds the markers in usage order; a rule set without them uses none.
    for (const TransactionMarker &marker : rule.markers) {
        if (marker.usage != usage || marker.text.isEmpty())
            continue;
        const QString type = marker.matchType != MatchType::String
                ? QStringLiteral("Regular Expression")
                : QStringLiteral("String");
        return label + type + QLatin1Char(' ') + quoted(marker.text);
    }
    return label + QStringLiteral("not used");
}

} // namespace

QString settingsSummary(const QString &connection, const QByteArray &encoding,
                        const FilterRule &rule)
{
    QStringList lines;
    lines << QStringLiteral("Connection: ")
                    + (connection.isEmpty() ? QStringLiteral("unknown") : connection);
    lines << QStringLiteral("Encoding: ")
                    + (encoding.isEmpty() ? QStringLiteral("none") : QString::fromLatin1(encoding));
    for (int usage : { MarkerUsage::Start, MarkerUsage::End, MarkerUsage::Canceled })
        lines << markerLine(rule, usage);

    // A rule without text does nothing, so there is nothing to enter for it.
    int number = 0;
    for (const RuleEntry &entry : rule.rules) {
        if (entry.text.isEmpty())
            continue;
        // The replacement is given as typed: "<LF>" typed there stays those four characters.
        // Only a character pasted into it that would not show is written by its name, so that the
        // rule stays on one line and reads as on screen.
        lines << QStringLiteral("Rule %1: ").arg(++number) + quoted(entry.text) + QLatin1Char(' ')
                        + untranslatedRuleDescription(entry.action, visibleText(entry.replacement));
    }
    if (number == 0)
        lines << QStringLiteral("Rules: none");
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
