// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/ruleentry.h"
#include "model/transactiontext.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the display shows, in one place: the filtered panel, the confirmation page, the Suggest
// dialog, the rule table, the settings summary and tarnwick-check all write texts through
// here, so that the same character reads the same everywhere.

// A transaction with the rules applied in order to its Start text, body and End text, in plain
// characters: what the display shows and tarnwick-check's JSON holds.
QString filteredText(const TransactionText &transaction, const QList<RuleEntry> &rules);

// A marker's or a rule's text as it reads on screen: every character that would show as nothing
// or as an empty box by its name (visibleName: "<ESC>", "<HT>", "<U+0085>"), the rest as it is.
QString visibleText(const QString &text);

// A filtered text as the display shows it, one entry a line: a line feed (with a carriage
// return before it) ends a line, a tab spaces, every other character that would show as nothing
// or as an empty box shows by its name. A line is not broken for its length here; the views
// wrap a long one without a line end.
QStringList displayLines(const QString &filtered);
