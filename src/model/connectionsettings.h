// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QJsonObject>
#include <QString>

// How the device is reached: a TCP address and port, or a serial port with its line settings.
// A plain value of the core, so the settings file, the command line and the pages share one
// description without a widget or the serial port module.
struct ConnectionSettings
{
    enum Kind { None, Tcp, Serial };
    enum FlowControl { NoFlowControl, HardwareFlowControl, SoftwareFlowControl };

    Kind kind = None;
    // TCP: a dotted IPv4 address and a port from 1 to 65535.
    QString host;
    int port = 0;
    // Serial: the port as the user named it (a listed name such as ttyUSB0 or COM3, or a path).
    QString portName;
    int baudRate = 9600;
    int dataBits = 8;
    char parity = 'N'; // N, O, E, M or S
    int stopBits = 1;
    FlowControl flowControl = NoFlowControl;

    static ConnectionSettings tcp(const QString &host, int port);
    static ConnectionSettings serial(const QString &portName);

    bool operator==(const ConnectionSettings &other) const;
    bool operator!=(const ConnectionSettings &other) const { return !(*this == other); }

    // The line settings as in "9600 8-N-1" (and ", RTS/CTS" or ", XON/XOFF").
    QString lineText() const;
    // One line in English for the settings summary; empty for None.
    QString summary() const;

    // The command line's form: "tcp:HOST:PORT" or "serial:PATH[:BAUD[:8N1[:FLOW]]]", FLOW
    // being none, rtscts or xonxoff. Reading gives None and says why in `problem` when the
    // text is not such a connection.
    static ConnectionSettings fromText(const QString &text, QString *problem);
    QString toText() const;

    // The settings file's form; None is written as null. Reading an object that is not a
    // connection gives None and says why.
    QJsonObject toJson() const;
    static ConnectionSettings fromJson(const QJsonObject &object, QString *problem);

    // The values the pages offer.
    static bool isOfferedBaudRate(int rate);
    static bool isDottedIpv4(const QString &host);
};
