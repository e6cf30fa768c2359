// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "wizard/wizardflow.h"

#include <QObject>

class Wizard;
class WizardPage;

// Builds the page of the class that belongs to a page value.
class WizardPageFactory : public QObject
{
    Q_OBJECT
public:
    explicit WizardPageFactory(QObject *parent);

    WizardPage *createPage(Wizard *wizard, WizardFlow::Page page) const;
};
