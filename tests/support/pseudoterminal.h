// SPDX-License-Identifier: Apache-2.0
#pragma once

// Stand-ins for devices that the tests can make and break: a pseudo-terminal in place of a
// serial line (never one of the machine's own ports) and a loopback listener that never
// answers a connection attempt.

#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

// The test plays the device on the master side; the program opens the terminal side by its path.
struct PseudoTerminal
{
    int master = -1;
    int slave = -1;
    QString path;

    PseudoTerminal() = default;
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool open()
    {
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return false;
        path = QString::fromLocal8Bit(name);
        return true;
    }

    bool send(const QByteArray &bytes) const
    {
        return ::write(master, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }

    termios attributes() const
    {
        termios tio{};
        ::tcgetattr(slave, &tio);
        return tio;
    }

    ~PseudoTerminal()
    {
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
    }
};

// A listener on 127.0.0.1 whose queue of pending connections is full: the kernel drops every
// further connection request, so a client stays in its connecting state, as with a device
// that does not answer.
struct SilentListener
{
    int listener = -1;
    int filler = -1;
    quint16 port = 0;

    SilentListener() = default;
    SilentListener(const SilentListener &) = delete;
    SilentListener &operator=(const SilentListener &) = delete;

    bool open()
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), length) != 0
            || ::listen(listener, 0) != 0
            || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return false;
        port = ntohs(address.sin_port);
        // The one connection the queue holds; nobody accepts it.
        filler = ::socket(AF_INET, SOCK_STREAM, 0);
        return filler >= 0
                && ::connect(filler, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }

    ~SilentListener()
    {
        if (filler >= 0)
            ::close(filler);
        if (listener >= 0)
            ::close(listener);
    }
};
