// SPDX-License-Identifier: Apache-2.0
#include "pages/connectionstateline.h"

#include "wizard/connectionstatus.h"
#include "wizard/wizard.h"
#include "wizard/wizardmodel.h"

#include <QLocale>

ConnectionStateLine::ConnectionStateLine(Wizard *wizard, QWidget *parent)
    : MessageLabel(parent), wizard(wizard)
{
    setObjectName(QStringLiteral("DeviceState"));
    setWordWrap(false);
    connect(wizard->connectionStatus(), &ConnectionStatus::changed, this,
            &ConnectionStateLine::showState);
    connect(wizard->model(), &WizardModel::changed, this, [this] {
        if (this->wizard->model()->memoryShortages() != shownShortages)
            showState();
    });
    showState();
}

void ConnectionStateLine::showState()
{
    const ConnectionStatus *status = wizard->connectionStatus();
    const WizardModel *model = wizard->model();
    shownShortages = model->memoryShortages();
    const QString memory = shownShortages == 0
            ? QString()
            : memoryText(shownShortages, model->bytesDroppedForMemory());
    if (status->state() == ConnectionStatus::NoDevice) {
        if (memory.isEmpty())
            clearMessage();
        else
            showMessage(memory, Problem);
        return;
    }
    Kind kind = Plain;
    if (status->isProblem())
        kind = Problem;
    else if (status->state() == ConnectionStatus::Connected)
        kind = Good;
    if (!memory.isEmpty()) {
        showMessage(tr("%1; %2. %3").arg(status->stateText(), status->bytesText(), memory),
                    Problem);
        return;
    }
    showMessage(tr("%1; %2").arg(status->stateText(), status->bytesText()), kind);
}

QString ConnectionStateLine::memoryText(int shortages, qint64 dropped)
{
    const QString text = tr("Memory ran out: the %1 bytes kept were dropped and the views "
                            "emptied; receiving goes on.")
                                 .arg(QLocale().toString(dropped));
    return shortages == 1 ? text : tr("%1 (%2 times)").arg(text, QLocale().toString(shortages));
}
