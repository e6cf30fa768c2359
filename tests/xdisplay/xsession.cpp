// SPDX-License-Identifier: Apache-2.0
#include "xsession.h"

#include "support/paths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

namespace {

// The sample receipts arrive at once and then not again for ten minutes: the wizard has data
// from the first moment and stays quick while the test types.
const QStringList DeviceArguments = { QStringLiteral("--loop"), QStringLiteral("--chunk"),
                                      QStringLiteral("65536"), QStringLiteral("--interval"),
                                      QStringLiteral("600000") };

// Blocks the whole thread without running an event loop. The polling loops use it between two
// looks; what a child writes meanwhile is picked up by the next waiting call on its QProcess.
void pause(int ms)
{
    QThread::msleep(ms);
}

// Asks the process to end, and after three seconds without effect kills it. One that never started
// or has already ended is left alone, so stop() can pass every child here however far start() got.
void end(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

// Where distributions put the launcher of the accessibility bus.
QString accessibilityLauncherProgram()
{
    // The first path that is executable wins. An empty answer means that none is, and
    // missingAccessibilityTools() reports that as a missing launcher.
    for (const char *path :
         { "/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher",
           "/usr/lib/at-spi2/at-spi-bus-launcher" }) {
        if (QFileInfo(QLatin1String(path)).isExecutable())
            return QLatin1String(path);
    }
    return QString();
}

} // namespace

QStringList XSession::missingAccessibilityTools()
{
    QStringList missing;
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        missing.append(QStringLiteral("dbus-daemon (package dbus-daemon)"));
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-send")).isEmpty())
        missing.append(QStringLiteral("dbus-send (package dbus-bin)"));
    if (accessibilityLauncherProgram().isEmpty())
        missing.append(QStringLiteral("at-spi-bus-launcher (package at-spi2-core)"));
    // pyatspi is a module, not a program, so looking for an executable cannot find it. Importing
    // it in this very interpreter is the test: a failed import ends python with a code other than
    // 0, and a python that cannot start makes waitForFinished() return false.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 { QStringLiteral("-c"), QStringLiteral("import pyatspi") });
    if (!python.waitForFinished(Patience) || python.exitStatus() != QProcess::NormalExit
        || python.exitCode() != 0)
        missing.append(QStringLiteral("pyatspi for /usr/bin/python3 (package python3-pyatspi)"));
    return missing;
}

// Runs a short program to its end inside the session. Not starting, running longer than Patience,
// crashing and a nonzero exit code all give false, and output is then left as it was. It does not
// set failure: the caller knows better what the step was for.
bool XSession::run(const QString &program, const QStringList &arguments, QByteArray *output)
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
    if (!process.waitForFinished(Patience) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return false;
    if (output != nullptr)
        *output = process.readAllStandardOutput();
    return true;
}

// Each step here needs the one before: the session bus, then the launcher that lives on it, then
// the accessibility bus's address, which goes to the screen. It has to run after display is set
// and before the probe starts, because the probe gets the bus address through its environment. On
// false, failure holds the reason.
bool XSession::startAccessibilityBuses()
{
    // Made before sessionBus is set, because environment() reads this folder's path as soon as
    // that address is not empty.
    runtimeFolder = std::make_unique<QTemporaryDir>();
    if (!runtimeFolder->isValid()) {
        failure = QStringLiteral("no folder for the session's buses");
        return false;
    }
    // XDG_RUNTIME_DIR will point here, and its specification asks for a folder that only its owner
    // can enter.
    QFile::setPermissions(runtimeFolder->path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The session's own bus: the machine's (if any) is never touched.
    sessionBusDaemon.setProcessChannelMode(QProcess::SeparateChannels);
    // With --nofork the daemon stays our direct child, so state() and end() speak of the daemon
    // itself. The address comes on stdout, apart from the error messages.
    if (!startProgram(sessionBusDaemon, QStringLiteral("dbus-daemon"),
                      { QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1") }))
        return false;
    QByteArray address;
    QElapsedTimer timer;
    timer.start();
    // The address can arrive in pieces, and only the newline tells that it is complete. Short
    // waits let the loop notice a daemon that died without sitting out the full Patience.
    while (!address.contains('\n') && timer.elapsed() < Patience
           && sessionBusDaemon.state() == QProcess::Running) {
        sessionBusDaemon.waitForReadyRead(100);
        address += sessionBusDaemon.readAllStandardOutput();
    }
    if (!address.contains('\n')) {
        failure = QStringLiteral("the session bus named no address: ")
                + QString::fromLocal8Bit(sessionBusDaemon.readAllStandardError());
        return false;
    }
    // From here on environment() gives this bus to every program started. Xvfb and openbox are
    // already running and do without it.
    sessionBus = QString::fromLocal8Bit(address.trimmed());

    if (!startProgram(accessibilityLauncher, accessibilityLauncherProgram(),
                      { QStringLiteral("--launch-immediately") }))
        return false;
    // The opening arguments that both dbus-send calls share. The literal form prints the reply
    // without type names, so after trimming the address begins directly with "unix:".
    const QStringList onBus = { QStringLiteral("--session"),
                                QStringLiteral("--print-reply=literal"),
                                QStringLiteral("--dest=org.a11y.Bus"),
                                QStringLiteral("/org/a11y/bus") };
    QByteArray a11yBus;
    timer.restart();
    // The call fails until the launcher has taken its name on the session bus, so it is repeated.
    // The deadline is looked at only after a failed try, which guarantees at least one.
    while (!run(QStringLiteral("dbus-send"),
                onBus + QStringList{ QStringLiteral("org.a11y.Bus.GetAddress") }, &a11yBus)
           || !a11yBus.trimmed().startsWith("unix:")) {
        if (timer.elapsed() > Patience || accessibilityLauncher.state() != QProcess::Running) {
            failure = QStringLiteral("the accessibility bus did not start");
            return false;
        }
        pause(50);
    }
    // Qt takes the bus's address from the screen (the root window's AT_SPI_BUS) at once. Without
    // it, with the bus already running, Qt's bridge asks the session bus and starts before the
    // answer comes: it registers on no bus and no reader ever sees the program. The launcher
    // writes the address when it was built for X; it is written here for one that was not.
    if (!run(QStringLiteral("xprop"),
             { QStringLiteral("-root"), QStringLiteral("-f"), QStringLiteral("AT_SPI_BUS"),
               QStringLiteral("8s"), QStringLiteral("-set"), QStringLiteral("AT_SPI_BUS"),
               QString::fromLocal8Bit(a11yBus.trimmed()) })) {
        failure = QStringLiteral("cannot announce the accessibility bus on the screen");
        return false;
    }
    // What an orca running in the session would say.
    if (!run(QStringLiteral("dbus-send"),
             onBus
                     + QStringList{ QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                                    QStringLiteral("string:org.a11y.Status"),
                                    QStringLiteral("string:ScreenReaderEnabled"),
                                    QStringLiteral("variant:boolean:true") })) {
        failure = QStringLiteral("cannot tell the session that a screen reader is on");
        return false;
    }
    return true;
}

// A start() that gave up halfway leaves the children it had started running; this ends them.
XSession::~XSession()
{
    stop();
}

// Built anew on each call from the test's own environment, so the result depends on how far
// start() has come: DISPLAY is right only once Xvfb has named its number, and the bus variables
// appear only once sessionBus is known.
QProcessEnvironment XSession::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    // The tests around this one run offscreen; the wizard here runs on the X server.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The wizard draws no OpenGL: without this the xcb platform loads the GLX driver the server
    // offers (Mesa's), whose own allocations the leak checker would report as ours.
    env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    // This variable leads to the session manager of the desktop the tests may be running in;
    // programs of this session must not register there.
    env.remove(QStringLiteral("SESSION_MANAGER"));
    if (!sessionBus.isEmpty()) {
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionBus);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder->path());
    }
    return env;
}

// The extra variables go in last and so win over those of environment(): a test can even replace
// QT_QPA_PLATFORM. Only the probe is started with them; the tools and the device are not.
QProcessEnvironment XSession::wizardEnvironment() const
{
    QProcessEnvironment env = environment();
    for (const QString &name : wizardExtra.keys())
        env.insert(name, wizardExtra.value(name));
    return env;
}

// Has an effect only before start(), which reads the variables once, when it launches the probe. A
// second value for the same name replaces the first.
void XSession::setWizardEnvironment(const QString &name, const QString &value)
{
    wizardExtra.insert(name, value);
}

// Replaces the default arguments as a whole; an empty list brings the defaults back. start() adds
// --listen itself in either case, since it must learn the port.
void XSession::setDeviceArguments(const QStringList &arguments)
{
    deviceArguments = arguments;
}

// For programs that stay running. True means only that the process exists, not that it is ready,
// so callers go on to wait for a sign of their own: a printed address, a port or a window
// property.
bool XSession::startProgram(QProcess &process, const QString &program, const QStringList &arguments)
{
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
    if (!process.waitForStarted(Patience)) {
        failure = QStringLiteral("cannot start %1: %2").arg(program, process.errorString());
        return false;
    }
    return true;
}

QStringList XSession::missingTools()
{
    QStringList missing;
    for (const char *program : { "Xvfb", "openbox", "xdotool", "xprop", "import" }) {
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
            missing.append(QLatin1String(program));
    }
    return missing;
}

// The same as run(), with the output decoded as text in the local encoding. A caller that needs
// only the success can pass null.
bool XSession::runOnDisplay(const QString &program, const QStringList &arguments, QString *output)
{
    QByteArray bytes;
    if (!run(program, arguments, &bytes))
        return false;
    if (output)
        *output = QString::fromLocal8Bit(bytes);
    return true;
}

// Each pass asks the root window for the property that a running manager sets, then deals with a
// manager that ended, one that hangs, and the deadline, in that order.
bool XSession::startWindowManager()
{
    // A loaded machine can take many seconds before the manager announces itself on the root
    // window; one that died on the way (it lost a race for the display) is started once more.
    windowManager.setProcessChannelMode(QProcess::SeparateChannels);
    if (!startProgram(windowManager, QStringLiteral("openbox"), {}))
        return false;
    QElapsedTimer timer;
    timer.start();
    // Shared by both restarts below, so one call starts openbox at most twice, whether the first
    // one ended or hung.
    bool restarted = false;
    for (;;) {
        QProcess xprop;
        xprop.setProcessEnvironment(environment());
        xprop.start(QStringLiteral("xprop"),
                    { QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK") });
        xprop.waitForFinished(Patience);
        // xprop prints "window id" with the property's value; while the property is not set it
        // prints a message without these words.
        if (xprop.readAllStandardOutput().contains("window id"))
            return true;
        if (windowManager.state() == QProcess::NotRunning) {
            const QString said = QString::fromLocal8Bit(windowManager.readAllStandardError());
            if (restarted) {
                failure = QStringLiteral("openbox ended twice before taking over the display "
                                         "(exit code %1): %2")
                                  .arg(windowManager.exitCode())
                                  .arg(said);
                return false;
            }
            restarted = true;
            if (!startProgram(windowManager, QStringLiteral("openbox"), {}))
                return false;
        }
        // One that hangs half the patience without taking over is started once more too.
        if (!restarted && timer.elapsed() > WindowManagerPatience / 2
            && windowManager.state() == QProcess::Running) {
            // The old process has to be gone first, since a QProcess that is still running cannot
            // be started again. The timer goes on, so the second manager gets only what is left:
            // with a patience of 40 s, the first is killed after 20 s and the second has about 20
            // s.
            restarted = true;
            windowManager.kill();
            windowManager.waitForFinished(Patience);
            if (!startProgram(windowManager, QStringLiteral("openbox"), {}))
                return false;
        }
        if (timer.elapsed() > WindowManagerPatience) {
            failure = QStringLiteral("openbox did not take over the display in %1 s (%2): %3")
                              .arg(WindowManagerPatience / 1000)
                              .arg(windowManager.state() == QProcess::Running
                                           ? QStringLiteral("still running")
                                           : QStringLiteral("ended"))
                              .arg(QString::fromLocal8Bit(windowManager.readAllStandardError()));
            return false;
        }
        pause(100);
    }
}

// Brings the session up in order of need: X server, window manager, buses if asked for, sample
// device, and last the probe, which needs them all. The first step that fails puts its reason in
// failure and returns false; what already runs is left for stop().
bool XSession::start()
{
    // -displayfd: the server picks a free display number and writes it to its stdout.
    xvfb.setProcessChannelMode(QProcess::SeparateChannels);
    // Above 96 dots per inch the screen is twice as wide and twice as high, to leave room for
    // windows that grow with the resolution: 192 gives 2560x2048, while 96 itself still gives
    // 1280x1024.
    QStringList xvfbArguments{ QStringLiteral("-displayfd"),
                               QStringLiteral("1"),
                               QStringLiteral("-screen"),
                               QStringLiteral("0"),
                               dotsPerInch > 96 ? QStringLiteral("2560x2048x24")
                                                : QStringLiteral("1280x1024x24"),
                               QStringLiteral("-nolisten"),
                               QStringLiteral("tcp") };
    // With 0 the option is left out and Xvfb uses its own default resolution.
    if (dotsPerInch > 0)
        xvfbArguments << QStringLiteral("-dpi") << QString::number(dotsPerInch);
    xvfb.start(QStringLiteral("Xvfb"), xvfbArguments);
    if (!xvfb.waitForStarted(Patience)) {
        failure = QStringLiteral("cannot start Xvfb (package xvfb): ") + xvfb.errorString();
        return false;
    }
    QByteArray number;
    QElapsedTimer timer;
    timer.start();
    while (!number.contains('\n') && timer.elapsed() < Patience
           && xvfb.state() == QProcess::Running) {
        xvfb.waitForReadyRead(100);
        number += xvfb.readAllStandardOutput();
    }
    if (!number.contains('\n')) {
        failure = QStringLiteral("Xvfb named no display: ")
                + QString::fromLocal8Bit(xvfb.readAllStandardError());
        return false;
    }
    // "99" and its newline become ":99". All later programs find the server through this, by way
    // of environment().
    display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());

    if (!startWindowManager())
        return false;
    if (accessibility && !startAccessibilityBuses())
        return false;

    device.setProcessChannelMode(QProcess::SeparateChannels);
    // Port 0 lets the system choose a free one, so sessions running side by side do not collide.
    // The real number is read from the device's banner below.
    if (!startProgram(device, TestSupport::sampleDeviceProgram(),
                      QStringList{ QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0") }
                              + (deviceArguments.isEmpty() ? DeviceArguments : deviceArguments)))
        return false;
    QByteArray banner;
    timer.restart();
    static const QRegularExpression listening(
            QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QRegularExpressionMatch match;
    while (!(match = listening.match(QString::fromLocal8Bit(banner))).hasMatch()
           && timer.elapsed() < Patience) {
        device.waitForReadyRead(100);
        // Both channels are collected, so it does not matter on which one the device announces
        // itself.
        banner += device.readAllStandardError() + device.readAllStandardOutput();
    }
    if (!match.hasMatch()) {
        failure = QStringLiteral("the sample device did not say its port: ")
                + QString::fromLocal8Bit(banner);
        return false;
    }
    port = quint16(match.captured(1).toUInt());

    // What the wizard says on stderr shows in the test log.
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.setProcessEnvironment(wizardEnvironment());
    // prlimit sets the limit and becomes the wizard: the process is the same.
    if (addressSpaceLimit > 0)
        probe.start(QStringLiteral("prlimit"),
                    { QStringLiteral("--as=%1").arg(addressSpaceLimit), QStringLiteral("--"),
                      QStringLiteral(TARNWICK_XPROBE_PROGRAM) });
    else
        probe.start(QStringLiteral(TARNWICK_XPROBE_PROGRAM), QStringList());
    if (!probe.waitForStarted(Patience)) {
        failure = QStringLiteral("cannot start the probe: ") + probe.errorString();
        return false;
    }
    QString windows;
    // The search goes by process id, which works with prlimit too because the id stays the same.
    // --sync makes xdotool wait for the window to appear, and xdotool() bounds that wait with
    // Patience.
    if (!xdotool({ QStringLiteral("search"), QStringLiteral("--sync"),
                   QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                   QString::number(probe.processId()) },
                 &windows)) {
        failure = QStringLiteral("the wizard's window did not show");
        return false;
    }
    wizardWindow = windows.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
    // Typed keys go to the window that has the focus, so a test may begin only when the wizard
    // itself reports that it is active.
    if (!waitFor([](const QJsonObject &s) { return s.value(QStringLiteral("active")).toBool(); })) {
        failure = QStringLiteral("the wizard's window did not become active");
        return false;
    }
    return true;
}

// Ends the clients before the servers they depend on, with Xvfb last. Calling it again does
// nothing, as ended processes are skipped.
void XSession::stop()
{
    if (probe.state() != QProcess::NotRunning) {
        // Closing its input ends the probe as a user closing the window would.
        probe.closeWriteChannel();
        // At the end of its input the probe leaves its event loop with code 0 and runs its
        // destructors. It gets ten seconds for that before it is ended by force.
        if (!probe.waitForFinished(10000))
            end(probe);
    }
    end(other);
    end(device);
    end(windowManager);
    // The launcher ends its accessibility bus, whose registry ends with it.
    end(accessibilityLauncher);
    end(sessionBusDaemon);
    end(xvfb);
}

bool XSession::probeRunning() const
{
    return probe.state() == QProcess::Running;
}

// Gives the exit code of a probe that ended normally. Still running after the timeout and ended by
// a crash both give -1. The waiting does not itself ask the probe to end.
int XSession::waitForProbeExit(int timeoutMs)
{
    if (probe.state() != QProcess::NotRunning && !probe.waitForFinished(timeoutMs))
        return -1;
    return probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1;
}

// One line out, one line of JSON back. The line must hold no newline, or the probe would take it
// for two queries and answer twice. A probe that has ended, no answer within Patience and an
// unreadable answer all give an empty object.
QJsonObject XSession::query(const QString &line)
{
    if (probe.state() != QProcess::Running)
        return {};
    probe.write(line.toUtf8() + '\n');
    probe.waitForBytesWritten(1000);
    QElapsedTimer timer;
    timer.start();
    // A long state can arrive in pieces, so this waits for the whole line. Line breaks inside
    // texts are escaped in JSON and cannot cut an answer short.
    while (!probe.canReadLine() && timer.elapsed() < Patience && probe.state() == QProcess::Running)
        probe.waitForReadyRead(50);
    if (!probe.canReadLine())
        return {};
    return QJsonDocument::fromJson(probe.readLine()).object();
}

// {"x":10,"y":20,"w":300,"h":40} becomes QRect(10, 20, 300, 40). An object without "w", such as
// the probe's {} for a widget that is not there or its error answer, becomes an empty rectangle.
QRect XSession::rect(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    if (!object.contains(QStringLiteral("w")))
        return {};
    return QRect(
            object.value(QStringLiteral("x")).toInt(), object.value(QStringLiteral("y")).toInt(),
            object.value(QStringLiteral("w")).toInt(), object.value(QStringLiteral("h")).toInt());
}

QRect XSession::geometry(const QString &key)
{
    return rect(query(QStringLiteral("geom ") + key));
}

// The condition is tried before the deadline is checked, so it is tried at least once, even with a
// timeout of 0, and once more after the last pause. A probe that ends cuts the waiting short.
bool XSession::waitFor(const std::function<bool(const QJsonObject &)> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (condition(state()))
            return true;
        if (timer.elapsed() > timeoutMs || probe.state() != QProcess::Running)
            return false;
        pause(20);
    }
}

// Returns the first rectangle that is not empty. After the timeout it returns the last, empty one,
// so the caller has to test isEmpty() before clicking there.
QRect XSession::waitForGeometry(const QString &key, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const QRect found = geometry(key);
        if (!found.isEmpty() || timer.elapsed() > timeoutMs || probe.state() != QProcess::Running)
            return found;
        pause(20);
    }
}

// Unlike run(), this fills output even when xdotool exits with an error code.
bool XSession::xdotool(const QStringList &arguments, QString *output)
{
    const QString command = arguments.value(0);
    // Counts the commands sent that use the mouse, whether or not they succeed. One click() of
    // this class adds three: mousemove, mousedown and mouseup.
    if (command.startsWith(QLatin1String("mouse")) || command == QLatin1String("click"))
        ++mouse;
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForStarted(Patience) || !process.waitForFinished(Patience))
        return false;
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The point is in screen coordinates, as geometry() returns them.
bool XSession::click(const QPoint &point)
{
    // The pointer rests on the spot first, so the widget sees it enter as a user's would, and
    // the button stays down a moment, as a finger holds it: the program sees the press and
    // the release in separate passes of its event loop.
    if (!xdotool({ QStringLiteral("mousemove"), QString::number(point.x()),
                   QString::number(point.y()) })
        || !xdotool({ QStringLiteral("mousedown"), QStringLiteral("1") }))
        return false;
    pause(80);
    return xdotool({ QStringLiteral("mouseup"), QStringLiteral("1") });
}

// The keys go to whichever window has the focus. At 12 ms a key, 1000 characters take about 12 s,
// and the whole text has to fit into Patience.
bool XSession::type(const QString &text)
{
    return xdotool(
            { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("12"), text });
}

// Takes one key or one combination in xdotool's names, such as "Tab" or "shift+Tab"; it is passed
// on as a single argument.
bool XSession::key(const QString &keys)
{
    return xdotool({ QStringLiteral("key"), keys });
}

// Takes the focus away from the wizard. The first call starts a second program; later calls use
// its window again, and start a new one only if that program has ended.
bool XSession::activateOtherWindow()
{
    if (other.state() == QProcess::NotRunning) {
        if (!startProgram(other, QStringLiteral("xmessage"),
                          { QStringLiteral("-title"), QStringLiteral("tarnwick-test-other"),
                            QStringLiteral("-geometry"), QStringLiteral("+1000+20"),
                            QStringLiteral("another program") }))
            return false;
        QString windows;
        // xdotool reads the name as a regular expression, so the anchors keep it to windows with
        // exactly this title.
        if (!xdotool({ QStringLiteral("search"), QStringLiteral("--sync"),
                       QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                       QStringLiteral("^tarnwick-test-other$") },
                     &windows))
            return false;
        otherWindow = windows.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
    }
    // Two waits for two programs: --sync waits until the window manager has switched, and
    // waitFor() until the wizard has noticed that it lost the focus.
    return xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), otherWindow })
            && waitFor([](const QJsonObject &s) {
                   return !s.value(QStringLiteral("active")).toBool();
               });
}

// Needs the window id that start() stored.
bool XSession::activateWizard()
{
    return xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), wizardWindow })
            && waitFor([](const QJsonObject &s) {
                   return s.value(QStringLiteral("active")).toBool();
               });
}

// The picture shows the whole screen, with window frames and open popups, and comes as PNG through
// stdout without a file. If the tool fails or its output is no picture, the image is null.
QImage XSession::screenshot()
{
    QProcess import;
    import.setProcessEnvironment(environment());
    import.start(QStringLiteral("import"),
                 { QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-") });
    if (!import.waitForFinished(Patience))
        return {};
    return QImage::fromData(import.readAllStandardOutput(), "PNG");
}
