#pragma once

#include "wizard/wizardpage.h"

// Shows the transactions once more in one wide panel and asks whether this is the wanted format.
class FilteredDataPanel;

class ConfirmPage : public WizardPage
{
    Q_OBJECT
public:
    explicit ConfirmPage(Wizard *wizard);

    QSet<WizardButtonBar::Button> buttons() const override;
    bool validatePage() override;
    // The transaction: Page Up, Page Down, Home and End step there, Return confirms.
    bool focusOnArrival() override;

private:
    void enableYes(bool enabled);

    FilteredDataPanel *panel;
};
