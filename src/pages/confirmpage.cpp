#include "pages/confirmpage.h"

#include "wizard/wizardmodel.h"
#include "panels/filtereddatapanel.h"
#include "widgets/bgwidget.h"
#include "wizard/wizard.h"

#include <QFormLayout>
#include <QHBoxLayout>

ConfirmPage::ConfirmPage(Wizard *wizard) : WizardPage(wizard)
{
    setTitle(QStringLiteral("Final Confirmation"));
    addDescription(QStringLiteral("Is this the format you would like to on-screen display?"));

    auto *background = new BgWidget(this);
    auto *layout = new QHBoxLayout(background);

    auto *panel = new FilteredDataPanel(wizard, background);

    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(panel, 0);
    formLayout()->addRow(background);

    panel->setFixedSize(740, 219);
    panel->setTextViewFixedSize(QSize(740, 181));

    // Confirming zero transactions would call a device compatible that has shown nothing:
    // Yes waits for the first transaction.
    WizardModel *model = wizard->model();
    enableYes(!model->transactionList().isEmpty());
    connect(model, &WizardModel::transactionListChanged, this,
            [this](const QList<TransactionText> &list) { enableYes(!list.isEmpty()); });
}

QSet<WizardButtonBar::Button> ConfirmPage::buttons() const
{
    return { WizardButtonBar::Yes, WizardButtonBar::No };
}

bool ConfirmPage::validatePage()
{
    return !wizard->model()->transactionList().isEmpty();
}

void ConfirmPage::enableYes(bool enabled)
{
    if (QWidget *yes = wizard->bar()->button(WizardButtonBar::Yes))
        yes->setEnabled(enabled);
}
