// SPDX-License-Identifier: Apache-2.0
#pragma once

// One real X session for a test: its own Xvfb (a free display number chosen by the server),
// openbox as window manager, the sample device on a free loopback port and the wizard (the
// probe program showing the real main window). Input goes through xdotool only; the probe
// tells where widgets are and what the wizard holds.

#include <QImage>
#include <QJsonObject>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class XSession
{
public:
    XSession() = default;
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    // Before start(): a variable of the wizard's environment (locale, home folder...), and the
    // sample device's arguments after its --listen address (by default the sample receipts at
    // once, then nothing for ten minutes).
    void setWizardEnvironment(const QString &name, const QString &value);
    void setDeviceArguments(const QStringList &arguments);

    // The programs a session needs (Xvfb, openbox, xdotool, xprop, import) that are not
    // installed.
    static QStringList missingTools();
    // Before start(): the session gets a D-Bus session bus and an accessibility bus of its own,
    // started before the wizard and announced on the screen, with a screen reader said to be on;
    // readers (the AT-SPI tools) then see the wizard.
    void setAccessibility(bool on) { accessibility = on; }
    // The programs an accessible session needs that are not installed.
    static QStringList missingAccessibilityTools();
    // The environment of a program in the session (its display and buses).
    QProcessEnvironment programEnvironment() const { return environment(); }

    // Starts everything; on failure says why in error().
    bool start();
    // Before start(): the screen's density in dots per inch (Xvfb's own default otherwise); a
    // dense screen is also larger, so that the scaled window fits.
    void setDotsPerInch(int dpi) { dotsPerInch = dpi; }
    // Before start(): the wizard runs under this limit of its address space (prlimit --as).
    void setAddressSpaceLimit(qint64 bytes) { addressSpaceLimit = bytes; }
    void stop();
    QString error() const { return failure; }
    QString displayName() const { return display; }
    qint64 wizardProcessId() const { return probe.processId(); }
    quint16 devicePort() const { return port; }

    // One query to the probe; an empty object when it does not answer.
    QJsonObject query(const QString &line);
    QJsonObject state() { return query(QStringLiteral("state")); }
    // A widget's rectangle on the screen (see the probe's keys); empty when it is not shown.
    QRect geometry(const QString &key);
    static QRect rect(const QJsonValue &value);

    // How long a step may take before it counts as never happening: a poll returns as soon as
    // its condition holds, so this only has to outlast the slowest step on two loaded cores
    // under the sanitizers.
    static constexpr int Patience = 30000;
    // How long a loaded machine may take to hand the display to the window manager.
    static constexpr int WindowManagerPatience = 120000;

    // Polls the probe's state until the condition holds; false after the timeout.
    bool waitFor(const std::function<bool(const QJsonObject &)> &condition,
                 int timeoutMs = Patience);
    // Polls a widget's rectangle until it is shown.
    QRect waitForGeometry(const QString &key, int timeoutMs = Patience);

    // Real X input.
    bool xdotool(const QStringList &arguments, QString *output = nullptr);
    bool click(const QPoint &point);
    bool click(const QRect &rect) { return click(rect.center()); }
    bool type(const QString &text);
    bool key(const QString &keys);
    // How many mouse commands went to the display, for tests that must do without.
    int mouseCommands() const { return mouse; }

    // Makes another program's window the active one, as a user switching programs does,
    // and back to the wizard.
    bool activateOtherWindow();
    bool activateWizard();

    QImage screenshot();
    // Runs an X client (xprop, xwininfo...) on this display; false when it fails.
    bool runOnDisplay(const QString &program, const QStringList &arguments, QString *output);
    bool probeRunning() const;
    // Waits for the probe to end (the wizard closed its window); its exit code, or -1.
    int waitForProbeExit(int timeoutMs = Patience);
    // The wizard's main window (an X window id for xdotool).
    QString wizardWindowId() const { return wizardWindow; }

private:
    QProcessEnvironment environment() const;
    QProcessEnvironment wizardEnvironment() const;
    bool startProgram(QProcess &process, const QString &program, const QStringList &arguments);
    bool startWindowManager();
    bool startAccessibilityBuses();
    bool run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr);

    QString failure;
    QString display;
    int dotsPerInch = 0;
    quint16 port = 0;
    qint64 addressSpaceLimit = 0;
    int mouse = 0;
    QString wizardWindow;
    QProcessEnvironment wizardExtra;
    QStringList deviceArguments;
    bool accessibility = false;
    QString sessionBus;
    std::unique_ptr<QTemporaryDir> runtimeFolder;
    QProcess sessionBusDaemon;
    QProcess accessibilityLauncher;
    QString otherWindow;
    QProcess xvfb;
    QProcess windowManager;
    QProcess device;
    QProcess probe;
    QProcess other;
};
