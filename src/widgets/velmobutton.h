// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QPushButton>

// Grey push button of the theme; the style sheets select it by class name.
class VelmoButton : public QPushButton
{
    Q_OBJECT
public:
    VelmoButton(const QString &text, QWidget *parent);
};
