// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/transactiontext.h"

#include <QList>
#include <QString>

namespace TestSupport {

// Every piece of every transaction in order: what cutting must neither lose nor repeat.
QString joinedPieces(const QList<TransactionText> &list);

} // namespace TestSupport
