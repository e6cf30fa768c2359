// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/filterrule.h"

#include <QByteArray>
#include <QString>

// The confirmed settings as plain text, one setting per line, in the form the user types them
// into the server: the connection, the encoding, the three markers and the filter rules in
// order. Texts appear between double quotes as the display writes them: control characters by
// their names ("<CR>"), other invisible characters by their codes ("<U+0085>").
QString settingsSummary(const QString &connection, const QByteArray &encoding,
                        const FilterRule &rule);
