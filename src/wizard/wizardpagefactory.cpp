// SPDX-License-Identifier: Apache-2.0
#include "wizard/wizardpagefactory.h"

#include "pages/confirmpage.h"
#include "pages/congratspage.h"
#include "pages/datadefinitionpage.h"
#include "pages/nodatapage.h"
#include "pages/retrievedatapage.h"
#include "pages/serialinfopage.h"
#include "pages/tcpinfopage.h"
#include "pages/welcomepage.h"

// Maps each page value to a newly built page, which is given the wizard.
WizardPageFactory::WizardPageFactory(QObject *parent) : QObject(parent) { }

// Nothing is cached: two calls with the same value build two pages, so the caller has to keep the
// one it wants to reuse.
WizardPage *WizardPageFactory::createPage(Wizard *wizard, WizardFlow::Page page) const
{
    switch (page) {
    case WizardFlow::Welcome:
        return new WelcomePage(wizard);
    case WizardFlow::TcpInfo:
        return new TcpInfoPage(wizard);
    case WizardFlow::SerialInfo:
        return new SerialInfoPage(wizard);
    case WizardFlow::RetrieveData:
        return new RetrieveDataPage(wizard);
    case WizardFlow::NoData:
        return new NoDataPage(wizard);
    case WizardFlow::DataDefinition:
        return new DataDefinitionPage(wizard);
    case WizardFlow::Confirm:
        return new ConfirmPage(wizard);
    case WizardFlow::Congrats:
        return new CongratsPage(wizard);
    // Page can hold any int, so a value such as 99 gets here; callers must be ready for null.
    default:
        return nullptr;
    }
}
