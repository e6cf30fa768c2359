// SPDX-License-Identifier: Apache-2.0
#include "widgets/velmohelpbutton.h"

// Leaves the fixed size and focus ring to VelmoIconButton.
VelmoHelpButton::VelmoHelpButton(QWidget *parent) : VelmoIconButton(parent) { }
