// SPDX-License-Identifier: Apache-2.0
#include "pages/serialportkeeper.h"

#include "model/logcategories.h"

#include <QDir>
#include <QRegularExpression>
#include <QSerialPort>

#include <poll.h>

SerialPortKeeper::SerialPortKeeper(QSerialPort *port)
    : QObject(port), serialPort(port), pseudoTerminal(namesPseudoTerminal(port->portName()))
{
    reopenTimer.setSingleShot(true);
    reopenTimer.setInterval(ReopenInterval);
    connect(&reopenTimer, &QTimer::timeout, this, &SerialPortKeeper::reopen);
    connect(port, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError error) { handleError(int(error)); });
    // A close from outside (the wizard releasing the device) ends the keeping: the port must not
    // come back to life between its release and its deletion.
    connect(port, &QIODevice::aboutToClose, this, [this] {
        if (ownClose)
            return;
        released = true;
        reopenTimer.stop();
    });
}

SerialPortKeeper *SerialPortKeeper::of(const QObject *device)
{
    return device ? device->findChild<SerialPortKeeper *>(QString(), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

bool SerialPortKeeper::namesPseudoTerminal(const QString &portName)
{
    // A name without a directory is looked for in /dev, as the serial port does. Links are
    // deliberately not resolved: the path as chosen decides.
    QString location = portName;
    if (!location.startsWith(QLatin1Char('/')) && !location.startsWith(QLatin1Char('.')))
        location.prepend(QStringLiteral("/dev/"));
    location = QDir::cleanPath(location);
    static const QRegularExpression slave(QStringLiteral("^/dev/pts/[0-9]+$"));
    return slave.match(location).hasMatch();
}

bool SerialPortKeeper::otherEndClosed() const
{
    // A terminal whose master side was closed reports a hang-up; one that merely reported a
    // spurious error does not, and while its master is open its number cannot pass to another.
    pollfd descriptor{};
    descriptor.fd = int(serialPort->handle());
    descriptor.events = POLLIN;
    if (descriptor.fd < 0 || ::poll(&descriptor, 1, 0) < 0)
        return true;
    return (descriptor.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void SerialPortKeeper::handleError(int error)
{
    // Only a read failure of an open port means the line is gone. Errors of our own opening
    // attempts are answered in reopen().
    if (ownClose || released || !serialPort->isOpen())
        return;
    if (error == QSerialPort::ReadError || error == QSerialPort::ResourceError)
        loseLine();
}

void SerialPortKeeper::loseLine()
{
    // A line whose other end went away reports its error again on every pass of the event
    // loop, and after a resource error the port reads nothing any more: close it at the first
    // report and start over.
    const QString reason = serialPort->errorString();
    qCInfo(lcDevice).noquote() << QStringLiteral("%1 lost: %2").arg(serialPort->portName(), reason);
    const bool gone = pseudoTerminal && otherEndClosed();
    ownClose = true;
    serialPort->close();
    ownClose = false;
    lost = true;
    givenUp = gone;
    emit portLost(reason);
    if (released || givenUp)
        return;
    // A live pseudo-terminal is opened again at once, before its other end can go away and
    // its number pass to another terminal.
    if (pseudoTerminal)
        QTimer::singleShot(0, this, &SerialPortKeeper::reopen);
    else
        reopenTimer.start();
}

void SerialPortKeeper::reopen()
{
    if (released || givenUp || serialPort->isOpen())
        return;
    qCInfo(lcDevice).noquote() << QStringLiteral("opening %1 again").arg(serialPort->portName());
    // The port object keeps the settings it was given and applies them on every opening.
    ownClose = true;
    const bool opened = serialPort->open(QIODevice::ReadOnly);
    ownClose = false;
    if (released)
        return;
    if (opened) {
        lost = false;
        serialPort->clearError();
        emit portReopened();
        return;
    }
    // A pseudo-terminal that cannot be opened at once is not tried again later, when its
    // number may belong to someone else.
    givenUp = pseudoTerminal;
    emit reopenFailed(serialPort->errorString());
    if (!givenUp)
        reopenTimer.start();
}
