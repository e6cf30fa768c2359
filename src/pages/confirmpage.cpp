#include "pages/confirmpage.h"

#include "panels/filtereddatapanel.h"
#include "widgets/bgwidget.h"

#include <QFormLayout>
#include <QHBoxLayout>

ConfirmPage::ConfirmPage(Wizard *wizard)
    : WizardPage(wizard)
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
}

QSet<WizardButtonBar::Button> ConfirmPage::buttons() const
{
    return {WizardButtonBar::Yes, WizardButtonBar::No};
}
