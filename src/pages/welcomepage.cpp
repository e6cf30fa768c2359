#include "pages/welcomepage.h"

#include "pages/wizardsettings.h"
#include "widgets/messagelabel.h"
#include "widgets/velmobutton.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>

WelcomePage::WelcomePage(Wizard *wizard) : WizardPage(wizard)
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

    problemLabel = new MessageLabel(this);
    problemLabel->setObjectName(QStringLiteral("InputProblem"));
    formLayout()->addRow(problemLabel);

    // Settings saved at an earlier visit come back before the device is connected (Alt+L).
    auto *load = new VelmoButton(tr("&Load settings…"), this);
    load->setObjectName(QStringLiteral("LoadSettings"));
    load->setToolTip(tr("Read the encoding, markers and rules from a saved settings file"));
    load->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *loadRow = new QHBoxLayout;
    loadRow->addWidget(load);
    loadRow->addStretch(1);
    formLayout()->addRow(loadRow);
    loadedLabel = new MessageLabel(this);
    loadedLabel->setObjectName(QStringLiteral("SettingsLoaded"));
    formLayout()->addRow(loadedLabel);
    connect(load, &QPushButton::clicked, this, [this] {
        if (WizardSettings::load(this->wizard, this))
            loadedLabel->showMessage(tr("Settings loaded: choose the connection and go on."),
                                     MessageLabel::Good);
    });
    connect(group, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), problemLabel,
            &MessageLabel::clearMessage);
}

bool WelcomePage::validatePage()
{
    if (isTcpChosen() || isComChosen())
        return true;
    problemLabel->showMessage(QStringLiteral("Choose how the device is connected."),
                              MessageLabel::Problem);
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
