// SPDX-License-Identifier: Apache-2.0
#include "wizard/wizardmodel.h"

#include "wizard/wizard.h"

// Joins the model core to the wizard on one side and to its listeners on the other. Bytes from
// dataRead go into the core. Each change record the core emits comes back through announce, which
// picks the signals to send by the cause of the change.
WizardModel::WizardModel(Wizard *wizard) : QObject(wizard), modelCore(new ModelCore(this))
{
    connect(wizard, &Wizard::dataRead, this, &WizardModel::appendData);
    connect(modelCore, &ModelCore::changed, this, &WizardModel::announce);
}

WizardModel::~WizardModel() = default;

void WizardModel::announce(const ModelChange &change)
{
    emit changed(change);
    // Each step's signal follows those of the steps it caused, as when every step ran from
    // the signal of the step before.
    emit transactionListChanged(modelCore->transactionList());
    switch (change.cause) {
    case ModelChange::Cause::Data:
        emit decodedDataChanged(modelCore->decodedData());
        emit dataChanged(modelCore->data());
        break;
    case ModelChange::Cause::Encoding:
        emit decodedDataChanged(modelCore->decodedData());
        emit encodingChanged(modelCore->encoding());
        break;
    case ModelChange::Cause::Redecoded:
        emit decodedDataChanged(modelCore->decodedData());
        break;
    case ModelChange::Cause::Settings:
        // Settings that left the text alone announce only the record and the transaction list.
        if (change.textReset) {
            emit decodedDataChanged(modelCore->decodedData());
            emit encodingChanged(modelCore->encoding());
        }
        break;
    // Nothing more to send: the transaction list went out before the switch.
    case ModelChange::Cause::Rules:
        break;
    }
}
