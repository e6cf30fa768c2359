// SPDX-License-Identifier: Apache-2.0
#pragma once

// What a technician can turn on when a device misbehaves at a customer's site: off unless
// QT_LOGGING_RULES (such as 'tarnwick.*=true') or the program's --log FILE asks for it.
// Sizes and states are logged, never the received bytes themselves.

#include <QLoggingCategory>

// Connections, their failures and retries, reads (their sizes).
Q_DECLARE_LOGGING_CATEGORY(lcDevice)
// The memory cap's drops, the markers' problems, encoding and rule changes.
Q_DECLARE_LOGGING_CATEGORY(lcModel)
// What Suggest settings and tarnwick-check proposed.
Q_DECLARE_LOGGING_CATEGORY(lcProposal)
// Settings files read and written.
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
