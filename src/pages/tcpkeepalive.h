// SPDX-License-Identifier: Apache-2.0
#pragma once

class QAbstractSocket;

// TCP keepalive for a device link: a peer that vanishes without a word (power loss, a pulled
// cable, a NAT entry that timed out) then ends the connection with an error after about
// idle + count * interval seconds, and the usual reconnection takes over.
namespace TcpKeepAlive {
constexpr int IdleSeconds = 10;
constexpr int IntervalSeconds = 5;
constexpr int ProbeCount = 3;

// Sets keepalive on every connection the socket makes from now on.
void enable(QAbstractSocket *socket);
} // namespace TcpKeepAlive
