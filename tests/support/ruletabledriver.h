// SPDX-License-Identifier: Apache-2.0
#pragma once

// Edits the rule table as a user does: a click on a cell opens its editor. Each step says
// whether it worked, so that a test stops at the first failed step.

#include <QString>

class QAbstractItemView;
class QComboBox;

namespace TestSupport {

// Clicks a Text cell, types into its line edit (replacing what it holds) and commits with
// Return; true when the editor opened, had the focus and closed again.
[[nodiscard]] bool typeIntoTextCell(QAbstractItemView *view, int row, const QString &text);

// With a combo box's list open, picks an item: by the arrow keys and Return, or by moving the
// mouse onto it and clicking.
void chooseFromList(QComboBox *combo, int item, bool byMouse);

// Clicks an Action cell, picks the item of its list with the keys and commits the editor with
// Return; true when the list opened and the editor closed again.
[[nodiscard]] bool chooseActionInCell(QAbstractItemView *view, int row, int item);

} // namespace TestSupport
