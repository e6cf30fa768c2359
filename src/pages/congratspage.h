#pragma once

#include "wizard/wizardpage.h"

// The last page: the device delivers what the on-screen display needs.
class CongratsPage : public WizardPage
{
    Q_OBJECT
public:
    explicit CongratsPage(Wizard *wizard);

    QSet<WizardButtonBar::Button> buttons() const override;
};
