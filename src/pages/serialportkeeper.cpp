#include "pages/serialportkeeper.h"

#include <QSerialPort>

SerialPortKeeper::SerialPortKeeper(QSerialPort *port) : QObject(port), serialPort(port)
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
    ownClose = true;
    serialPort->close();
    ownClose = false;
    lost = true;
    emit portLost(reason);
    if (!released)
        reopenTimer.start();
}

void SerialPortKeeper::reopen()
{
    if (released || serialPort->isOpen())
        return;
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
    emit reopenFailed(serialPort->errorString());
    reopenTimer.start();
}
