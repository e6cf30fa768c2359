#pragma once

// Which of the three transaction markers a TransactionMarker is; also its row in the rule table.
enum MarkerUsage { Start = 0, End = 1, Canceled = 2 };

// How a marker's text is searched for. Readers treat any value other than String as a pattern.
enum MatchType { String = 0, RegularExpression = 1 };

// What a filter rule does with each occurrence of its text. Readers treat any value other
// than Linebreak and Ignore as Text.
enum RuleAction { Linebreak = 0, Ignore = 1, Text = 2 };
