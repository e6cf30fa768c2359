// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "wizard/wizardpage.h"

class MessageLabel;
class QLabel;
class QListWidget;
class QListWidgetItem;
class VelmoButton;

// First page: the user says whether the device is reached over TCP or a serial port.
class WelcomePage : public WizardPage
{
    Q_OBJECT
public:
    explicit WelcomePage(Wizard *wizard);

    bool isTcpChosen() const;
    bool isComChosen() const;
    QSet<WizardButtonBar::Button> buttons() const override;
    // Lists the recent settings files again (one may have been saved since).
    void initializePage() override;
    // Without a choice, says so and stays.
    bool validatePage() override;
    // The choice made, or the first one.
    bool focusOnArrival() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showRecentFiles();
    void loadRecent(QListWidgetItem *item);
    void settingsLoaded();
    void showConnectionChoice();

    VelmoButton *tcpButton;
    VelmoButton *comButton;
    MessageLabel *problemLabel;
    MessageLabel *loadedLabel;
    QLabel *recentLabel;
    QListWidget *recentList;
};
