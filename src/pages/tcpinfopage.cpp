#include "pages/tcpinfopage.h"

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

TcpInfoPage::TcpInfoPage(Wizard *wizard)
    : WizardPage(wizard)
{
    setTitle(QStringLiteral("Information"));

    addressEdit = new QLineEdit(QString(), this);
    portEdit = new QLineEdit(QString(), this);

    QFormLayout *form = formLayout();
    form->addRow(QStringLiteral("IP address:"), addressEdit);
    form->addRow(QStringLiteral("Port:"), portEdit);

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
}

QSet<WizardButtonBar::Button> TcpInfoPage::buttons() const
{
    return {WizardButtonBar::Previous, WizardButtonBar::Next};
}

void TcpInfoPage::initializePage()
{
    // Deleting the socket also ends its reconnection cycle.
    wizard->releaseDevice();
}

bool TcpInfoPage::validatePage()
{
    if (!addressEdit->hasAcceptableInput())
        return false;
    if (!portEdit->hasAcceptableInput())
        return false;

    auto *socket = new QTcpSocket;
    const QString host = addressEdit->text();
    const quint16 port = quint16(portEdit->text().toInt(nullptr, 10));

    // Whatever went wrong (refused, unreachable, closed by the device), try again a second
    // later on the same socket, so its data keeps reaching the wizard. The socket is the
    // context of both, so the cycle ends when it is deleted. Connected before the first
    // attempt: an address without a route fails inside connectToHost itself.
    connect(socket, &QAbstractSocket::errorOccurred, socket, [socket, host, port](QAbstractSocket::SocketError) {
        QTimer::singleShot(1000, socket, [socket, host, port] {
            socket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
        });
    });

    socket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    wizard->setDevice(socket);
    return true;
}

QString TcpInfoPage::connectionSummary() const
{
    return QStringLiteral("TCP, IP address %1, port %2").arg(addressEdit->text(), portEdit->text());
}
