// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QObject>
#include <QVector>

class Wizard;

// Decides which page the wizard shows: keeps the path taken and applies the transition table.
class WizardFlow : public QObject
{
    Q_OBJECT
public:
    // A fixed underlying type, so that a value outside the table (which callers may pass and the
    // flow must survive) is still a valid Page.
    enum Page : int {
        Welcome = 0,
        TcpInfo = 1,
        SerialInfo = 2,
        RetrieveData = 3,
        NoData = 4,
        DataDefinition = 5,
        Confirm = 6,
        Congrats = 7
    };
    Q_ENUM(Page)

    explicit WizardFlow(Wizard *wizard);

    void start();
    void goTo(Page page);
    void back();
    void forward();

    QVector<Page> pageHistory() const { return history; }

signals:
    void pageChanged(WizardFlow::Page page);

private:
    QVector<Page> history;
    Wizard *wizard;
};
