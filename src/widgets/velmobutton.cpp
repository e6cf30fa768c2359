// SPDX-License-Identifier: Apache-2.0
#include "widgets/velmobutton.h"

VelmoButton::VelmoButton(const QString &text, QWidget *parent) : QPushButton(text, parent)
{
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    setFixedHeight(28);
    setMinimumWidth(28);
    // Reached by Tab like any control; the wizard's bar takes the focus from its own buttons.
    setFocusPolicy(Qt::StrongFocus);
}
