// SPDX-License-Identifier: Apache-2.0
#include "widgets/velmobluebutton.h"

// Passes text and parent to VelmoButton, which sets size and focus policy.
VelmoBlueButton::VelmoBlueButton(const QString &text, QWidget *parent) : VelmoButton(text, parent)
{
}
