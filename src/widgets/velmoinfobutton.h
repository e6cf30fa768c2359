// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "widgets/velmoiconbutton.h"

// The About button at the top right of the wizard.
class VelmoInfoButton : public VelmoIconButton
{
    Q_OBJECT
public:
    explicit VelmoInfoButton(QWidget *parent);
};
