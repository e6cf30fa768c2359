// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/filterrule.h"
#include "model/transactioncounts.h"
#include "model/transactionextraction.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A capture cut with saved settings, as tarnwick-check --settings reports it: decoded as the
// wizard decodes, cut by the markers, each transaction's filtered text as the display shows it.
struct CaptureCheck
{
    QString text; // the whole capture, decoded
    ExtractionResult extraction;
    TransactionCounts counts;
    QStringList filtered; // per transaction: the rules applied, plain characters

    static CaptureCheck of(const QByteArray &capture, const QByteArray &encoding,
                           const FilterRule &rule);
};
