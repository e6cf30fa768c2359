// SPDX-License-Identifier: Apache-2.0
#include "wizard/connectionstatus.h"

#include "model/logcategories.h"
#include "wizard/wizard.h"

#include <QIODevice>
#include <QLocale>

// Turns what happens to the attached socket or serial port into one state with counters, and words
// these on demand for the pages. watchSocket() or watchSerialPort() starts afresh; socket signals
// and the set functions then move the state, and forget() ends it. Bytes are counted from the
// wizard's dataRead, so sockets and serial ports are treated alike. Wizard::setDevice() calls
// forget() when it replaces a device, so a watch function has to be called after it, or the new
// watch is dropped at once.
ConnectionStatus::ConnectionStatus(Wizard *wizard) : QObject(wizard)
{
    connect(wizard, &Wizard::dataRead, this, &ConnectionStatus::onData);
    // Every change of the line, as the page shows it, goes to the trace as well.
    connect(this, &ConnectionStatus::changed, this, [this] {
        // A third refusal in a row is logged although the state is still Retrying, because the
        // failure count moved.
        if (current != lastLogged || failures != lastLoggedFailures)
            qCInfo(lcDevice).noquote() << stateText() << QStringLiteral("(%1)").arg(bytesText());
        lastLogged = current;
        lastLoggedFailures = failures;
    });
}

// Only exactly 1 takes the singular, so 0 gives "0 bytes".
QString ConnectionStatus::countText(qint64 count, const QString &one, const QString &many)
{
    // Digits grouped the English way, whatever the system's locale: the texts are English.
    return QLocale(QLocale::English).toString(count) + QLatin1Char(' ') + (count == 1 ? one : many);
}

// Emits nothing itself: the callers fill in the new names first, so listeners never see a half-set
// state.
void ConnectionStatus::reset(State state)
{
    // The old device may live on until its deferred deletion; cutting it off keeps its late
    // signals from changing the new state. The QPointer is null if it is already gone.
    if (watched)
        disconnect(watched, nullptr, this, nullptr);
    watched = nullptr;
    current = state;
    host.clear();
    port = 0;
    portName.clear();
    portSettings.clear();
    failure.clear();
    lastError = QAbstractSocket::UnknownSocketError;
    failures = 0;
    refusalCount = 0;
    bytes = 0;
}

void ConnectionStatus::watchSocket(QAbstractSocket *socket, const QString &socketHost,
                                   quint16 socketPort)
{
    // Must come first, as it clears the host and port set below.
    reset(Connecting);
    watched = socket;
    host = socketHost;
    port = socketPort;
    connect(socket, &QAbstractSocket::stateChanged, this, &ConnectionStatus::onSocketState);
    connect(socket, &QAbstractSocket::errorOccurred, this, &ConnectionStatus::onSocketError);
    // An attempt that failed inside connectToHost has already reported its error.
    const bool failedAlready = socket->state() == QAbstractSocket::UnconnectedState
            && socket->error() != QAbstractSocket::UnknownSocketError;
    // The socket may have connected before the signals were linked, and stateChanged is not
    // repeated, so the handler is called by hand.
    if (socket->state() == QAbstractSocket::ConnectedState) {
        onSocketState(QAbstractSocket::ConnectedState);
    } else if (failedAlready) {
        onSocketError(socket->error());
    }
    emit changed();
}

void ConnectionStatus::watchSerialPort(QIODevice *serialPort, const QString &name,
                                       const QString &settings)
{
    reset(PortOpen);
    // No signal of the port is connected here; its loss and return come in through setPortLost()
    // and setPortReopened().
    watched = serialPort;
    portName = name;
    portSettings = settings;
    emit changed();
}

void ConnectionStatus::setNotAnswering()
{
    if (current == NoDevice)
        return;
    // Timeouts share this counter with socket errors but leave refusalCount alone: two refusals
    // and one timeout make 3 failures and 2 refusals.
    ++failures;
    failure = tr("Not answering");
    lastError = QAbstractSocket::SocketTimeoutError;
    current = NotAnswering;
    emit changed();
}

void ConnectionStatus::setPortLost(bool reopening)
{
    // A port name marks a serial device; reset() clears it, so for a socket this call does
    // nothing.
    if (portName.isEmpty())
        return;
    current = reopening ? PortLost : PortClosed;
    emit changed();
}

void ConnectionStatus::setPortReopened()
{
    if (portName.isEmpty())
        return;
    // Without a reset() the byte count runs on across the gap.
    current = PortOpen;
    emit changed();
}

void ConnectionStatus::forget()
{
    if (watched)
        disconnect(watched, nullptr, this, nullptr);
    watched = nullptr;
    if (current == NoDevice)
        return;
    // The names stay, so a port that went away can still be reported as lost.
    current = NoDevice;
    emit changed();
}

void ConnectionStatus::onSocketState(QAbstractSocket::SocketState socketState)
{
    // Leaving the connected state is handled in onSocketError() instead, which needs current to be
    // still Connected to recognise a loss.
    if (socketState != QAbstractSocket::ConnectedState)
        return;
    current = Connected;
    // refusalCount is kept: after 3 refusals, a connection, its loss and 2 more refusals, failures
    // is 2 but refusalCount is 5.
    failures = 0;
    failure.clear();
    emit changed();
}

void ConnectionStatus::onSocketError(QAbstractSocket::SocketError error)
{
    // The loss itself is no failed attempt. The next error finds the state Lost, so it is counted
    // below.
    if (current == Connected) {
        // Whatever ended it (the device closed, the network went, keepalive gave up).
        current = Lost;
        emit changed();
        return;
    }
    ++failures;
    lastError = error;
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        ++refusalCount;
        failure = tr("Connection refused");
        break;
    case QAbstractSocket::HostNotFoundError:
        failure = tr("Host not found");
        break;
    case QAbstractSocket::SocketTimeoutError:
        failure = tr("No answer");
        break;
    default: {
        // watched holds a plain QObject, so the cast gets the socket back for its error text; it
        // gives null if the socket is gone.
        auto *socket = qobject_cast<QAbstractSocket *>(watched.data());
        failure = socket ? socket->errorString() : tr("Connection failed");
        break;
    }
    }
    current = Retrying;
    emit changed();
}

void ConnectionStatus::onData(const QByteArray &data)
{
    bytes += data.size();
    emit changed();
}

QString ConnectionStatus::endpoint() const
{
    return host + QLatin1Char(':') + QString::number(port);
}

QString ConnectionStatus::stateText() const
{
    switch (current) {
    case NoDevice:
        return QString();
    case Connecting:
        return tr("Connecting to %1").arg(endpoint()) + QChar(0x2026); // an ellipsis
    case Connected:
        return tr("Connected to %1").arg(endpoint());
    case Retrying:
        // Both values go into one arg() call, so a percent sign in the failure text is not taken
        // for a placeholder.
        return tr("%1; trying again every second (%2)")
                .arg(failure, countText(failures, tr("try"), tr("tries")));
    case Lost:
        return tr("Connection lost; reconnecting");
    case PortOpen:
        return portName + QStringLiteral(", ") + portSettings;
    case PortLost:
        return tr("Port lost; trying to open it again");
    case PortClosed:
        return tr("Pseudo-terminal closed; choose the port again");
    case NotAnswering:
        return tr("Not answering; trying again");
    }
    return QString();
}

QString ConnectionStatus::bytesText() const
{
    return countText(bytes, tr("byte"), tr("bytes"));
}

QString ConnectionStatus::summary() const
{
    const QString received = bytesText();
    switch (current) {
    case NoDevice:
        return QString();
    case Connecting:
        return tr("Connecting to %1; no answer yet").arg(endpoint());
    case Connected:
        if (bytes == 0)
            return tr("Connected, but 0 bytes received");
        return tr("Connected to %1; %2 received").arg(endpoint(), received);
    case Retrying:
        // The latest error picks the wording: 4 refusals and then an unknown host read "failed 5
        // times (Host not found)", and a further refusal reads "refused 5 times".
        if (lastError == QAbstractSocket::ConnectionRefusedError)
            return tr("Connection to %1 refused %2")
                    .arg(endpoint(), countText(refusalCount, tr("time"), tr("times")));
        return tr("Connection to %1 failed %2 (%3)")
                .arg(endpoint(), countText(failures, tr("time"), tr("times")), failure);
    case Lost:
        return tr("Connection to %1 lost; reconnecting (%2 received)").arg(endpoint(), received);
    case PortOpen:
        if (bytes == 0)
            return tr("%1 open at %2, but 0 bytes received").arg(portName, portSettings);
        return tr("%1 open at %2; %3 received").arg(portName, portSettings, received);
    case PortLost:
        return tr("%1 lost; trying to open it again").arg(portName);
    case PortClosed:
        return tr("%1 closed; choose the port again").arg(portName);
    case NotAnswering:
        return tr("Connection to %1 not answering; trying again (%2)")
                .arg(endpoint(), countText(failures, tr("try"), tr("tries")));
    }
    return QString();
}

bool ConnectionStatus::isProblem() const
{
    // Connecting is left out, and so is an open connection with 0 bytes received, though summary()
    // words that case specially.
    return current == Retrying || current == Lost || current == PortLost || current == PortClosed
            || current == NotAnswering;
}
