// SPDX-License-Identifier: Apache-2.0
#include "pages/tcpkeepalive.h"

#include <QAbstractSocket>

#if defined(Q_OS_UNIX)
#  include <netinet/in.h>
#  include <netinet/tcp.h>
#  include <sys/socket.h>
#elif defined(Q_OS_WIN)
#  include <winsock2.h>
#  include <mstcpip.h>
#endif

namespace {

// Turns on TCP keepalive for each connection a socket makes and tunes how fast a silent peer is
// noticed. The handler that enable() attaches to the connected signal switches the option on
// through Qt, then passes the native descriptor to applyTimings, which sets the timings with the
// platform's own calls. On Linux the idle time, interval and probe count are all set, so a dead
// peer is given up after about 10 + 3 * 5 = 25 seconds.
void applyTimings(qintptr descriptor)
{
    // Qt returns -1 while a socket has no native descriptor.
    if (descriptor < 0)
        return;
#if defined(Q_OS_LINUX)
    const int idle = TcpKeepAlive::IdleSeconds;
    const int interval = TcpKeepAlive::IntervalSeconds;
    const int count = TcpKeepAlive::ProbeCount;
    const int fd = int(descriptor);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
#elif defined(Q_OS_MACOS)
    // Only the idle time is set here; interval and count stay at the system's values.
    const int idle = TcpKeepAlive::IdleSeconds;
    const int fd = int(descriptor);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPALIVE, &idle, sizeof idle);
#elif defined(Q_OS_WIN)
    tcp_keepalive settings{};
    settings.onoff = 1;
    // This structure counts in milliseconds, so 10 seconds become 10000, and it has no field for
    // the probe count.
    settings.keepalivetime = TcpKeepAlive::IdleSeconds * 1000;
    settings.keepaliveinterval = TcpKeepAlive::IntervalSeconds * 1000;
    DWORD returned = 0;
    ::WSAIoctl(SOCKET(descriptor), SIO_KEEPALIVE_VALS, &settings, sizeof settings, nullptr, 0,
               &returned, nullptr, nullptr);
#else
    Q_UNUSED(descriptor)
#endif
}

} // namespace

void TcpKeepAlive::enable(QAbstractSocket *socket)
{
    // The options belong to the connection's descriptor, which is new for every connection.
    QObject::connect(socket, &QAbstractSocket::connected, socket, [socket] {
        socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        applyTimings(socket->socketDescriptor());
    });
}
