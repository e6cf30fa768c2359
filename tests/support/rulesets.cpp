// SPDX-License-Identifier: Apache-2.0
#include "support/rulesets.h"

namespace TestSupport {

TransactionMarker marker(MarkerUsage usage, const QString &text, MatchType matchType)
{
    TransactionMarker result;
    result.usage = usage;
    result.matchType = matchType;
    result.text = text;
    return result;
}

RuleEntry rule(RuleAction action, const QString &text, const QString &replacement)
{
    RuleEntry result;
    result.action = action;
    result.text = text;
    result.replacement = replacement;
    return result;
}

RuleEntry unknownActionRule(const QString &text, const QString &replacement)
{
    // Text is only a placeholder here; the next line overwrites it.
    RuleEntry result = rule(RuleAction::Text, text, replacement);
    result.action = RuleAction(7);
    return result;
}

FilterRule ruleSet(const QList<TransactionMarker> &markers, const QList<RuleEntry> &rules)
{
    FilterRule result;
    // This list alone fixes the order of the result, so the order of the markers passed in has no
    // effect on it.
    for (const MarkerUsage usage :
         { MarkerUsage::Start, MarkerUsage::End, MarkerUsage::Canceled }) {
        TransactionMarker chosen = marker(usage, QString());
        for (const TransactionMarker &m : markers) {
            // No break here: of several markers with the same usage the last one wins, so Start
            // "A" followed by Start "B" keeps "B".
            if (m.usage == usage)
                chosen = m;
        }
        result.markers.append(chosen);
    }
    // Unlike the markers, the rules keep the order and the duplicates they were given.
    result.rules = rules;
    return result;
}

FilterRule stringMarkers(const QString &start, const QString &end, const QString &canceled,
                         const QList<RuleEntry> &rules)
{
    // An unused marker is passed with its empty text, which equals the one ruleSet() fills in for
    // a missing usage.
    return ruleSet({ marker(MarkerUsage::Start, start), marker(MarkerUsage::End, end),
                     marker(MarkerUsage::Canceled, canceled) },
                   rules);
}

} // namespace TestSupport
