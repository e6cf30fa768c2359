#include "ptystream.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

PtyStream::PtyStream(const Settings &settings, QObject *parent)
    : StreamPacer(settings, parent)
{
}

PtyStream::~PtyStream()
{
    if (m_terminal >= 0)
        ::close(m_terminal);
    if (m_master >= 0)
        ::close(m_master);
}

bool PtyStream::fail(const QString &what)
{
    m_errorString = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool PtyStream::open()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return fail(QStringLiteral("cannot open a pseudo-terminal"));
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return fail(QStringLiteral("cannot unlock the pseudo-terminal"));
    const char *name = ::ptsname(m_master);
    if (!name)
        return fail(QStringLiteral("cannot name the pseudo-terminal"));
    m_terminalPath = QString::fromLocal8Bit(name);

    // Holding the terminal side open keeps the line up between readers, and keeps what was
    // written before anyone opened it; its termios also stay as set here.
    m_terminal = ::open(name, O_RDWR | O_NOCTTY);
    if (m_terminal < 0)
        return fail(QStringLiteral("cannot open %1").arg(m_terminalPath));

    // Raw: a cooked line discipline would turn CR into LF and echo, which is not what a
    // printer port delivers.
    termios settings;
    if (::tcgetattr(m_terminal, &settings) != 0)
        return fail(QStringLiteral("cannot read the settings of %1").arg(m_terminalPath));
    ::cfmakeraw(&settings);
    if (::tcsetattr(m_terminal, TCSANOW, &settings) != 0)
        return fail(QStringLiteral("cannot set %1 to raw mode").arg(m_terminalPath));

    // A full terminal buffer must pause the stream, not block the event loop.
    const int flags = ::fcntl(m_master, F_GETFL);
    if (flags < 0 || ::fcntl(m_master, F_SETFL, flags | O_NONBLOCK) != 0)
        return fail(QStringLiteral("cannot make the pseudo-terminal non-blocking"));
    return true;
}

qint64 PtyStream::writeToSink(const char *data, qint64 size)
{
    const ssize_t written = ::write(m_master, data, static_cast<size_t>(size));
    // A full terminal buffer (EAGAIN) holds the stream back until the reader catches up.
    return written >= 0 ? written : 0;
}
