// SPDX-License-Identifier: Apache-2.0
// tarnwick-device: a sample Transaction Device. It sends a receipt stream, as a register's
// printer port would, to every TCP client that connects, or into a pseudo-terminal that
// stands in for a serial port.

#include "app/version.h"
#include "model/terminaltext.h"
#include "tarnwick-device/ptystream.h"
#include "tarnwick-device/tcpclientstream.h"

#include <QCommandLineParser>
#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int MaxChunkBytes = 1024 * 1024;
constexpr int MaxIntervalMs = 24 * 60 * 60 * 1000;
const char *const BuiltInSample = ":/tarnwick-device/receipts-utf8.txt";

[[noreturn]] void fail(const QString &message, int code = 1)
{
    // Messages quote file names and addresses, which reach the terminal only as text.
    std::fprintf(stderr, "tarnwick-device: %s\n", terminalText(message).toUtf8().constData());
    std::fflush(stderr);
    std::exit(code);
}

[[noreturn]] void usageError(const QString &message)
{
    fail(message + QStringLiteral(" (see --help)"), 2);
}

int intOption(const QCommandLineParser &parser, const QString &name, int min, int max)
{
    bool ok = false;
    const QString text = parser.value(name);
    const int value = text.toInt(&ok);
    if (!ok || value < min || value > max)
        usageError(QStringLiteral("--%1 wants a whole number from %2 to %3, not '%4'.")
                           .arg(name)
                           .arg(min)
                           .arg(max)
                           .arg(text));
    return value;
}

struct ListenAddress
{
    QHostAddress host;
    quint16 port = 0;
};

// HOST:PORT with a dotted IPv4 address, "localhost", or an IPv6 address in brackets.
ListenAddress parseListenAddress(const QString &text)
{
    QString host;
    QString port;
    if (text.startsWith(QLatin1Char('['))) {
        const int close = text.indexOf(QLatin1String("]:"));
        if (close > 0) {
            host = text.mid(1, close - 1);
            port = text.mid(close + 2);
        }
    } else {
        const int colon = text.lastIndexOf(QLatin1Char(':'));
        if (colon > 0 && text.indexOf(QLatin1Char(':')) == colon) {
            host = text.left(colon);
            port = text.mid(colon + 1);
        }
    }

    ListenAddress address;
    if (host == QLatin1String("localhost"))
        address.host = QHostAddress(QHostAddress::LocalHost);
    else if (!host.isEmpty())
        address.host = QHostAddress(host);
    bool ok = false;
    const uint portNumber = port.toUInt(&ok);
    if (address.host.isNull() || !ok || portNumber > 65535)
        usageError(QStringLiteral("--listen wants HOST:PORT, such as 127.0.0.1:9100, not '%1'.")
                           .arg(text));
    address.port = static_cast<quint16>(portNumber);
    return address;
}

QString hostPort(const QHostAddress &host, quint16 port)
{
    const QString name = host.protocol() == QAbstractSocket::IPv6Protocol
            ? QStringLiteral("[%1]").arg(host.toString())
            : host.toString();
    return QStringLiteral("%1:%2").arg(name).arg(port);
}

// The printer streams built in besides the default sample, by the names --sample takes.
QStringList builtInSampleNames()
{
    QStringList names;
    const QStringList files =
            QDir(QStringLiteral(":/tarnwick-device")).entryList({ QStringLiteral("*.bin") });
    for (const QString &file : files)
        names << file.chopped(4);
    return names;
}

// A timing file: one arrival per line, "OFFSET MILLISECONDS", both ascending; blank lines and
// lines starting with # are skipped.
QVector<QPair<qint64, qint64>> readSchedule(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    QVector<QPair<qint64, qint64>> schedule;
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        bool offsetOk = false;
        bool timeOk = false;
        const qint64 offset = fields.value(0).toLongLong(&offsetOk);
        const qint64 time = fields.value(1).toLongLong(&timeOk);
        if (fields.size() != 2 || !offsetOk || !timeOk || offset < 0 || time < 0
            || (!schedule.isEmpty()
                && (offset < schedule.constLast().first || time < schedule.constLast().second)))
            usageError(QStringLiteral("%1, line %2: want \"OFFSET MILLISECONDS\", both ascending, "
                                      "not '%3'.")
                               .arg(path)
                               .arg(lineNumber)
                               .arg(QString::fromUtf8(line)));
        schedule.append({ offset, time });
    }
    if (schedule.isEmpty())
        usageError(QStringLiteral("%1 holds no arrival times.").arg(path));
    return schedule;
}

// What the command line asks for.
struct DeviceOptions
{
    StreamPacer::Settings stream; // everything but the data, which openStream() fills in
    bool usePty = false;
    ListenAddress address; // unless usePty
    bool fromFile = false;
    QString path; // the file, or the built-in sample's resource path
};

DeviceOptions parseOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
            "Sample Transaction Device: sends a stream of receipts to every TCP client that "
            "connects,\n"
            "each client from the start, or writes it into a pseudo-terminal (--pty). Without "
            "--file it\n"
            "sends its built-in sample, the UTF-8 receipts. Runs until stopped (Ctrl+C)."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({ QStringLiteral("listen"),
                       QStringLiteral("Address and port to accept clients on (default: "
                                      "127.0.0.1:9100; port 0: any free port)."),
                       QStringLiteral("HOST:PORT"), QStringLiteral("127.0.0.1:9100") });
    parser.addOption({ QStringLiteral("chunk"),
                       QStringLiteral("Bytes sent per step (default: 64)."),
                       QStringLiteral("BYTES"), QStringLiteral("64") });
    parser.addOption({ QStringLiteral("interval"),
                       QStringLiteral("Milliseconds between steps (default: 200)."),
                       QStringLiteral("MS"), QStringLiteral("200") });
    parser.addOption(
            { QStringLiteral("loop"),
              QStringLiteral("Send the stream over and over; without it each client gets one copy "
                             "and is then disconnected.") });
    parser.addOption(
            { QStringLiteral("hold"),
              QStringLiteral(
                      "After the one copy keep the connection open instead of hanging up, so that "
                      "a client which reconnects after a hang-up (as the wizard does) gets the "
                      "stream only once.") });
    parser.addOption(
            { QStringLiteral("file"),
              QStringLiteral("Send the bytes of this file instead of the built-in sample."),
              QStringLiteral("PATH") });
    parser.addOption(
            { QStringLiteral("timing"),
              QStringLiteral("Send the file with the pacing it arrived with: the arrival times "
                             "the wizard saved beside it (CAPTURE.times; lines \"OFFSET "
                             "MILLISECONDS\"). Replaces --chunk and --interval."),
              QStringLiteral("TIMES") });
    parser.addOption({ QStringLiteral("sample"),
                       QStringLiteral("Send one of the built-in printer streams: %1.")
                               .arg(builtInSampleNames().join(QStringLiteral(", "))),
                       QStringLiteral("NAME") });
    parser.addOption(
            { QStringLiteral("pty"),
              QStringLiteral("Instead of listening, open a pseudo-terminal, print the path of its "
                             "terminal side and write the stream there.") });

    if (!parser.parse(arguments))
        usageError(parser.errorText());
    // Qt's own handling prints --help-all with its standard options and ends the program.
    if (parser.isSet(QStringLiteral("help-all")))
        parser.process(arguments);
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    if (!parser.positionalArguments().isEmpty())
        usageError(QStringLiteral("Unexpected argument '%1'.")
                           .arg(parser.positionalArguments().constFirst()));

    DeviceOptions options;
    options.usePty = parser.isSet(QStringLiteral("pty"));
    if (options.usePty && parser.isSet(QStringLiteral("listen")))
        usageError(QStringLiteral("--pty and --listen cannot be used together."));
    options.stream.chunkSize = intOption(parser, QStringLiteral("chunk"), 1, MaxChunkBytes);
    options.stream.intervalMs = intOption(parser, QStringLiteral("interval"), 0, MaxIntervalMs);
    options.stream.loop = parser.isSet(QStringLiteral("loop"));
    options.stream.hold = parser.isSet(QStringLiteral("hold"));
    if (!options.usePty)
        options.address = parseListenAddress(parser.value(QStringLiteral("listen")));
    options.fromFile = parser.isSet(QStringLiteral("file"));
    options.path = options.fromFile ? parser.value(QStringLiteral("file"))
                                    : QString::fromLatin1(BuiltInSample);
    if (parser.isSet(QStringLiteral("timing")))
        options.stream.schedule = readSchedule(parser.value(QStringLiteral("timing")));
    if (parser.isSet(QStringLiteral("sample"))) {
        if (options.fromFile)
            usageError(QStringLiteral("--sample and --file cannot be used together."));
        const QString name = parser.value(QStringLiteral("sample"));
        if (!builtInSampleNames().contains(name))
            usageError(QStringLiteral("Unknown sample '%1'; the samples are: %2.")
                               .arg(name, builtInSampleNames().join(QStringLiteral(", "))));
        options.fromFile = true;
        options.path = QStringLiteral(":/tarnwick-device/") + name + QStringLiteral(".bin");
    }
    return options;
}

// Where the bytes to send live for as long as the device runs.
struct StreamSource
{
    QFile file;
    QByteArray contents;
};

// A saved capture may be larger than fits in one byte array: it is read chunk by chunk as it
// is sent, any size, and never mapped, so a file cut short while it is served only ends that
// copy early. A pipe or a resource is read whole instead.
void openStream(const QString &path, StreamSource &source, StreamPacer::Settings &settings)
{
    source.file.setFileName(path);
    // Opening a FIFO waits for a writer, and it is read to its end before the device listens:
    // say so rather than sit there silently.
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode)) {
        std::fprintf(stderr,
                     "tarnwick-device: %s is a FIFO; waiting for a program to write into it and "
                     "close it, then listening\n",
                     terminalText(path).toUtf8().constData());
        std::fflush(stderr);
    }
    // Unbuffered: each stream reads its chunks at its own position, straight from the file.
    if (!source.file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        fail(QStringLiteral("cannot read %1: %2").arg(path, source.file.errorString()));
    if (!source.file.isSequential() && !path.startsWith(QLatin1Char(':'))) {
        settings.file = &source.file;
        settings.size = source.file.size();
    } else {
        source.contents = source.file.readAll();
        if (source.file.error() != QFileDevice::NoError)
            fail(QStringLiteral("cannot read %1: %2").arg(path, source.file.errorString()));
        settings.data = source.contents.constData();
        settings.size = source.contents.size();
    }
    if (settings.size == 0)
        fail(QStringLiteral("%1 is empty; there is nothing to send.").arg(path));
}

int servePseudoTerminal(QCoreApplication &app, const StreamPacer::Settings &settings)
{
    auto *stream = new PtyStream(settings, &app);
    if (!stream->open())
        fail(stream->errorString());
    // Only the path goes to stdout, so that a script can read it as one line.
    std::printf("%s\n", qPrintable(stream->terminalPath()));
    std::fflush(stdout);
    stream->start();
    return app.exec();
}

int serveTcp(QCoreApplication &app, const DeviceOptions &options)
{
    QTcpServer server;
    if (!server.listen(options.address.host, options.address.port))
        fail(QStringLiteral("cannot listen on %1: %2")
                     .arg(hostPort(options.address.host, options.address.port),
                          server.errorString()));
    const StreamPacer::Settings &settings = options.stream;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, &settings] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            auto *stream = new TcpClientStream(socket, settings);
            stream->start();
        }
    });

    const QString source = options.fromFile ? options.path : QStringLiteral("the built-in sample");
    std::printf("tarnwick-device: listening on %s, sending %s (%lld bytes) in %d-byte chunks every "
                "%d ms%s\n",
                qPrintable(hostPort(server.serverAddress(), server.serverPort())),
                terminalText(source).toUtf8().constData(), static_cast<long long>(settings.size),
                settings.chunkSize, settings.intervalMs,
                settings.loop           ? ", looping"
                        : settings.hold ? ", once per client, then holding the line"
                                        : ", once per client");
    std::fflush(stdout);
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarnwick-device"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARNWICK_DISPLAY_VERSION));

    // A client that vanishes while data is queued for it must not take the device down.
    std::signal(SIGPIPE, SIG_IGN);

    DeviceOptions options = parseOptions(QCoreApplication::arguments());
    StreamSource source;
    openStream(options.path, source, options.stream);
    return options.usePty ? servePseudoTerminal(app, options.stream) : serveTcp(app, options);
}
