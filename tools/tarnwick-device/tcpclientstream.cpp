#include "tcpclientstream.h"

#include <QTcpSocket>

namespace {
// A client that stops reading gets no more than this queued for it.
constexpr qint64 MaxQueuedBytes = 64 * 1024;
}

TcpClientStream::TcpClientStream(QTcpSocket *socket, const Settings &settings)
    : StreamPacer(settings, socket)
    , m_socket(socket)
{
    // After one copy the device hangs up, as a register does when its print job is done;
    // disconnectFromHost still delivers what is queued. Held, the line stays open: a client
    // that reconnects after every hang-up, as the wizard does, would get the copy again.
    if (!settings.hold)
        connect(this, &StreamPacer::finished, m_socket, [this] { m_socket->disconnectFromHost(); });
    connect(m_socket, &QTcpSocket::disconnected, this, &StreamPacer::stop);
    connect(m_socket, &QTcpSocket::disconnected, m_socket, &QObject::deleteLater);
    // The device listens to nobody; what a client sends is dropped rather than piled up.
    connect(m_socket, &QTcpSocket::readyRead, m_socket, [this] { m_socket->readAll(); });
}

qint64 TcpClientStream::writeToSink(const char *data, qint64 size)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return -1;
    if (m_socket->bytesToWrite() > MaxQueuedBytes)
        return 0;
    return m_socket->write(data, size);
}
