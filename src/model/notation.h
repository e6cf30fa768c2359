// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/ruleentry.h"
#include "model/transactiontext.h"

#include <QChar>
#include <QList>
#include <QPair>
#include <QString>

// The control characters 0 to 31 and 127 with their ASCII names, in code order.
QList<QPair<QChar, QString>> controlCharacterNames();

// Every control character of the table becomes its name in angle brackets, "<CR>".
QString toNotation(const QString &text);

// Every "<NAME>" of the table, in capitals, becomes the character it names.
QString fromNotation(const QString &text);

// HTML-escaped text in which each control character shows as its gray name.
QString toHtmlNotation(const QString &text);

// The text, inserted unchanged, in bold and the given colour.
QString highlightHtml(const QString &text, const QString &color);

// One transaction as HTML with its Start and End texts in bold blue.
QString transactionHtml(const TransactionText &transaction);

// Views show the received text line by line (a line index; only the lines on show are laid
// out), so that laying out one line never costs the whole text. A line ends after a line feed,
// after a carriage return that no line feed follows, and after this many characters without either
// (never between the two halves of a pair): the views scroll by lines, and a line this long still
// fits, wrapped, on the screen of the narrowest view.
constexpr int MaxLineLength = 256;

// End (one past the last character) of the line that starts at `from`, or -1 when that line is
// still open at the end of the text (more text may still belong to it; a final carriage return
// may yet be followed by a line feed). Without `carriageReturnEnds` only a line feed (with a
// carriage return before it) ends a line, as on the display.
int lineEnd(const QString &text, int from, bool carriageReturnEnds = true);

// Whether the character is one of the control characters of the table.
bool isNamedControl(QChar c);

// The name of a control character of the table in angle brackets, "<CR>"; empty for others.
QString controlNotation(QChar c);

// How a view shows a character that would otherwise be an empty box or nothing at all: a control
// character of the table by its name ("<ESC>"), a C1 control or an invisible formatting character
// by its code ("<U+0085>"); empty for every other character. The one naming of such characters:
// the views and, through displaytext.h, every other text shown take it. What the user types
// keeps the notation of the table.
QString visibleName(QChar c);

// Characters that a text document would take as paragraph or frame breaks show as U+FFFD, so
// that no received character starts a line of its own.
QChar displayCharacter(QChar c);

// The filter rules applied in order to the text, each to what the rules before it left:
// every occurrence of a rule's text becomes a line feed, nothing or its replacement.
QString applyRules(const QString &text, const QList<RuleEntry> &rules);
