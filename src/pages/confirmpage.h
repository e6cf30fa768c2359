#pragma once

#include "wizard/wizardpage.h"

// Shows the transactions once more in one wide panel and asks whether this is the wanted format.
class ConfirmPage : public WizardPage
{
    Q_OBJECT
public:
    explicit ConfirmPage(Wizard *wizard);

    QSet<WizardButtonBar::Button> buttons() const override;
    bool validatePage() override;

private:
    void enableYes(bool enabled);
};
