// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "wizard/wizardbuttonbar.h"
#include "wizard/wizardflow.h"

#include <QByteArray>
#include <QMap>
#include <QPointer>
#include <QWidget>

class ConnectionStatus;
class QIODevice;
class QKeyEvent;
class QStackedWidget;
class WizardModel;
class WizardPage;
class WizardPageFactory;

// The hub of the wizard: owns the flow, the pages, the button bar and the attached device.
class Wizard : public QWidget
{
    Q_OBJECT
public:
    explicit Wizard(QWidget *parent);
    ~Wizard() override;

    void start();
    WizardModel *model() const { return wizardModel; }
    ConnectionStatus *connectionStatus() const { return status; }
    void setDevice(QIODevice *device);
    void releaseDevice();
    WizardPage *currentPage() const;

    QIODevice *attachedDevice() const { return device; }
    WizardFlow *pageFlow() const { return flow; }
    WizardButtonBar *bar() const { return buttonBar; }
    WizardPage *page(WizardFlow::Page which) const { return pages.value(which); }

    // The most one dataRead hands over; more waits for the next turn of the event loop, so
    // that the window answers while a device dumps megabytes at once.
    static constexpr qint64 ReadSliceBytes = qint64(1024) * 1024;
    // The most a device holds for us before the rest is left to flow control.
    static constexpr qint64 ReadBufferBytes = 4 * ReadSliceBytes;

signals:
    void next();
    void previous();
    void noData();
    void yes();
    void no();
    void finish();
    void dataRead(QByteArray data);
    // A device was attached: a new connection starts, with no bytes received yet.
    void deviceAttached();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void onButtonClicked(WizardButtonBar::Button button);
    void showPage(WizardFlow::Page page);
    void showAbout();
    void showHelp();
    void relayData();

    WizardModel *wizardModel;
    ConnectionStatus *status;
    QIODevice *device = nullptr;
    bool relayScheduled = false;
    WizardPageFactory *factory;
    WizardFlow *flow;
    WizardButtonBar *buttonBar;
    QStackedWidget *stack;
    QMap<WizardFlow::Page, WizardPage *> pages;
    WizardFlow::Page current = WizardFlow::Welcome;
    QPointer<QWidget> helpWindow; // a HelpWindow, made by makeHelpWindow
};
