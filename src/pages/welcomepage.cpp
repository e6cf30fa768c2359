// SPDX-License-Identifier: Apache-2.0
#include "pages/welcomepage.h"

#include "pages/wizardsettings.h"
#include "widgets/messagelabel.h"
#include "widgets/velmobutton.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QHBoxLayout>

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
    // Unlike the bar's buttons the two choices take the focus: the arrow keys move between
    // them, Space chooses, Return chooses and goes on.
    for (VelmoButton *choice : { tcpButton, comButton }) {
        choice->setFocusPolicy(Qt::StrongFocus);
        choice->installEventFilter(this);
    }
    tcpButton->setAccessibleDescription(
            tr("The device is reached over the network. Arrow keys choose, Return goes on."));
    comButton->setAccessibleDescription(
            tr("The device is on a serial port. Arrow keys choose, Return goes on."));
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

bool WelcomePage::focusOnArrival()
{
    (comButton->isChecked() ? comButton : tcpButton)->setFocus(Qt::TabFocusReason);
    return true;
}

bool WelcomePage::eventFilter(QObject *watched, QEvent *event)
{
    auto *choice = qobject_cast<VelmoButton *>(watched);
    if (choice && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right: {
            // As radio buttons: the arrow moves the choice, and it shows at once.
            const bool up = key->key() == Qt::Key_Up || key->key() == Qt::Key_Left;
            VelmoButton *target = up ? tcpButton : comButton;
            target->click();
            target->setFocus(Qt::TabFocusReason);
            return true;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The focused choice is the one meant; the key goes on to the wizard, which
            // presses Next.
            if (!choice->isChecked())
                choice->click();
            break;
        default:
            break;
        }
    }
    return WizardPage::eventFilter(watched, event);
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
