// SPDX-License-Identifier: Apache-2.0
#include "app/commandline.h"
#include "app/mainwindow.h"
#include "app/screenreader.h"
#include "app/stylesheet.h"
#include "app/translation.h"
#include "app/version.h"
#include "panels/livetextaccessible.h"

#include <QApplication>
#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace {

// Qt's messages while the application object is being made. Without a display Qt ends the
// process with a fatal message and an abort; the user gets one line of ours instead. Other
// messages are held and passed on once the application stands.
struct HeldMessage
{
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

QList<HeldMessage> heldMessages;
QtMessageHandler previousHandler = nullptr;

void startupMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        std::fputs("tarnwick: cannot open its window: no display was found. Start it from a "
                   "desktop session (DISPLAY or WAYLAND_DISPLAY set).\n",
                   stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    heldMessages.append({ type, QByteArray(context.file), context.line,
                          QByteArray(context.function), QByteArray(context.category), text });
}

void passOnHeldMessages()
{
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage &held : qAsConst(heldMessages)) {
        const QMessageLogContext context(
                held.file.isNull() ? nullptr : held.file.constData(), held.line,
                held.function.isNull() ? nullptr : held.function.constData(),
                held.category.isNull() ? nullptr : held.category.constData());
        qt_message_output(held.type, context, held.text);
    }
    heldMessages.clear();
}

// --help, --version and a refused command line need no display: a core application is enough
// to print them in the user's language.
int answerWithoutWindow(int argc, char *argv[], const CommandLine &commandLine)
{
    QCoreApplication app(argc, argv);
    installTranslations();
    const QString program = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    switch (commandLine.action) {
    case CommandLine::ShowHelp:
        std::fputs(commandLineHelp(program).toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::ShowVersion:
        std::printf("tarnwick %s\n", TARNWICK_DISPLAY_VERSION);
        return 0;
    case CommandLine::Refuse:
    case CommandLine::Run:
        break;
    }
    std::fprintf(stderr, "%s: %s\n%s\n", qPrintable(program), qPrintable(commandLine.error),
                 qPrintable(QCoreApplication::translate("CommandLine",
                                                        "Try '%1 --help' for more information.")
                                    .arg(program)));
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine commandLine = parseCommandLine(arguments);
    if (commandLine.action != CommandLine::Run)
        return answerWithoutWindow(argc, argv, commandLine);

    previousHandler = qInstallMessageHandler(startupMessageHandler);
    QApplication app(argc, argv);
    passOnHeldMessages();
    QCoreApplication::setApplicationName(QStringLiteral("tarnwick"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARNWICK_DISPLAY_VERSION));
    // Ties the window to the installed desktop entry (its icon and name on Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tarnwick.Tarnwick"));
    installTranslations();
    installApplicationTheme();
    LiveTextAccessible::install();
    // Decided now, while the reader that started the program is the one that reads it.
    screenReaderActiveAtStart();

    MainWindow window;
    window.show();
    return app.exec();
}
