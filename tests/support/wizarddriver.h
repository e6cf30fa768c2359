// SPDX-License-Identifier: Apache-2.0
#pragma once

// Drives a Wizard the way a user does: bar buttons and the welcome page's connection choice.
// Every step says whether it worked, so that a test stops at the first failed step:
//     QVERIFY(press(wizard, WizardButtonBar::Next));

#include "wizard/wizardbuttonbar.h"
#include "wizard/wizardflow.h"

#include <QSet>

class Wizard;

namespace TestSupport {

enum class Connection { Tcp, Serial };

// Shows the wizard, waits until it is on screen and starts it on the welcome page.
[[nodiscard]] bool openWizard(Wizard &wizard);
// Clicks a bar button; false (and no click) when the page does not show it.
[[nodiscard]] bool press(Wizard &wizard, WizardButtonBar::Button button);
// Clicks the welcome page's button for this connection; false when there is none on show.
[[nodiscard]] bool chooseConnection(Wizard &wizard, Connection connection);
// Opens the wizard, chooses the connection and presses Next; true when the connection's
// page is the current one.
[[nodiscard]] bool openConnectionPage(Wizard &wizard, Connection connection);
// On the TCP page: types the address and the port into their fields, replacing what they hold.
[[nodiscard]] bool fillTcpPage(Wizard &wizard, const QString &address, const QString &port);

// The page the flow is on (its last entry).
WizardFlow::Page currentPageValue(const Wizard &wizard);
QSet<WizardButtonBar::Button> visibleButtons(const Wizard &wizard);

} // namespace TestSupport
