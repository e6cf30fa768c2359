// SPDX-License-Identifier: Apache-2.0
#include "model/settings.h"

// Comparing the marker lists in sameFilterRule() uses this, so a field left out here goes
// unnoticed in Settings::operator== too.
bool operator==(const TransactionMarker &a, const TransactionMarker &b)
{
    return a.usage == b.usage && a.matchType == b.matchType && a.text == b.text;
}

bool sameFilterRule(const FilterRule &a, const FilterRule &b)
{
    // Order counts in both lists: the same rules in another sequence compare as different.
    return a.markers == b.markers && a.rules == b.rules;
}

bool Settings::operator==(const Settings &other) const
{
    return connection == other.connection && encoding == other.encoding
            && sameFilterRule(rule, other.rule) && displayWidth == other.displayWidth;
}
