// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QPushButton>

// Small 18 x 18 button whose picture comes from the style sheet; with the focus, a ring round it.
class VelmoIconButton : public QPushButton
{
    Q_OBJECT
public:
    explicit VelmoIconButton(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};
