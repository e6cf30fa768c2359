// SPDX-License-Identifier: Apache-2.0
#include "pages/serialinfopage.h"

#include "pages/serialportkeeper.h"
#include "widgets/messagelabel.h"
#include "widgets/velmocombobox.h"
#include "wizard/connectionstatus.h"
#include "wizard/wizard.h"
#include "wizard/wizardmodel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSerialPort>
#include <QSerialPortInfo>

#ifdef Q_OS_UNIX
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace {

void selectItemWithData(VelmoComboBox *combo, int value)
{
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i).toInt() == value)
            combo->setCurrentIndex(i);
    }
}

int currentValue(const VelmoComboBox *combo)
{
    return combo->currentData(Qt::UserRole).toInt();
}

// The parity as the connection's letter and as the serial port's value.
const QPair<char, QSerialPort::Parity> parities[] = {
    { 'N', QSerialPort::NoParity },    { 'O', QSerialPort::OddParity },
    { 'E', QSerialPort::EvenParity },  { 'M', QSerialPort::MarkParity },
    { 'S', QSerialPort::SpaceParity },
};

const QPair<ConnectionSettings::FlowControl, QSerialPort::FlowControl> flowControls[] = {
    { ConnectionSettings::NoFlowControl, QSerialPort::NoFlowControl },
    { ConnectionSettings::HardwareFlowControl, QSerialPort::HardwareControl },
    { ConnectionSettings::SoftwareFlowControl, QSerialPort::SoftwareControl },
};

#ifdef Q_OS_UNIX
// Where the system keeps the port: a bare name such as ttyUSB0 lives under /dev, as the
// serial port class itself takes it.
QString deviceFile(const QString &portName)
{
    return portName.startsWith(QLatin1Char('/')) ? portName : QStringLiteral("/dev/") + portName;
}

// A terminal device (a serial line, a pseudo-terminal), not a file, a pipe or /dev/null.
bool isTerminal(const QString &path)
{
    struct stat info;
    const QByteArray file = QFile::encodeName(path);
    if (::stat(file.constData(), &info) != 0 || !S_ISCHR(info.st_mode))
        return false;
    const int fd = ::open(file.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return true; // cannot tell; it is a character device at least
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    return terminal;
}
#endif

// Why the port did not open, from its error, in a few words.
QString openProblem(const QSerialPort &port, const QString &location, const QString &shownName,
                    const QString &settings)
{
    switch (port.error()) {
    case QSerialPort::DeviceNotFoundError:
        return QCoreApplication::translate("SerialInfoPage", "%1 was not found").arg(shownName);
    case QSerialPort::PermissionError:
#ifdef Q_OS_UNIX
        // Busy and forbidden both come as a permission error; the file's access tells them apart.
        if (!QFileInfo(deviceFile(location)).isReadable())
            return QCoreApplication::translate("SerialInfoPage", "No permission to open %1")
                    .arg(shownName);
#else
        Q_UNUSED(location)
#endif
        return QCoreApplication::translate("SerialInfoPage", "%1 is in use by another program")
                .arg(shownName);
    case QSerialPort::UnsupportedOperationError:
#ifdef Q_OS_UNIX
        if (!QFileInfo::exists(deviceFile(location)))
            return QCoreApplication::translate("SerialInfoPage", "%1 was not found").arg(shownName);
        if (!isTerminal(deviceFile(location)))
            return QCoreApplication::translate("SerialInfoPage", "%1 is not a serial port")
                    .arg(shownName);
#endif
        return QCoreApplication::translate("SerialInfoPage", "%1 does not accept the settings %2")
                .arg(shownName, settings);
    default:
        return QCoreApplication::translate("SerialInfoPage", "%1 did not open: %2")
                .arg(shownName, port.errorString());
    }
}

} // namespace

SerialInfoPage::SerialInfoPage(Wizard *wizard) : WizardPage(wizard)
{
    setTitle(tr("Information"));

    portCombo = new VelmoComboBox(this);
    baudRateCombo = new VelmoComboBox(this);
    dataBitsCombo = new VelmoComboBox(this);
    parityCombo = new VelmoComboBox(this);
    stopBitsCombo = new VelmoComboBox(this);
    flowControlCombo = new VelmoComboBox(this);

    QFormLayout *form = formLayout();
    form->addRow(tr("Serial Port:"), portCombo);
    form->addRow(tr("Baud rate:"), baudRateCombo);
    form->addRow(tr("Data bits"), dataBitsCombo);
    form->addRow(tr("Parity check:"), parityCombo);
    form->addRow(tr("Stop bits:"), stopBitsCombo);
    form->addRow(tr("Flow control:"), flowControlCombo);

    // Besides the listed ports, the box takes a typed name or path (a pseudo-terminal, a
    // link, an adapter the system does not list). No completion: half a name must not turn
    // into one of the machine's own ports.
    portCombo->setEditable(true);
    portCombo->setCompleter(nullptr);
    // Return goes on with the typed port; it does not add the name to the list.
    portCombo->setInsertPolicy(QComboBox::NoInsert);
    portCombo->setAccessibleDescription(
            tr("A listed port or a typed device path. Return goes on and opens it."));
    portCombo->lineEdit()->setPlaceholderText(QStringLiteral("--"));
    // The ports are listed by initializePage(), on every visit including the first.

    const int baudRates[] = { 300, 600, 1200, 1800, 2400, 4800, 9600, 19200, 38400, 57600, 115200 };
    for (int rate : baudRates)
        baudRateCombo->appendItem(QString::number(rate, 10), rate);
    selectItemWithData(baudRateCombo, 9600);

    const int dataBits[] = { QSerialPort::Data5, QSerialPort::Data6, QSerialPort::Data7,
                             QSerialPort::Data8 };
    for (int bits : dataBits)
        dataBitsCombo->appendItem(QString::number(bits, 10), bits);
    selectItemWithData(dataBitsCombo, QSerialPort::Data8);

    parityCombo->appendItem(tr("None"), int(QSerialPort::NoParity));
    parityCombo->appendItem(tr("Odd"), int(QSerialPort::OddParity));
    parityCombo->appendItem(tr("Even"), int(QSerialPort::EvenParity));
    parityCombo->appendItem(tr("Mark"), int(QSerialPort::MarkParity));
    parityCombo->appendItem(tr("Space"), int(QSerialPort::SpaceParity));

    stopBitsCombo->appendItem(QString::number(1, 10), int(QSerialPort::OneStop));
    stopBitsCombo->appendItem(QString::number(2, 10), int(QSerialPort::TwoStop));

    flowControlCombo->appendItem(tr("None", "flow control"), int(QSerialPort::NoFlowControl));
    flowControlCombo->appendItem(QStringLiteral("RTS/CTS"), int(QSerialPort::HardwareControl));
    flowControlCombo->appendItem(QStringLiteral("XON/XOFF"), int(QSerialPort::SoftwareControl));

    for (VelmoComboBox *combo :
         { portCombo, baudRateCombo, dataBitsCombo, parityCombo, stopBitsCombo, flowControlCombo })
        combo->setFixedWidth(FormFieldWidth);

    if (QWidget *label = form->labelForField(portCombo))
        label->setMinimumWidth(FormLabelWidth);

    // Why Next did not go on.
    problemLabel = new MessageLabel(this);
    problemLabel->setObjectName(QStringLiteral("InputProblem"));
    form->addRow(problemLabel);
    connect(portCombo, &QComboBox::editTextChanged, problemLabel, &MessageLabel::clearMessage);

    // A connection given by loaded settings or the command line fills the boxes.
    showConnection(wizard->model()->settings().connection);
    connect(wizard->model(), &WizardModel::changed, this, [this](const ModelChange &change) {
        if (change.cause == ModelChange::Cause::Settings)
            showConnection(this->wizard->model()->settings().connection);
    });
}

void SerialInfoPage::showConnection(const ConnectionSettings &connection)
{
    if (connection.kind != ConnectionSettings::Serial)
        return;
    const int index = portCombo->findText(connection.portName);
    portCombo->setCurrentIndex(index);
    if (index < 0)
        portCombo->setEditText(connection.portName);
    selectItemWithData(baudRateCombo, connection.baudRate);
    selectItemWithData(dataBitsCombo, connection.dataBits);
    for (const auto &parity : parities) {
        if (parity.first == connection.parity)
            selectItemWithData(parityCombo, parity.second);
    }
    selectItemWithData(stopBitsCombo, connection.stopBits);
    for (const auto &flow : flowControls) {
        if (flow.first == connection.flowControl)
            selectItemWithData(flowControlCombo, flow.second);
    }
}

ConnectionSettings SerialInfoPage::connection() const
{
    ConnectionSettings c = ConnectionSettings::serial(portCombo->currentText().trimmed());
    c.baudRate = currentValue(baudRateCombo);
    c.dataBits = currentValue(dataBitsCombo);
    for (const auto &parity : parities) {
        if (parity.second == currentValue(parityCombo))
            c.parity = parity.first;
    }
    c.stopBits = currentValue(stopBitsCombo) == QSerialPort::TwoStop ? 2 : 1;
    for (const auto &flow : flowControls) {
        if (flow.second == currentValue(flowControlCombo))
            c.flowControl = flow.first;
    }
    return c;
}

bool SerialInfoPage::focusOnArrival()
{
    portCombo->setFocus(Qt::TabFocusReason);
    return true;
}

QSet<WizardButtonBar::Button> SerialInfoPage::buttons() const
{
    return { WizardButtonBar::Previous, WizardButtonBar::Next };
}

void SerialInfoPage::initializePage()
{
    wizard->releaseDevice();
    problemLabel->clearMessage();
    refreshPorts();
}

void SerialInfoPage::refreshPorts()
{
    // Read again on every visit, so an adapter plugged in meanwhile is offered; the choice or
    // the typed path stays.
    const QString chosen = portCombo->currentText();
    portCombo->clear();
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports)
        portCombo->appendItem(port.portName(), port.portName());
    // An empty list is said in words: the box still takes a typed path.
    portCombo->lineEdit()->setPlaceholderText(
            ports.isEmpty() ? tr("No serial port found; type its path") : QStringLiteral("--"));
    if (chosen.isEmpty())
        return;
    const int index = portCombo->findText(chosen);
    portCombo->setCurrentIndex(index);
    if (index < 0)
        portCombo->setEditText(chosen);
}

QString SerialInfoPage::settingsText() const
{
    return connection().lineText();
}

bool SerialInfoPage::validatePage()
{
    const QString chosen = portCombo->currentText().trimmed();
    if (chosen.isEmpty()) {
        problemLabel->showMessage(tr("Choose a serial port or type its path"),
                                  MessageLabel::Problem);
        return false;
    }
    // A listed name opens where the system keeps that port; anything else is taken as typed.
    const QSerialPortInfo info(chosen);
    return openPort(info.isNull() ? chosen : info.systemLocation(), chosen);
}

bool SerialInfoPage::openPort(const QString &portName)
{
    return openPort(portName, portName);
}

bool SerialInfoPage::openPort(const QString &portName, const QString &shownName)
{
    auto *port = new QSerialPort(portName);

    const bool accepted = port->setBaudRate(currentValue(baudRateCombo), QSerialPort::AllDirections)
            && port->setDataBits(QSerialPort::DataBits(currentValue(dataBitsCombo)))
            && port->setParity(QSerialPort::Parity(currentValue(parityCombo)))
            && port->setStopBits(QSerialPort::StopBits(currentValue(stopBitsCombo)))
            && port->setFlowControl(QSerialPort::FlowControl(currentValue(flowControlCombo)));
    if (!accepted || !port->open(QIODevice::ReadOnly)) {
        problemLabel->showMessage(openProblem(*port, portName, shownName, settingsText()),
                                  MessageLabel::Problem);
        port->deleteLater();
        return false;
    }
    problemLabel->clearMessage();

    wizard->setDevice(port);
    wizard->connectionStatus()->watchSerialPort(port, shownName, settingsText());
    // The summary names the port as the user chose it ("COM3"), not by its device path.
    openedPort = shownName;
    ConnectionSettings opened = connection();
    opened.portName = shownName;
    wizard->model()->setConnection(opened);

    // A lost line is opened again once a second while the port stays attached; the retrieve
    // data page says so meanwhile.
    auto *keeper = new SerialPortKeeper(port);
    ConnectionStatus *status = wizard->connectionStatus();
    const auto reportLoss = [status, keeper] { status->setPortLost(!keeper->isGivenUp()); };
    connect(keeper, &SerialPortKeeper::portLost, status, reportLoss);
    connect(keeper, &SerialPortKeeper::reopenFailed, status, [keeper, reportLoss] {
        if (keeper->isGivenUp())
            reportLoss();
    });
    connect(keeper, &SerialPortKeeper::portReopened, status, &ConnectionStatus::setPortReopened);
    return true;
}

QString SerialInfoPage::connectionSummary() const
{
    ConnectionSettings opened = connection();
    opened.portName = openedPort;
    return opened.summary();
}
