// SPDX-License-Identifier: Apache-2.0
#pragma once

// Named builders for markers, rules and whole rule sets. Usage, match type and action are
// distinct enums, so arguments given in the wrong order do not compile.

#include "model/filterrule.h"
#include "model/ruleentry.h"
#include "model/ruleenums.h"
#include "model/transactionmarker.h"

#include <QList>
#include <QString>

namespace TestSupport {

TransactionMarker marker(MarkerUsage usage, const QString &text,
                         MatchType matchType = MatchType::String);
RuleEntry rule(RuleAction action, const QString &text, const QString &replacement = QString());
// A rule whose action is none of the known ones (7), which readers take as Text.
RuleEntry unknownActionRule(const QString &text, const QString &replacement);

// The Start, End and Canceled markers in that order, whatever order they are given in; a
// usage not given gets an empty marker, which takes no part.
FilterRule ruleSet(const QList<TransactionMarker> &markers, const QList<RuleEntry> &rules = {});

// Start, End and Canceled as plain strings (empty: not used).
FilterRule stringMarkers(const QString &start, const QString &end,
                         const QString &canceled = QString(), const QList<RuleEntry> &rules = {});

} // namespace TestSupport
