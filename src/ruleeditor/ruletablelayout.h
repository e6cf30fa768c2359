// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <Qt>

// The rule table's model, as the table widget builds it and the delegate and view edit it.
// Rows 0 to 2 hold the Start, End and Canceled markers (the row is the MarkerUsage); the
// filter rules follow, one per row.
namespace RuleTable {

enum Column {
    TextColumn = 0, // the marker's or rule's text, in the notation
    ActionColumn = 1, // match type or action: description shown, value in ValueRole
    DeleteColumn = 2, // the delete icon of a rule row
    ColumnCount = 3
};

constexpr int MarkerRowCount = 3;

// In the Action column: the match type or action, and a rule's replacement text (kept for every
// action, so that switching back to "Mark as text" finds it again).
constexpr int ValueRole = Qt::UserRole;
constexpr int ReplacementRole = Qt::UserRole + 1;

constexpr bool isRuleRow(int row)
{
    return row >= MarkerRowCount;
}

} // namespace RuleTable
