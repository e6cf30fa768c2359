// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/connectionsettings.h"
#include "model/filterrule.h"

#include <QByteArray>

// Everything the user tells the wizard about the device, in one value: how it is reached, the
// encoding of its bytes, the markers and the rules. The model owns the one current value; the
// pages show it and hand their edits to the model, and the settings file holds it.
struct Settings
{
    ConnectionSettings connection;
    QByteArray encoding;
    FilterRule rule; // the Start, End and Canceled markers and the rules
    // Characters per line of the device's display; 0 while it is not known.
    int displayWidth = 0;

    bool operator==(const Settings &other) const;
    bool operator!=(const Settings &other) const { return !(*this == other); }
};

bool operator==(const TransactionMarker &a, const TransactionMarker &b);
bool sameFilterRule(const FilterRule &a, const FilterRule &b);
