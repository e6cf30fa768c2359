// SPDX-License-Identifier: Apache-2.0
#include "wizard/wizardflow.h"

#include "pages/welcomepage.h"
#include "wizard/wizard.h"
#include "wizard/wizardpage.h"

// Turns the wizard's navigation signals into page changes. next and yes run forward, previous and
// no run back, and noData goes straight to its page without validating the one on show. The
// history is a stack of the path taken with the current page last: forward looks up the successor
// of that entry and pushes it, back pops it. A move that goes through ends in pageChanged, a
// refused one emits nothing.
WizardFlow::WizardFlow(Wizard *wizard) : QObject(wizard), wizard(wizard)
{
    connect(wizard, &Wizard::next, this, &WizardFlow::forward);
    connect(wizard, &Wizard::previous, this, &WizardFlow::back);
    connect(wizard, &Wizard::noData, this, [this] { goTo(NoData); });
    connect(wizard, &Wizard::yes, this, &WizardFlow::forward);
    connect(wizard, &Wizard::no, this, &WizardFlow::back);
}

void WizardFlow::start()
{
    // A second start keeps the path already taken and emits nothing.
    if (history.isEmpty())
        goTo(Welcome);
}

void WizardFlow::goTo(Page page)
{
    history.append(page);
    emit pageChanged(page);
}

void WizardFlow::back()
{
    // The first page offers no way back; an empty history would leave nothing to show.
    if (history.size() <= 1)
        return;
    // With Welcome, TcpInfo, NoData in the history this leaves TcpInfo last, so back returns to
    // wherever NoData was opened from.
    history.removeLast();
    emit pageChanged(history.last());
}

void WizardFlow::forward()
{
    WizardPage *page = wizard->currentPage();
    // A page that could not be built yet has nothing to validate and nowhere to go.
    if (!page || !page->validatePage())
        return;
    if (history.isEmpty())
        return;

    bool hasSuccessor = true;
    Page successor = Welcome;
    switch (history.last()) {
    case Welcome: {
        auto *welcome = qobject_cast<WelcomePage *>(page);
        if (welcome && welcome->isTcpChosen())
            successor = TcpInfo;
        else if (welcome && welcome->isComChosen())
            successor = SerialInfo;
        else
            hasSuccessor = false;
        break;
    }
    case TcpInfo:
    case SerialInfo:
        successor = RetrieveData;
        break;
    case RetrieveData:
        successor = DataDefinition;
        break;
    case DataDefinition:
        successor = Confirm;
        break;
    case Confirm:
        successor = Congrats;
        break;
    case NoData:
    case Congrats:
    default:
        hasSuccessor = false;
        break;
    }
    if (hasSuccessor)
        goTo(successor);
}
