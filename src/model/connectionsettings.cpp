// SPDX-License-Identifier: Apache-2.0
#include "model/connectionsettings.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

namespace {

// Turns the settings of a TCP or serial connection into a command-line text, a JSON object or an
// English summary, and reads the first two back. The word tables below are shared by writers and
// readers, so a word changed there changes both directions and leaves settings already saved
// unreadable. Reading checks each value before it is accepted; a failure returns a
// default-constructed ConnectionSettings and puts a translated reason into the caller's string, if
// one was given. The factories tcp() and serial() do no checking of their own.
QString tr(const char *text)
{
    return QCoreApplication::translate("ConnectionSettings", text);
}

struct Name
{
    // An int, so that one struct and one pair of lookups serve both the parity letters and the
    // flow control enumerators.
    int value;
    const char *text; // the command line's and the settings file's word
    const char *english; // the summary's
};

// The value is the parity letter itself, which lets lineText() and toText() print it directly.
const Name parities[] = {
    { 'N', "none", "None" }, { 'O', "odd", "Odd" },     { 'E', "even", "Even" },
    { 'M', "mark", "Mark" }, { 'S', "space", "Space" },
};

const Name flowControls[] = {
    { ConnectionSettings::NoFlowControl, "none", "None" },
    { ConnectionSettings::HardwareFlowControl, "rtscts", "RTS/CTS" },
    { ConnectionSettings::SoftwareFlowControl, "xonxoff", "XON/XOFF" },
};

// Null when no row has the value. The array is taken by reference so that its length is known to
// the loop.
template<size_t N>
const Name *byValue(const Name (&names)[N], int value)
{
    for (const Name &name : names) {
        if (name.value == value)
            return &name;
    }
    return nullptr;
}

// Compares exactly, case included: fromText() lowers the flow control word beforehand, fromJson()
// takes it as stored.
template<size_t N>
const Name *byText(const Name (&names)[N], const QString &text)
{
    for (const Name &name : names) {
        if (text == QLatin1String(name.text))
            return &name;
    }
    return nullptr;
}

// "8N1": data bits, parity letter, stop bits.
bool readFrame(const QString &text, ConnectionSettings *c)
{
    // Lower-case letters are accepted, so "7e2" is read as 7 data bits, even parity, 2 stop bits.
    static const QRegularExpression frame(QStringLiteral("^([5-8])([NOEMS])([12])$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = frame.match(text);
    // Nothing has been written to the settings at this point, so a refused frame leaves them as
    // they were.
    if (!match.hasMatch())
        return false;
    c->dataBits = match.captured(1).toInt();
    // Upper case is needed because byValue() looks for 'E', not 'e'.
    c->parity = match.captured(2).toUpper().at(0).toLatin1();
    c->stopBits = match.captured(3).toInt();
    return true;
}

bool readPort(const QString &text, int *port)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // toInt() accepts a leading plus sign, so "+80" has to be turned away separately. On failure
    // the caller's port is not touched.
    if (!ok || value < 1 || value > 65535 || text.startsWith(QLatin1Char('+')))
        return false;
    *port = value;
    return true;
}

} // namespace

ConnectionSettings ConnectionSettings::tcp(const QString &host, int port)
{
    ConnectionSettings c;
    c.kind = Tcp;
    c.host = host;
    c.port = port;
    return c;
}

// The line settings keep the class defaults until the caller sets them.
ConnectionSettings ConnectionSettings::serial(const QString &portName)
{
    ConnectionSettings c;
    c.kind = Serial;
    c.portName = portName;
    return c;
}

bool ConnectionSettings::operator==(const ConnectionSettings &o) const
{
    // After this both kinds are equal, so looking at one side is enough below.
    if (kind != o.kind)
        return false;
    // Compares just the fields that the kind uses: two TCP connections are equal even if leftover
    // serial fields differ.
    switch (kind) {
    case Tcp:
        return host == o.host && port == o.port;
    case Serial:
        return portName == o.portName && baudRate == o.baudRate && dataBits == o.dataBits
                && parity == o.parity && stopBits == o.stopBits && flowControl == o.flowControl;
    // Two settings without a connection are equal, whatever else they hold.
    case None:
        break;
    }
    return true;
}

// Takes the listed rates only: 19200 passes, 14400 does not, though it lies in between.
bool ConnectionSettings::isOfferedBaudRate(int rate)
{
    static const int rates[] = {
        300, 600, 1200, 1800, 2400, 4800, 9600, 19200, 38400, 57600, 115200
    };
    for (int offered : rates) {
        if (offered == rate)
            return true;
    }
    return false;
}

bool ConnectionSettings::isDottedIpv4(const QString &host)
{
    const QStringList numbers = host.split(QLatin1Char('.'));
    if (numbers.size() != 4)
        return false;
    for (const QString &number : numbers) {
        bool ok = false;
        const int value = number.toInt(&ok, 10);
        // The order matters: an empty part fails toInt(), so at(0) is not reached on it. The digit
        // test refuses a sign, as in "+1", and the length limit refuses "0001", while "001"
        // passes.
        if (!ok || number.size() > 3 || value < 0 || value > 255 || !number.at(0).isDigit())
            return false;
    }
    return true;
}

// Gives for example "9600 8-N-1", or "9600 8-N-1, RTS/CTS" with flow control. A parity that the
// table does not know is shown as N.
QString ConnectionSettings::lineText() const
{
    const Name *p = byValue(parities, parity);
    QString text = QStringLiteral("%1 %2-%3-%4")
                           .arg(baudRate)
                           .arg(dataBits)
                           .arg(QLatin1Char(p ? char(p->value) : 'N'))
                           .arg(stopBits);
    if (flowControl != NoFlowControl)
        text += QStringLiteral(", ") + QLatin1String(byValue(flowControls, flowControl)->english);
    return text;
}

QString ConnectionSettings::summary() const
{
    // Written for the server in English, whatever the interface's language.
    switch (kind) {
    case Tcp:
        return QStringLiteral("TCP, IP address %1, port %2").arg(host).arg(port);
    case Serial: {
        // Unlike in lineText(), an unknown parity or flow control leaves its place in the sentence
        // empty.
        const Name *p = byValue(parities, parity);
        const Name *f = byValue(flowControls, flowControl);
        const QString stop = stopBits == 1 ? QStringLiteral("1 stop bit")
                                           : QStringLiteral("%1 stop bits").arg(stopBits);
        return QStringLiteral(
                       "Serial port %1, %2 baud, %3 data bits, parity %4, %5, flow control %6")
                .arg(portName)
                .arg(baudRate)
                .arg(dataBits)
                .arg(QLatin1String(p ? p->english : ""), stop, QLatin1String(f ? f->english : ""));
    }
    case None:
        break;
    }
    return QString();
}

ConnectionSettings ConnectionSettings::fromText(const QString &text, QString *problem)
{
    ConnectionSettings c;
    // On success the caller's problem string is not written, so it keeps what it held before.
    const auto refuse = [problem](const QString &why) {
        if (problem)
            *problem = why;
        return ConnectionSettings();
    };
    if (text.startsWith(QLatin1String("tcp:"))) {
        const QString rest = text.mid(4);
        // Split at the last colon: any earlier one stays in the address, which then fails the IPv4
        // check.
        const int colon = rest.lastIndexOf(QLatin1Char(':'));
        if (colon < 0)
            return refuse(tr("a TCP connection is tcp:ADDRESS:PORT"));
        // The port is 0 just until readPort() fills it in below.
        c = tcp(rest.left(colon), 0);
        if (!isDottedIpv4(c.host))
            return refuse(
                    tr("'%1' is not an IPv4 address of four numbers from 0 to 255").arg(c.host));
        if (!readPort(rest.mid(colon + 1), &c.port))
            return refuse(tr("'%1' is not a port from 1 to 65535").arg(rest.mid(colon + 1)));
        return c;
    }
    if (text.startsWith(QLatin1String("serial:"))) {
        // The line settings are read from the end, each by its shape, so that a port's path
        // may hold colons: [:BAUD][:FRAME][:FLOW], any of them left out.
        QStringList parts = text.mid(7).split(QLatin1Char(':'));
        ConnectionSettings line = serial(QString());
        // Each step leaves at least one part for the port, so "serial:none" means a port called
        // "none", not a flow control. "serial:a:b:9600:8N1:rtscts" loses rtscts, 8N1 and 9600 in
        // turn, and port "a:b" remains.
        if (parts.size() > 1) {
            if (const Name *f = byText(flowControls, parts.last().toLower())) {
                line.flowControl = FlowControl(f->value);
                parts.removeLast();
            }
        }
        // Wider than what readFrame() accepts, so that "9X3" is reported as a wrong frame instead
        // of ending up in the port's name.
        static const QRegularExpression frameShape(QStringLiteral("^[0-9][A-Za-z][0-9]$"));
        if (parts.size() > 1 && frameShape.match(parts.last()).hasMatch()) {
            if (!readFrame(parts.last(), &line))
                return refuse(tr("'%1' is not a frame such as 8N1 (data bits 5 to 8, parity "
                                 "N, O, E, M or S, stop bits 1 or 2)")
                                      .arg(parts.last()));
            parts.removeLast();
        }
        static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
        // A last part of digits is taken as the rate, so a port name ending in a colon and digits
        // needs the rate written after it.
        if (parts.size() > 1 && digits.match(parts.last()).hasMatch()) {
            // A number too large for an int gives 0 here, which is not an offered rate and is
            // refused next.
            line.baudRate = parts.last().toInt();
            if (!isOfferedBaudRate(line.baudRate))
                return refuse(tr("'%1' is not one of the baud rates offered (300 to 115200)")
                                      .arg(parts.last()));
            parts.removeLast();
        }
        // Puts back the colons that belong to the port's path.
        line.portName = parts.join(QLatin1Char(':'));
        if (line.portName.isEmpty())
            return refuse(tr("a serial connection is serial:PORT[:BAUD[:8N1]]"));
        return line;
    }
    return refuse(tr("'%1' is neither tcp:ADDRESS:PORT nor serial:PORT[:BAUD[:8N1]]").arg(text));
}

QString ConnectionSettings::toText() const
{
    switch (kind) {
    case Tcp:
        return QStringLiteral("tcp:%1:%2").arg(host).arg(port);
    case Serial: {
        const Name *p = byValue(parities, parity);
        // Rate and frame are written even at their defaults. That also keeps a port such as
        // "a:300" readable: in "serial:a:300:9600:8N1" fromText() takes 9600 as the rate and
        // leaves "a:300".
        QString text = QStringLiteral("serial:%1:%2:%3%4%5")
                               .arg(portName)
                               .arg(baudRate)
                               .arg(dataBits)
                               .arg(QLatin1Char(p ? char(p->value) : 'N'))
                               .arg(stopBits);
        // Comes last, where fromText() looks for it first.
        if (flowControl != NoFlowControl)
            text += QLatin1Char(':') + QLatin1String(byValue(flowControls, flowControl)->text);
        return text;
    }
    case None:
        break;
    }
    return QString();
}

// The key "port" holds a number for TCP and the port's name for a serial connection, so "type" has
// to be read first.
QJsonObject ConnectionSettings::toJson() const
{
    QJsonObject object;
    switch (kind) {
    case Tcp:
        object.insert(QStringLiteral("type"), QStringLiteral("tcp"));
        object.insert(QStringLiteral("address"), host);
        object.insert(QStringLiteral("port"), port);
        break;
    case Serial:
        object.insert(QStringLiteral("type"), QStringLiteral("serial"));
        object.insert(QStringLiteral("port"), portName);
        object.insert(QStringLiteral("baudRate"), baudRate);
        object.insert(QStringLiteral("dataBits"), dataBits);
        // Stored as a word, not as the letter; a parity without a row is stored as "none".
        object.insert(QStringLiteral("parity"),
                      QLatin1String(byValue(parities, parity) ? byValue(parities, parity)->text
                                                              : "none"));
        object.insert(QStringLiteral("stopBits"), stopBits);
        object.insert(QStringLiteral("flowControl"),
                      QLatin1String(byValue(flowControls, flowControl)->text));
        break;
    // Leaves the object empty. fromJson() refuses such an object, as it finds no type in it.
    case None:
        break;
    }
    return object;
}

ConnectionSettings ConnectionSettings::fromJson(const QJsonObject &object, QString *problem)
{
    const auto refuse = [problem](const QString &why) {
        if (problem)
            *problem = why;
        return ConnectionSettings();
    };
    const QString type = object.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("tcp")) {
        // A missing port, or one that is not a number, becomes 0 and fails the range check below.
        ConnectionSettings c = tcp(object.value(QStringLiteral("address")).toString(),
                                   object.value(QStringLiteral("port")).toInt(0));
        if (!isDottedIpv4(c.host) || c.port < 1 || c.port > 65535)
            return refuse(tr("the TCP address or port is not valid"));
        return c;
    }
    if (type == QLatin1String("serial")) {
        ConnectionSettings c = serial(object.value(QStringLiteral("port")).toString());
        // Zero is outside what is allowed for all three numbers, so a missing key is refused
        // rather than replaced by a default.
        c.baudRate = object.value(QStringLiteral("baudRate")).toInt(0);
        c.dataBits = object.value(QStringLiteral("dataBits")).toInt(0);
        c.stopBits = object.value(QStringLiteral("stopBits")).toInt(0);
        // A missing key reads as an empty string, which no row has, so the lookup gives null.
        const Name *p = byText(parities, object.value(QStringLiteral("parity")).toString());
        const Name *f =
                byText(flowControls, object.value(QStringLiteral("flowControl")).toString());
        // Both pointers are tested here, before their values are used below.
        if (c.portName.isEmpty() || !isOfferedBaudRate(c.baudRate) || c.dataBits < 5
            || c.dataBits > 8 || (c.stopBits != 1 && c.stopBits != 2) || !p || !f)
            return refuse(tr("the serial port or its line settings are not valid"));
        c.parity = char(p->value);
        c.flowControl = FlowControl(f->value);
        return c;
    }
    // A missing type ends here too, with an empty name between the quotes.
    return refuse(tr("the connection type \"%1\" is not known").arg(type));
}
