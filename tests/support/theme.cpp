// SPDX-License-Identifier: Apache-2.0
#include "support/theme.h"

#include "app/stylesheet.h"

#include <QApplication>

namespace TestSupport {

void applyTheme()
{
    // Needs a constructed QApplication, since qApp is null before that.
    qApp->setStyleSheet(applicationStyleSheet());
}

} // namespace TestSupport
