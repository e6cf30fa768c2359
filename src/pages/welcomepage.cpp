#include "pages/welcomepage.h"

#include "widgets/messagelabel.h"
#include "widgets/velmobutton.h"

#include <QButtonGroup>
#include <QFormLayout>

WelcomePage::WelcomePage(Wizard *wizard) : WizardPage(wizard)
{
    setTitle(tr("Welcome"));
    auto *group = new QButtonGroup(this);
    tcpButton = new VelmoButton(tr("TCP Connection"), this);
    comButton = new VelmoButton(tr("COM Port"), this);
    tcpButton->setCheckable(true);
    comButton->setCheckable(true);
    group->addButton(tcpButton, -1);
    group->addButton(comButton, -1);
    formLayout()->addRow(tcpButton);
    formLayout()->addRow(comButton);

    problemLabel = new MessageLabel(this);
    problemLabel->setObjectName(QStringLiteral("InputProblem"));
    formLayout()->addRow(problemLabel);
    connect(group, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), problemLabel,
            &MessageLabel::clearMessage);
}

bool WelcomePage::validatePage()
{
    if (isTcpChosen() || isComChosen())
        return true;
    problemLabel->showMessage(tr("Choose how the device is connected."), MessageLabel::Problem);
    return false;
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
    return { WizardButtonBar::Next };
}
