// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "tarnwick-device/streampacer.h"

class QTcpSocket;

// The stream of one connected client, with its own position. It lives as a child of the
// socket and goes with it when the client disconnects.
class TcpClientStream : public StreamPacer
{
    Q_OBJECT

public:
    TcpClientStream(QTcpSocket *socket, const Settings &settings);

protected:
    qint64 writeToSink(const char *data, qint64 size) override;

private:
    QTcpSocket *client;
};
