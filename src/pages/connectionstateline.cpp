// SPDX-License-Identifier: Apache-2.0
#include "pages/connectionstateline.h"

#include "wizard/connectionstatus.h"
#include "wizard/wizard.h"

ConnectionStateLine::ConnectionStateLine(Wizard *wizard, QWidget *parent)
    : MessageLabel(parent), wizard(wizard)
{
    setObjectName(QStringLiteral("DeviceState"));
    setWordWrap(false);
    connect(wizard->connectionStatus(), &ConnectionStatus::changed, this,
            &ConnectionStateLine::showState);
    showState();
}

void ConnectionStateLine::showState()
{
    const ConnectionStatus *status = wizard->connectionStatus();
    if (status->state() == ConnectionStatus::NoDevice) {
        clearMessage();
        return;
    }
    Kind kind = Plain;
    if (status->isProblem())
        kind = Problem;
    else if (status->state() == ConnectionStatus::Connected)
        kind = Good;
    showMessage(tr("%1; %2").arg(status->stateText(), status->bytesText()), kind);
}
