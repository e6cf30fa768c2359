// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/ruleenums.h"

#include <QString>

// One of the Start, End and Canceled markers. Control characters in text stand as themselves;
// an empty text means the marker takes no part.
struct TransactionMarker
{
    MarkerUsage usage = MarkerUsage::Start;
    MatchType matchType = MatchType::String;
    QString text;
};
