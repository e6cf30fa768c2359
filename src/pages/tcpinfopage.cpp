#include "pages/tcpinfopage.h"

#include "pages/tcpkeepalive.h"
#include "widgets/messagelabel.h"
#include "wizard/connectionstatus.h"
#include "wizard/wizard.h"

#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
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

    // A dotted IPv4 address; each octet 0 to 255, leading zeros allowed.
    const QString octet = QStringLiteral("([0-1]?\\d?\\d|2[0-4]\\d|25[0-5])");
    const QString start = QStringLiteral("^");
    const QString separator = QStringLiteral("\\.");
    const QString end = QStringLiteral("$");
    const QRegularExpression address(start + octet + separator + octet + separator + octet
                                     + separator + octet + end);
    addressEdit->setValidator(new QRegularExpressionValidator(address, this));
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

    addressEdit->setPlaceholderText(tr("e.g. 192.168.1.20"));
    portEdit->setPlaceholderText(tr("e.g. 9100"));

    // Why Next did not go on; gone as soon as the user changes the input.
    problemLabel = new MessageLabel(this);
    problemLabel->setObjectName(QStringLiteral("InputProblem"));
    form->addRow(problemLabel);
    connect(addressEdit, &QLineEdit::textChanged, problemLabel, &MessageLabel::clearMessage);
    connect(portEdit, &QLineEdit::textChanged, problemLabel, &MessageLabel::clearMessage);
}

QSet<WizardButtonBar::Button> TcpInfoPage::buttons() const
{
    return { WizardButtonBar::Previous, WizardButtonBar::Next };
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
        problemLabel->showMessage(tr("Enter an IPv4 address of four numbers from 0 to 255"),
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

    // Whatever went wrong (refused, unreachable, closed by the device), try again a second
    // later on the same socket, so its data keeps reaching the wizard. The socket is the
    // context of both, so the cycle ends when it is deleted. Connected before the first
    // attempt: an address without a route fails inside connectToHost itself.
    connect(socket, &QAbstractSocket::errorOccurred, socket,
            [socket, host, port](QAbstractSocket::SocketError) {
                QTimer::singleShot(1000, socket, [socket, host, port] {
                    socket->connectToHost(host, port, QIODevice::ReadWrite,
                                          QAbstractSocket::AnyIPProtocol);
                });
            });

    // So that a device that vanished without closing is noticed and reconnected.
    TcpKeepAlive::enable(socket);

    socket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    wizard->setDevice(socket);
    wizard->connectionStatus()->watchSocket(socket, host, port);
    return true;
}

QString TcpInfoPage::connectionSummary() const
{
    return QStringLiteral("TCP, IP address %1, port %2").arg(addressEdit->text(), portEdit->text());
}
