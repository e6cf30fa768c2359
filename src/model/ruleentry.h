// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/ruleenums.h"

#include <QString>

// One filter rule: a plain, case-sensitive text and what to do with each occurrence.
// replacement is kept as typed and only read for the action Text.
struct RuleEntry
{
    QString text;
    RuleAction action = RuleAction::Linebreak;
    QString replacement;

    bool operator==(const RuleEntry &other) const
    {
        return text == other.text && action == other.action && replacement == other.replacement;
    }
    bool operator!=(const RuleEntry &other) const { return !(*this == other); }
};
