// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "widgets/velmobutton.h"

// Blue primary-action button; differs from VelmoButton only by its class name.
class VelmoBlueButton : public VelmoButton
{
    Q_OBJECT
public:
    VelmoBlueButton(const QString &text, QWidget *parent);
};
