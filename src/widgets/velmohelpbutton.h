// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "widgets/velmoiconbutton.h"

// The Help button at the top right of the wizard.
class VelmoHelpButton : public VelmoIconButton
{
    Q_OBJECT
public:
    explicit VelmoHelpButton(QWidget *parent);
};
