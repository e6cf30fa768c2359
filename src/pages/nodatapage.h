#pragma once

#include "wizard/wizardpage.h"

// Troubleshooting: the likely reasons why no data arrived, for both connection types.
class NoDataPage : public WizardPage
{
    Q_OBJECT
public:
    explicit NoDataPage(Wizard *wizard);

    QSet<WizardButtonBar::Button> buttons() const override;
};
