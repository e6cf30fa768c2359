// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QtGlobal>

// Where one transaction lies in the text it was cut from: the offset of its first character
// (its leading text) and of its Start and End markers, -1 for a marker it does not have.
struct TransactionPlace
{
    int position = 0;
    int startMarker = -1;
    int endMarker = -1;
    bool canceled = false; // closed by the Canceled marker
    // Which of its pieces hold text, so that it can be told apart without its pieces.
    bool hasStartText = false;
    bool hasBody = false;
    bool hasEndText = false;
};

Q_DECLARE_TYPEINFO(TransactionPlace, Q_PRIMITIVE_TYPE);
