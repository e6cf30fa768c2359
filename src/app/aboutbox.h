// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

class QWidget;

// Shows the modal About box over the parent and returns when the user closes it.
void showAboutBox(QWidget *parent, const QString &name, const QString &version,
                  const QString &year);
