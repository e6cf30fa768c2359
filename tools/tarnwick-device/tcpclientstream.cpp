// SPDX-License-Identifier: Apache-2.0
#include "tarnwick-device/tcpclientstream.h"

#include <QTcpSocket>

namespace {
// A client that stops reading gets no more than this queued for it.
constexpr qint64 MaxQueuedBytes = qint64(64) * 1024;
}

TcpClientStream::TcpClientStream(QTcpSocket *socket, const Settings &settings)
    : StreamPacer(settings, socket), client(socket)
{
    // After one copy the device hangs up, as a register does when its print job is done;
    // disconnectFromHost still delivers what is queued. Held, the line stays open: a client
    // that reconnects after every hang-up, as the wizard does, would get the copy again.
    if (!settings.hold)
        connect(this, &StreamPacer::finished, client, [this] { client->disconnectFromHost(); });
    connect(client, &QTcpSocket::disconnected, this, &StreamPacer::stop);
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    // The device listens to nobody; what a client sends is dropped rather than piled up.
    connect(client, &QTcpSocket::readyRead, client, [this] { client->readAll(); });
}

qint64 TcpClientStream::writeToSink(const char *data, qint64 size)
{
    if (client->state() != QAbstractSocket::ConnectedState)
        return -1;
    if (client->bytesToWrite() > MaxQueuedBytes)
        return 0;
    return client->write(data, size);
}
