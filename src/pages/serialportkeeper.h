// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QSerialPort;

// Keeps an attached serial port alive. When the line goes away (the other end of a terminal
// closed, an adapter unplugged, or a spurious resource error that would leave the port deaf for
// good) the port is closed at once and opened again, with the same name and settings, once a
// second until that works. The port object stays the same, so its data keeps reaching whoever
// listens to it. The keeper is a child of the port and ends with it.
//
// A port chosen directly as a pseudo-terminal (/dev/pts/N) is not opened again once its other end
// has gone: the system hands that number to the next terminal anyone opens (a new terminal
// window), and reading it would capture someone's keystrokes. A link made by the terminal's
// creator (socat link=...) is followed as any other port name.
class SerialPortKeeper : public QObject
{
    Q_OBJECT
public:
    static constexpr int ReopenInterval = 1000; // milliseconds

    explicit SerialPortKeeper(QSerialPort *port);

    // The keeper of a device, if it has one.
    static SerialPortKeeper *of(const QObject *device);

    QSerialPort *port() const { return serialPort; }
    // True from the loss of the line until an opening works again.
    bool isLost() const { return lost; }
    // True while the port is lost for good: a pseudo-terminal whose other end went away.
    bool isGivenUp() const { return givenUp; }

    // The port name, as chosen, names a pseudo-terminal directly ("/dev/pts/3", "pts/3").
    static bool namesPseudoTerminal(const QString &portName);

signals:
    // The line went away; the port is closed and the first re-opening comes a second later,
    // unless isGivenUp() says it will not be opened again.
    void portLost(const QString &reason);
    // A re-opening worked: the port delivers data again.
    void portReopened();
    // A re-opening failed; the next one comes a second later.
    void reopenFailed(const QString &reason);

private:
    void handleError(int error);
    void loseLine();
    void reopen();
    bool otherEndClosed() const;

    QSerialPort *serialPort;
    QTimer reopenTimer;
    bool lost = false;
    bool givenUp = false;
    const bool pseudoTerminal;
    bool ownClose = false; // closing or opening the port ourselves
    bool released = false; // someone else closed the port: it is no longer ours to open
};
