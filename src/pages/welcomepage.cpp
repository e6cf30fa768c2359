#include "pages/welcomepage.h"

#include "widgets/velmobutton.h"

#include <QButtonGroup>
#include <QFormLayout>

WelcomePage::WelcomePage(Wizard *wizard)
    : WizardPage(wizard)
{
    setTitle(QStringLiteral("Welcome"));
    auto *group = new QButtonGroup(this);
    tcpButton = new VelmoButton(QStringLiteral("TCP Connection"), this);
    comButton = new VelmoButton(QStringLiteral("COM Port"), this);
    tcpButton->setCheckable(true);
    comButton->setCheckable(true);
    group->addButton(tcpButton, -1);
    group->addButton(comButton, -1);
    formLayout()->addRow(tcpButton);
    formLayout()->addRow(comButton);
}

bool WelcomePage::isTcpChosen() const
{
    return tcpButton->isChecked();
}

bool WelcomePage::isComChosen() const
{
    return comButton->isChecked();
}

QSet<WizardButtonBar::Button> WelcomePage::buttons() const
{
    return {WizardButtonBar::Next};
}
