#include "pages/serialinfopage.h"

#include "widgets/velmocombobox.h"
#include "wizard/wizard.h"

#include <QFormLayout>
#include <QLabel>
#include <QSerialPort>
#include <QSerialPortInfo>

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

} // namespace

SerialInfoPage::SerialInfoPage(Wizard *wizard)
    : WizardPage(wizard)
{
    setTitle(QStringLiteral("Information"));

    portCombo = new VelmoComboBox(this);
    baudRateCombo = new VelmoComboBox(this);
    dataBitsCombo = new VelmoComboBox(this);
    parityCombo = new VelmoComboBox(this);
    stopBitsCombo = new VelmoComboBox(this);
    flowControlCombo = new VelmoComboBox(this);

    QFormLayout *form = formLayout();
    form->addRow(QStringLiteral("Serial Port:"), portCombo);
    form->addRow(QStringLiteral("Baud rate:"), baudRateCombo);
    form->addRow(QStringLiteral("Data bits"), dataBitsCombo);
    form->addRow(QStringLiteral("Parity check:"), parityCombo);
    form->addRow(QStringLiteral("Stop bits:"), stopBitsCombo);
    form->addRow(QStringLiteral("Flow control:"), flowControlCombo);

    // The list is read once: ports plugged in later are offered after a restart.
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports)
        portCombo->appendItem(port.portName(), port.portName());

    const int baudRates[] = {300, 600, 1200, 1800, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    for (int rate : baudRates)
        baudRateCombo->appendItem(QString::number(rate, 10), rate);
    selectItemWithData(baudRateCombo, 9600);

    const int dataBits[] = {QSerialPort::Data5, QSerialPort::Data6, QSerialPort::Data7,
                            QSerialPort::Data8};
    for (int bits : dataBits)
        dataBitsCombo->appendItem(QString::number(bits, 10), bits);
    selectItemWithData(dataBitsCombo, QSerialPort::Data8);

    parityCombo->appendItem(QStringLiteral("None"), int(QSerialPort::NoParity));
    parityCombo->appendItem(QStringLiteral("Odd"), int(QSerialPort::OddParity));
    parityCombo->appendItem(QStringLiteral("Even"), int(QSerialPort::EvenParity));
    parityCombo->appendItem(QStringLiteral("Mark"), int(QSerialPort::MarkParity));
    parityCombo->appendItem(QStringLiteral("Space"), int(QSerialPort::SpaceParity));

    stopBitsCombo->appendItem(QString::number(1, 10), int(QSerialPort::OneStop));
    stopBitsCombo->appendItem(QString::number(2, 10), int(QSerialPort::TwoStop));

    flowControlCombo->appendItem(QStringLiteral("None"), int(QSerialPort::NoFlowControl));
    flowControlCombo->appendItem(QStringLiteral("RTS/CTS"), int(QSerialPort::HardwareControl));
    flowControlCombo->appendItem(QStringLiteral("XON/XOFF"), int(QSerialPort::SoftwareControl));

    for (VelmoComboBox *combo : {portCombo, baudRateCombo, dataBitsCombo, parityCombo,
                                 stopBitsCombo, flowControlCombo})
        combo->setFixedWidth(FormFieldWidth);

    if (QWidget *label = form->labelForField(portCombo))
        label->setMinimumWidth(FormLabelWidth);
}

QSet<WizardButtonBar::Button> SerialInfoPage::buttons() const
{
    return {WizardButtonBar::Previous, WizardButtonBar::Next};
}

void SerialInfoPage::initializePage()
{
    wizard->releaseDevice();
}

bool SerialInfoPage::validatePage()
{
    // Null when nothing is chosen or the port has gone since the list was read.
    const QSerialPortInfo info(portCombo->currentText());
    if (info.isNull())
        return false;
    if (!openPort(info.systemLocation()))
        return false;
    // The summary names the port as the list did ("COM3"), not by its device path ("\\.\COM3").
    openedPort = info.portName();
    return true;
}

bool SerialInfoPage::openPort(const QString &portName)
{
    auto *port = new QSerialPort(portName);

    const bool accepted =
        port->setBaudRate(currentValue(baudRateCombo), QSerialPort::AllDirections)
        && port->setDataBits(QSerialPort::DataBits(currentValue(dataBitsCombo)))
        && port->setParity(QSerialPort::Parity(currentValue(parityCombo)))
        && port->setStopBits(QSerialPort::StopBits(currentValue(stopBitsCombo)))
        && port->setFlowControl(QSerialPort::FlowControl(currentValue(flowControlCombo)));
    if (!accepted || !port->open(QIODevice::ReadOnly)) {
        port->deleteLater();
        return false;
    }

    wizard->setDevice(port);
    openedPort = portName;

    // A line whose other end went away (a closed terminal, an unplugged adapter) reports its
    // error again on every pass of the event loop; let it go at the first report. What was
    // received so far stays, and Next opens the port again.
    Wizard *owner = wizard;
    connect(port, &QSerialPort::errorOccurred, port, [owner, port](QSerialPort::SerialPortError error) {
        if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
            return;
        if (owner->attachedDevice() == port)
            owner->releaseDevice();
    });
    return true;
}

QString SerialInfoPage::connectionSummary() const
{
    const QString stopBits = currentValue(stopBitsCombo) == QSerialPort::OneStop
        ? QStringLiteral("1 stop bit")
        : QStringLiteral("%1 stop bits").arg(stopBitsCombo->currentText());
    return QStringLiteral("Serial port %1, %2 baud, %3 data bits, parity %4, %5, flow control %6")
        .arg(openedPort, baudRateCombo->currentText(), dataBitsCombo->currentText(),
             parityCombo->currentText(), stopBits, flowControlCombo->currentText());
}
