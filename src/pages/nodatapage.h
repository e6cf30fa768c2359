// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "wizard/wizardpage.h"

class MessageLabel;

// Troubleshooting: what the program knows about the connection, then the likely reasons why
// no data arrived, for both connection types.
class NoDataPage : public WizardPage
{
    Q_OBJECT
public:
    explicit NoDataPage(Wizard *wizard);

    QSet<WizardButtonBar::Button> buttons() const override;

private:
    void showSummary();

    MessageLabel *knownLabel;
};
