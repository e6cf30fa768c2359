// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "widgets/messagelabel.h"

class Wizard;

// One compact line of how the device stands, for the pages after the retrieve page: the state
// and the bytes received, the problem in the theme's red, so a device that dies while the
// user defines the data or confirms is seen at once.
class ConnectionStateLine : public MessageLabel
{
    Q_OBJECT
public:
    ConnectionStateLine(Wizard *wizard, QWidget *parent);

    // What the pages say once memory ran out.
    static QString memoryText(int shortages, qint64 dropped);

private:
    void showState();

    Wizard *wizard;
    int shownShortages = 0;
};
