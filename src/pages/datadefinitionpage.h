// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/filterrule.h"
#include "model/settings.h"
#include "wizard/wizardpage.h"

class FilterRuleTableWidget;
class FilteredDataPanel;
class RawDataPanel;

// Where the user states the markers and rules: the rule table on top, the raw text and the
// filtered transaction side by side below, all following every edit at once.
class DataDefinitionPage : public WizardPage
{
    Q_OBJECT
public:
    explicit DataDefinitionPage(Wizard *wizard);

    QSet<WizardButtonBar::Button> buttons() const override;
    void initializePage() override;
    // The rule table, where the markers are typed.
    bool focusOnArrival() override;

    // Shows a whole rule set in the table, which hands it to the model.
    void showFilterRule(const FilterRule &rule);

private:
    void showModelRule();

    FilterRuleTableWidget *table;
    RawDataPanel *raw;
    FilteredDataPanel *filtered;
};
