// SPDX-License-Identifier: Apache-2.0
#include "widgets/velmoinfobutton.h"

// Leaves the fixed size and focus ring to VelmoIconButton.
VelmoInfoButton::VelmoInfoButton(QWidget *parent) : VelmoIconButton(parent) { }
