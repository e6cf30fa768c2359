#pragma once

#include "wizard/wizardpage.h"

class MessageLabel;

// Shows the transactions once more in one wide panel and asks whether this is the wanted format.
class ConfirmPage : public WizardPage
{
    Q_OBJECT
public:
    explicit ConfirmPage(Wizard *wizard);

    QSet<WizardButtonBar::Button> buttons() const override;
    bool validatePage() override;

    // Why Yes is disabled, as its tool tip and on the page.
    static QString noTransactionYet();

private:
    void enableYes(bool enabled);

    MessageLabel *yesReason;
};
