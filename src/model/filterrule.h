// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/ruleenums.h"
#include "model/ruleentry.h"
#include "model/transactionmarker.h"

#include <QList>
#include <QString>

// The whole content of the rule table as one value: the Start, End and Canceled markers
// (position equals usage) and the filter rules in table order.
struct FilterRule
{
    QList<TransactionMarker> markers;
    QList<RuleEntry> rules;
};

// The text shown for a marker row, for example "String used as Start of transaction", in the
// interface's language.
QString markerDescription(int usage, int matchType);

// The text shown for a rule row, for example "Mark as ignored", in the interface's language.
QString ruleDescription(int action, const QString &replacement);
// The same in English whatever the interface's language, for the settings written for the server.
QString untranslatedRuleDescription(int action, const QString &replacement);
