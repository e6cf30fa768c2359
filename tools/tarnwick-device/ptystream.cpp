// SPDX-License-Identifier: Apache-2.0
#include "tarnwick-device/ptystream.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

PtyStream::PtyStream(const Settings &settings, QObject *parent) : StreamPacer(settings, parent) { }

PtyStream::~PtyStream()
{
    if (terminalFd >= 0)
        ::close(terminalFd);
    if (masterFd >= 0)
        ::close(masterFd);
}

bool PtyStream::fail(const QString &what)
{
    lastError = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool PtyStream::open()
{
    masterFd = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (masterFd < 0)
        return fail(QStringLiteral("cannot open a pseudo-terminal"));
    if (::grantpt(masterFd) != 0 || ::unlockpt(masterFd) != 0)
        return fail(QStringLiteral("cannot unlock the pseudo-terminal"));
    const char *name = ::ptsname(masterFd);
    if (!name)
        return fail(QStringLiteral("cannot name the pseudo-terminal"));
    ptyPath = QString::fromLocal8Bit(name);

    // Holding the terminal side open keeps the line up between readers, and keeps what was
    // written before anyone opened it; its termios also stay as set here.
    terminalFd = ::open(name, O_RDWR | O_NOCTTY);
    if (terminalFd < 0)
        return fail(QStringLiteral("cannot open %1").arg(ptyPath));

    // Raw: a cooked line discipline would turn CR into LF and echo, which is not what a
    // printer port delivers.
    termios settings;
    if (::tcgetattr(terminalFd, &settings) != 0)
        return fail(QStringLiteral("cannot read the settings of %1").arg(ptyPath));
    ::cfmakeraw(&settings);
    if (::tcsetattr(terminalFd, TCSANOW, &settings) != 0)
        return fail(QStringLiteral("cannot set %1 to raw mode").arg(ptyPath));

    // A full terminal buffer must pause the stream, not block the event loop.
    const int flags = ::fcntl(masterFd, F_GETFL);
    if (flags < 0 || ::fcntl(masterFd, F_SETFL, flags | O_NONBLOCK) != 0)
        return fail(QStringLiteral("cannot make the pseudo-terminal non-blocking"));
    return true;
}

qint64 PtyStream::writeToSink(const char *data, qint64 size)
{
    const ssize_t written = ::write(masterFd, data, static_cast<size_t>(size));
    // A full terminal buffer (EAGAIN) holds the stream back until the reader catches up.
    return written >= 0 ? written : 0;
}
