// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QAbstractSocket>
#include <QObject>
#include <QPointer>
#include <QString>

class QIODevice;
class QSerialPort;
class Wizard;

// What the wizard knows about the attached device, put in words for the pages: the state of
// the connection as it happens, the bytes received since it was attached, and one line that
// sums it up for troubleshooting.
class ConnectionStatus : public QObject
{
    Q_OBJECT
public:
    enum State {
        NoDevice,
        Connecting, // first attempt under way
        Connected,
        Retrying, // attempts fail; the socket tries again every second
        Lost, // an established connection dropped; reconnecting
        PortOpen,
        PortLost, // the serial line went away; the port is being opened again
        PortClosed, // a pseudo-terminal went away; it is not opened again
        NotAnswering // an attempt got no answer in time; a new one is under way
    };
    Q_ENUM(State)

    explicit ConnectionStatus(Wizard *wizard);

    // Follows a socket that the TCP page attached and keeps reconnecting.
    void watchSocket(QAbstractSocket *socket, const QString &host, quint16 port);
    // A serial port that was opened and attached; settings as in "9600 8-N-1".
    void watchSerialPort(QIODevice *port, const QString &name, const QString &settings);
    // The socket gave up an attempt that got no answer and is making a new one.
    void setNotAnswering();
    // The line went away; reopening says whether the port is being opened again.
    void setPortLost(bool reopening = true);
    void setPortReopened();
    // The device was released: nothing is attached any more.
    void forget();

    State state() const { return current; }
    // One line for the retrieve data page, such as "Connected to 127.0.0.1:9100".
    QString stateText() const;
    // "12,345 bytes".
    QString bytesText() const;
    // One line for the no data page, such as "Connection to 127.0.0.1:9100 refused 12 times";
    // empty when nothing is known.
    QString summary() const;
    // The state is one the user has to act on (or wait out): refused, lost, failing.
    bool isProblem() const;

    qint64 bytesReceived() const { return bytes; }
    int failedAttempts() const { return failures; }
    int refusals() const { return refusalCount; }

    static QString countText(qint64 count, const QString &one, const QString &many);

signals:
    void changed();

private:
    void reset(State state);
    void onSocketState(QAbstractSocket::SocketState socketState);
    void onSocketError(QAbstractSocket::SocketError error);
    void onData(const QByteArray &data);
    QString endpoint() const;

    State current = NoDevice;
    // What the trace said last, so that byte counts alone are not logged as changes.
    State lastLogged = NoDevice;
    int lastLoggedFailures = 0;
    QPointer<QObject> watched;
    QString host;
    quint16 port = 0;
    QString portName;
    QString portSettings;
    QString failure; // why the last attempt failed, in words
    QAbstractSocket::SocketError lastError = QAbstractSocket::UnknownSocketError;
    int failures = 0; // failed attempts since the last connection held
    int refusalCount = 0; // refused attempts since the device was attached
    qint64 bytes = 0;
};
