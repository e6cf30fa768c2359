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

// The filter rules applied in order to the text, each to what the rules before it left:
// every occurrence of a rule's text becomes a line feed, nothing or its replacement.
QString applyRules(const QString &text, const QList<RuleEntry> &rules);
