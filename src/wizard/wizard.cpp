// SPDX-License-Identifier: Apache-2.0
#include "wizard/wizard.h"

#include "app/aboutbox.h"
#include "app/helplanguage.h"
#include "app/helpwindowmaker.h"
#include "app/version.h"
#include "model/logcategories.h"
#include "wizard/wizardmodel.h"
#include "wizard/connectionstatus.h"
#include "widgets/velmohelpbutton.h"
#include "widgets/velmoinfobutton.h"
#include "wizard/wizardpage.h"
#include "wizard/wizardpagefactory.h"

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIODevice>
#include <QKeyEvent>
#include <QPushButton>
#include <QSerialPort>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

Wizard::Wizard(QWidget *parent) : QWidget(parent)
{
    factory = new WizardPageFactory(this);
    auto *topRow = new QHBoxLayout;
    auto *infoButton = new VelmoInfoButton(this);
    auto *helpButton = new VelmoHelpButton(this);
    auto *mainLayout = new QVBoxLayout(this);
    wizardModel = new WizardModel(this);
    // After the model, so the model has the bytes before the count moves.
    status = new ConnectionStatus(this);
    flow = new WizardFlow(this);
    stack = new QStackedWidget(this);
    buttonBar = new WizardButtonBar(this);

    mainLayout->addLayout(topRow, 0);
    mainLayout->addWidget(stack, 1);
    mainLayout->addWidget(buttonBar, 0);

    connect(buttonBar, &WizardButtonBar::buttonClicked, this, &Wizard::onButtonClicked);
    connect(flow, &WizardFlow::pageChanged, this, &Wizard::showPage);

    setFixedSize(800, 600);
    mainLayout->setContentsMargins(12, 0, 12, 0);

    topRow->addStretch(1);
    topRow->setContentsMargins(0, 4, 0, 0);
    topRow->addWidget(infoButton);
    topRow->addWidget(helpButton);

    connect(infoButton, &QPushButton::clicked, this, &Wizard::showAbout);
    connect(helpButton, &QPushButton::clicked, this, &Wizard::showHelp);

    // The icon buttons have no text: their names say what they are. Return presses them
    // when they have the focus, as Space does.
    helpButton->setToolTip(tr("Help (F1)"));
    helpButton->setAccessibleName(tr("Help"));
    helpButton->setAccessibleDescription(tr("Opens the help window (F1)"));
    infoButton->setToolTip(tr("About"));
    infoButton->setAccessibleName(tr("About"));
    infoButton->setAccessibleDescription(tr("Shows the version of Tarnwick"));
    helpButton->setAutoDefault(true);
    infoButton->setAutoDefault(true);
    auto *helpKey = new QShortcut(QKeySequence::HelpContents, this);
    connect(helpKey, &QShortcut::activated, this, &Wizard::showHelp);
}

Wizard::~Wizard()
{
    // The help window has no parent; it goes with the wizard it belongs to.
    delete helpWindow;
}

void Wizard::start()
{
    flow->start();
}

WizardPage *Wizard::currentPage() const
{
    return pages.value(current, nullptr);
}

void Wizard::onButtonClicked(WizardButtonBar::Button button)
{
    switch (button) {
    case WizardButtonBar::Next:
        emit next();
        break;
    case WizardButtonBar::Previous:
        emit previous();
        break;
    case WizardButtonBar::NoData:
        emit noData();
        break;
    case WizardButtonBar::Yes:
        emit yes();
        break;
    case WizardButtonBar::No:
        emit no();
        break;
    case WizardButtonBar::Finish:
        emit finish();
        break;
    }
}

void Wizard::showPage(WizardFlow::Page page)
{
    current = page;
    WizardPage *widget = pages.value(page, nullptr);
    if (widget) {
        stack->setCurrentWidget(widget);
    } else {
        widget = factory->createPage(this, page);
        if (!widget)
            return;
        pages.insert(page, widget);
        stack->addWidget(widget);
        stack->setCurrentWidget(widget);
    }
    buttonBar->setButtons(widget->buttons());
    widget->initializePage();
    // Where the user starts typing; without a field, the wizard itself, so that Return and
    // the bar's keys still work.
    if (!widget->focusOnArrival())
        setFocus(Qt::OtherFocusReason);
}

void Wizard::keyPressEvent(QKeyEvent *event)
{
    // Reached only by keys that the focused field leaves alone, as a dialog's default button.
    const int key = event->key();
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && plain) {
        QPushButton *forward = buttonBar->forwardButton();
        if (forward && forward->isEnabled())
            forward->click(); // at once: a page change never waits for a click to be shown
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Wizard::setDevice(QIODevice *newDevice)
{
    releaseDevice();
    device = newDevice;
    if (device) {
        device->setParent(this);
        // What is not relayed yet waits in the device up to a few slices; beyond that it waits
        // in the system, and flow control holds the sender back, instead of in our memory.
        if (auto *socket = qobject_cast<QAbstractSocket *>(device))
            socket->setReadBufferSize(ReadBufferBytes);
        else if (auto *port = qobject_cast<QSerialPort *>(device))
            port->setReadBufferSize(ReadBufferBytes);
        connect(device, &QIODevice::readyRead, this, &Wizard::relayData);
    }
    // Data shown always comes from the latest device.
    wizardModel->clearData();
    if (device)
        emit deviceAttached();
}

void Wizard::relayData()
{
    // One slice per turn of the event loop; the rest is relayed at the next turn. Receivers may
    // release the device while handling the data, so the field is looked at again after it.
    if (device && device->bytesAvailable() > 0) {
        const QByteArray bytes = device->read(ReadSliceBytes);
        qCDebug(lcDevice, "read %d bytes", int(bytes.size()));
        emit dataRead(bytes);
    }
    if (device && device->bytesAvailable() > 0 && !relayScheduled) {
        relayScheduled = true;
        QTimer::singleShot(0, this, [this] {
            relayScheduled = false;
            relayData();
        });
    }
}

void Wizard::releaseDevice()
{
    if (!device)
        return;
    QObject::disconnect(device, nullptr, this, nullptr);
    status->forget();
    device->close();
    device->deleteLater();
    device = nullptr;
}

void Wizard::showAbout()
{
    showAboutBox(this, QStringLiteral("Tarnwick"), QStringLiteral(TARNWICK_DISPLAY_VERSION),
                 QStringLiteral(TARNWICK_COPYRIGHT_YEAR));
}

void Wizard::showHelp()
{
    // The window is made once; later clicks show it as it was, without reloading the page,
    // and in front: a help window left behind the wizard would look as if "?" did nothing.
    if (!helpWindow) {
        helpWindow = makeHelpWindow(tr("Help"), helpFolder(), QStringLiteral("tarnwick.html"));
        if (!helpWindow)
            return;
        placeWindowBeside(helpWindow, this);
    }
    helpWindow->setWindowState(helpWindow->windowState() & ~Qt::WindowMinimized);
    helpWindow->show();
    helpWindow->raise();
    helpWindow->activateWindow();
}
