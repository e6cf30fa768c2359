// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "wizard/wizardpage.h"

class FilteredDataPanel;
class MessageLabel;
class TransactionCursor;

// Shows the transactions once more in one wide panel and asks whether this is the wanted format.
class ConfirmPage : public WizardPage
{
    Q_OBJECT
public:
    explicit ConfirmPage(Wizard *wizard);

    QSet<WizardButtonBar::Button> buttons() const override;
    bool validatePage() override;
    // The transaction: Page Up, Page Down, Home and End step there, Return confirms.
    bool focusOnArrival() override;

    // Why Yes is disabled, as its tool tip and on the page.
    static QString noTransactionYet();

private:
    void enableYes(bool enabled);

    TransactionCursor *transactions;
    MessageLabel *yesReason;
    FilteredDataPanel *panel;
};
