// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QList>

// The 26 encodings a user can choose from, in the order offered.
QList<QByteArray> offeredEncodings();

// Those of them that this platform can decode.
QList<QByteArray> availableEncodings();
