// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QObject>

// The kinds of markers and filter rules, in a namespace of their own: their values are written
// with their type (MarkerUsage::Start), and the meta-object knows their names. Each has int as
// its underlying type, because a value may come from a table cell as any number.
namespace Rules {
Q_NAMESPACE

// Which of the three transaction markers a TransactionMarker is; also its row in the rule table.
enum MarkerUsage : int { Start = 0, End = 1, Canceled = 2 };
Q_ENUM_NS(MarkerUsage)

// How a marker's text is searched for. Readers treat any value other than String as a pattern.
enum MatchType : int { String = 0, RegularExpression = 1 };
Q_ENUM_NS(MatchType)

// What a filter rule does with each occurrence of its text. Readers treat any value other
// than Linebreak and Ignore as Text.
enum RuleAction : int { Linebreak = 0, Ignore = 1, Text = 2 };
Q_ENUM_NS(RuleAction)

} // namespace Rules

using Rules::MarkerUsage;
using Rules::MatchType;
using Rules::RuleAction;
