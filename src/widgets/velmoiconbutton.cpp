// SPDX-License-Identifier: Apache-2.0
#include "widgets/velmoiconbutton.h"

VelmoIconButton::VelmoIconButton(QWidget *parent) : QPushButton(parent)
{
    setFixedSize(18, 18);
}
