// SPDX-License-Identifier: Apache-2.0
#include "pages/tcpinfopage.h"

#include "pages/ipv4addressvalidator.h"
#include "model/logcategories.h"
#include "pages/tcpkeepalive.h"
#include "widgets/messagelabel.h"
#include "wizard/connectionstatus.h"
#include "wizard/wizard.h"
#include "wizard/wizardmodel.h"

#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTcpSocket>
#include <QTimer>

TcpInfoPage::TcpInfoPage(Wizard *wizard) : WizardPage(wizard)
{
    setTitle(tr("Information"));

    addressEdit = new QLineEdit(QString(), this);
    portEdit = new QLineEdit(QString(), this);

    QFormLayout *form = formLayout();
    form->addRow(tr("IP address:"), addressEdit);
    form->addRow(tr("Port:"), portEdit);

    addressEdit->setValidator(new Ipv4AddressValidator(this));
    // The port is read with QString::toInt, which knows plain ASCII digits only; a validator in
    // the user's locale would also accept "9,100", "9.100" or native digits, all read as port 0.
    auto *portValidator = new QIntValidator(1, 65535, this);
    QLocale plainDigits = QLocale::c();
    plainDigits.setNumberOptions(QLocale::RejectGroupSeparator);
    portValidator->setLocale(plainDigits);
    portEdit->setValidator(portValidator);

    addressEdit->setFixedWidth(FormFieldWidth);
    portEdit->setFixedWidth(FormFieldWidth);

    if (QWidget *label = form->labelForField(addressEdit))
        label->setMinimumWidth(FormLabelWidth);

    addressEdit->setAccessibleDescription(
            tr("The IPv4 address of the Transaction Device, four numbers from 0 to 255"));
    portEdit->setAccessibleDescription(
            tr("The TCP port the Transaction Device serves, from 1 to 65535. Return goes on."));
    addressEdit->setPlaceholderText(tr("e.g. 192.168.1.20"));
    portEdit->setPlaceholderText(tr("e.g. 9100"));

    // Why Next did not go on; gone as soon as the user changes the input.
    problemLabel = new MessageLabel(this);
    problemLabel->setObjectName(QStringLiteral("InputProblem"));
    form->addRow(problemLabel);
    // A number above 255 is said at once, and stays said until it is fixed: the box keeps what
    // was typed, so the user sees what is wrong instead of a keystroke that vanished. Any
    // other message goes as soon as the input changes.
    const auto refresh = [this] {
        if (Ipv4AddressValidator::hasNumberOutOfRange(addressEdit->text()))
            problemLabel->showMessage(numbersOutOfRange(), MessageLabel::Problem);
        else
            problemLabel->clearMessage();
    };
    connect(addressEdit, &QLineEdit::textChanged, this, refresh);
    connect(portEdit, &QLineEdit::textChanged, this, refresh);

    // A connection given by loaded settings or the command line fills the boxes.
    showConnection(wizard->model()->settings().connection);
    connect(wizard->model(), &WizardModel::changed, this, [this](const ModelChange &change) {
        if (change.cause == ModelChange::Cause::Settings)
            showConnection(this->wizard->model()->settings().connection);
    });
}

void TcpInfoPage::showConnection(const ConnectionSettings &connection)
{
    if (connection.kind != ConnectionSettings::Tcp)
        return;
    addressEdit->setText(connection.host);
    portEdit->setText(QString::number(connection.port));
}

ConnectionSettings TcpInfoPage::connection() const
{
    return ConnectionSettings::tcp(addressEdit->text(), portEdit->text().toInt(nullptr, 10));
}

QSet<WizardButtonBar::Button> TcpInfoPage::buttons() const
{
    return { WizardButtonBar::Previous, WizardButtonBar::Next };
}

bool TcpInfoPage::focusOnArrival()
{
    // The first field still to fill; both filled, the address, to check or change it.
    (addressEdit->text().isEmpty() || !portEdit->text().isEmpty() ? addressEdit : portEdit)
            ->setFocus(Qt::TabFocusReason);
    return true;
}

void TcpInfoPage::initializePage()
{
    // Deleting the socket also ends its reconnection cycle.
    wizard->releaseDevice();
    problemLabel->clearMessage();
}

bool TcpInfoPage::validatePage()
{
    if (!addressEdit->hasAcceptableInput()) {
        problemLabel->showMessage(
                Ipv4AddressValidator::hasNumberOutOfRange(addressEdit->text())
                        ? numbersOutOfRange()
                        : tr("Enter an IPv4 address of four numbers from 0 to 255"),
                MessageLabel::Problem);
        addressEdit->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (!portEdit->hasAcceptableInput()) {
        problemLabel->showMessage(tr("Enter a port from 1 to 65535"), MessageLabel::Problem);
        portEdit->setFocus(Qt::OtherFocusReason);
        return false;
    }
    problemLabel->clearMessage();

    auto *socket = new QTcpSocket;
    const QString host = addressEdit->text();
    const quint16 port = quint16(portEdit->text().toInt(nullptr, 10));

    const auto connectAgain = [socket, host, port] {
        qCInfo(lcDevice).noquote()
                << QStringLiteral("connecting again to %1:%2").arg(host).arg(port);
        socket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    };
    // Whatever went wrong (refused, unreachable, closed by the device), try again a second
    // later on the same socket, so its data keeps reaching the wizard. The socket is the
    // context of both, so the cycle ends when it is deleted. Connected before the first
    // attempt: an address without a route fails inside connectToHost itself.
    connect(socket, &QAbstractSocket::errorOccurred, socket,
            [socket, connectAgain](QAbstractSocket::SocketError) {
                QTimer::singleShot(1000, socket, connectAgain);
            });

    // Where the path to the device is lost (packets dropped, no answer at all), one attempt
    // is retried by the system with ever longer pauses and would come back long after the
    // device did: an attempt that has not connected in time is given up and made anew.
    auto *attemptTimer = new QTimer(socket);
    attemptTimer->setSingleShot(true);
    attemptTimer->setInterval(AttemptMilliseconds);
    connect(socket, &QAbstractSocket::stateChanged, attemptTimer,
            [attemptTimer](QAbstractSocket::SocketState state) {
                const bool attempting = state == QAbstractSocket::HostLookupState
                        || state == QAbstractSocket::ConnectingState;
                if (!attempting)
                    attemptTimer->stop();
                else if (!attemptTimer->isActive())
                    attemptTimer->start();
            });
    ConnectionStatus *status = wizard->connectionStatus();
    connect(attemptTimer, &QTimer::timeout, socket, [socket, status, connectAgain] {
        socket->abort();
        status->setNotAnswering();
        connectAgain();
    });

    // So that a device that vanished without closing is noticed and reconnected.
    TcpKeepAlive::enable(socket);

    qCInfo(lcDevice).noquote() << QStringLiteral("connecting to %1:%2").arg(host).arg(port);
    socket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    wizard->setDevice(socket);
    wizard->connectionStatus()->watchSocket(socket, host, port);
    wizard->model()->setConnection(connection());
    return true;
}

QString TcpInfoPage::numbersOutOfRange()
{
    return tr("Each of the four numbers is from 0 to 255");
}

QString TcpInfoPage::connectionSummary() const
{
    return connection().summary();
}
