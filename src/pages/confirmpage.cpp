// SPDX-License-Identifier: Apache-2.0
#include "pages/confirmpage.h"

#include "model/transactioncursor.h"
#include "pages/connectionstateline.h"
#include "panels/filtereddatapanel.h"
#include "wizard/wizardmodel.h"
#include "widgets/bgwidget.h"
#include "widgets/messagelabel.h"
#include "wizard/wizard.h"

#include <QFormLayout>
#include <QHBoxLayout>

ConfirmPage::ConfirmPage(Wizard *wizard) : WizardPage(wizard)
{
    setTitle(tr("Final Confirmation"));
    addDescription(tr("Is this the format you would like to on-screen display?"));

    auto *background = new BgWidget(this);
    auto *layout = new QHBoxLayout(background);

    // The page and its panel show the same cursor over the model's transactions.
    transactions = new TransactionCursor(wizard->model()->core(), this);
    panel = new FilteredDataPanel(transactions, background);

    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(panel, 0);
    formLayout()->addRow(background);

    panel->setFixedSize(740, 219);
    panel->setTextViewFixedSize(QSize(740, 181));

    // Under the panel: why Yes waits, and how the device stands.
    yesReason = new MessageLabel(this);
    yesReason->setObjectName(QStringLiteral("YesReason"));
    yesReason->setWordWrap(false);
    auto *stateLine = new ConnectionStateLine(wizard, this);
    stateLine->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(10, 0, 10, 0);
    statusRow->addWidget(yesReason, 1);
    statusRow->addWidget(stateLine, 0);
    formLayout()->addRow(statusRow);

    // Confirming zero transactions would call a device compatible that has shown nothing:
    // Yes waits for the first transaction.
    enableYes(!transactions->isEmpty());
    connect(transactions, &TransactionCursor::changed, this,
            [this] { enableYes(!transactions->isEmpty()); });
}

bool ConfirmPage::focusOnArrival()
{
    panel->focusText();
    return true;
}

QSet<WizardButtonBar::Button> ConfirmPage::buttons() const
{
    return { WizardButtonBar::Yes, WizardButtonBar::No };
}

bool ConfirmPage::validatePage()
{
    return !transactions->isEmpty();
}

QString ConfirmPage::noTransactionYet()
{
    return tr("No transaction has been cut yet");
}

void ConfirmPage::enableYes(bool enabled)
{
    // The one place that sets Yes's state and tool tip: a disabled Yes says why.
    const QString reason = enabled ? QString() : noTransactionYet();
    if (QWidget *yes = wizard->bar()->button(WizardButtonBar::Yes))
        yes->setEnabled(enabled);
    wizard->bar()->setButtonNote(WizardButtonBar::Yes, reason);
    yesReason->showMessage(reason);
}
