#include "pages/congratspage.h"

CongratsPage::CongratsPage(Wizard *wizard)
    : WizardPage(wizard)
{
    setTitle(QStringLiteral("Congratulations"));
    addDescription(QStringLiteral("Your Transaction Device is compatible with Velmo Kestrix."));
}

QSet<WizardButtonBar::Button> CongratsPage::buttons() const
{
    return {WizardButtonBar::Finish};
}
