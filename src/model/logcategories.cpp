// SPDX-License-Identifier: Apache-2.0
#include "model/logcategories.h"

// Warnings stay on; the rest is for tracing and off by default.
Q_LOGGING_CATEGORY(lcDevice, "tarnwick.device", QtWarningMsg)
Q_LOGGING_CATEGORY(lcModel, "tarnwick.model", QtWarningMsg)
Q_LOGGING_CATEGORY(lcProposal, "tarnwick.proposal", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSettings, "tarnwick.settings", QtWarningMsg)
