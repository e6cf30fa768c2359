// SPDX-License-Identifier: Apache-2.0
// The wizard on a real X server (Xvfb with openbox), driven only through real input (xdotool):
// focus, popups and scrolling behave there as they do for a user, unlike offscreen. Each test
// function runs in its own X session; the probe program reports geometry and the rule set.

#include "xsession.h"

#include "model/connectionsettings.h"
#include "support/imagecompare.h"
#include "support/paths.h"
#include "support/testmain.h"
#include "wizard/wizardflow.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonArray>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A limit under which the text-document views ran out of memory in a 300 MB dump.
constexpr qint64 AddressSpaceLimit = 1200 * 1000 * 1000;

enum Page {
    Welcome = 0,
    TcpInfo = 1,
    SerialInfo = 2,
    RetrieveData = 3,
    NoData = 4,
    DataDefinition = 5,
    Confirm = 6,
    Congrats = 7
};
enum Action { Linebreak = 0, Ignore = 1, Text = 2 };

const QString StartWord[] = { QStringLiteral("Start"), QStringLiteral("End"),
                              QStringLiteral("Canceled") };

// The lines of the sample receipts that hold no control character, as a view shows them.
QStringList plainReceiptLines()
{
    const QByteArray bytes = TestSupport::readAllOf(
            TestSupport::sourcePath(QStringLiteral("samples/receipts-utf8.txt")));
    const QString text = QString::fromUtf8(bytes.constData(), bytes.size()); // past NUL bytes
    QStringList lines;
    for (const QString &line : text.split(QStringLiteral("\r\n"))) {
        const bool plain = std::none_of(line.cbegin(), line.cend(),
                                        [](QChar c) { return c.unicode() < 0x20; });
        if (plain && line.trimmed().size() >= 8)
            lines.append(line);
    }
    return lines;
}

// The node on show with this name and role in what atspi_walk.py read (a view's label has the
// view's name).
QJsonObject showingNode(const QJsonArray &nodes, const QString &name, const QString &role)
{
    for (const QJsonValue &value : nodes) {
        const QJsonObject node = value.toObject();
        if (node.value(QStringLiteral("showing")).toBool()
            && node.value(QStringLiteral("name")).toString() == name
            && node.value(QStringLiteral("role")).toString() == role)
            return node;
    }
    return QJsonObject();
}

bool holdsOneOf(const QString &text, const QStringList &lines)
{
    return std::any_of(lines.cbegin(), lines.cend(),
                       [&text](const QString &line) { return text.contains(line); });
}

int page(const QJsonObject &state)
{
    return state.value(QStringLiteral("page")).toInt();
}

QString editor(const QJsonObject &state)
{
    return state.value(QStringLiteral("editor")).toString();
}

int announcements(const QJsonObject &state)
{
    return state.value(QStringLiteral("announcements")).toInt();
}

QString cell(const QJsonObject &state, int row, int column)
{
    return state.value(QStringLiteral("cells")).toArray().at(row).toArray().at(column).toString();
}

int rowCount(const QJsonObject &state)
{
    return state.value(QStringLiteral("cells")).toArray().size();
}

QJsonObject rule(const QJsonObject &state, int index)
{
    const QJsonArray rules = state.value(QStringLiteral("rules")).toArray();
    return rules.at(index < 0 ? rules.size() + index : index).toObject();
}

int markerType(const QJsonObject &state, int row)
{
    return state.value(QStringLiteral("markers"))
            .toArray()
            .at(row)
            .toObject()
            .value(QStringLiteral("type"))
            .toInt();
}

QString actionDescription(int action, const QString &replacement)
{
    switch (action) {
    case Linebreak:
        return QStringLiteral("Mark as linebreak");
    case Ignore:
        return QStringLiteral("Mark as ignored");
    default:
        return QStringLiteral("Mark as text(\"%1\")").arg(replacement);
    }
}

QString markerDescription(int row, int type)
{
    return (type == 0 ? QStringLiteral("String used as ")
                      : QStringLiteral("Regular Expression used as "))
            + StartWord[row] + QStringLiteral(" of transaction");
}

// An opened list stands beside its box, a few pixels away, never over it.
bool besideBox(const QRect &list, const QRect &box)
{
    const bool below = list.top() > box.bottom() && list.top() - box.bottom() <= 5;
    const bool above = list.bottom() < box.top() && box.top() - list.bottom() <= 5;
    return below || above;
}

double luminance(QRgb rgb)
{
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb))
            + 0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The most frequent colour of an area.
QRgb dominantColour(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    }
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return best;
}

// Pixels of the raw panel's marker highlight: bold text in pure blue.
int bluePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qBlue(p) > 200 && qRed(p) < 90 && qGreen(p) < 90)
                ++count;
        }
    }
    return count;
}

QString message(const QJsonObject &state, const char *name)
{
    return state.value(QStringLiteral("messages")).toObject().value(QLatin1String(name)).toString();
}

QString markerProblem(const QJsonObject &state, int row)
{
    return state.value(QStringLiteral("markerProblems")).toArray().at(row).toString();
}

// Pixels of the theme's invalid red, as the problem frame and the problem lines show it.
int redPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) < 140 && qBlue(p) < 140)
                ++count;
        }
    }
    return count;
}

bool hasWindowTitled(const QJsonObject &state, const QString &title)
{
    for (const QJsonValue &window : state.value(QStringLiteral("windows")).toArray()) {
        if (window.toObject().value(QStringLiteral("title")).toString() == title)
            return true;
    }
    return false;
}

// The theme's faces of the bar's right-hand button (Next, Yes, Finish). Xvfb at 24 bits shows
// the style sheet's flat fills as they are; 4 units per channel leave room for a server that
// rounds, and stay far below the difference between the two faces.
const QRgb EnabledFace = 0x4BAEFA;
const QRgb DisabledFace = 0xDDE3E9;
const int FaceTolerance = 4;

// A capture as a counter's printer might send it: NUL bytes, invalid UTF-8, every byte value.
QByteArray captureBytes()
{
    QByteArray data("\x1b@STORE 7\r\nCaf\xc3\xa9 ");
    data += QByteArray(2, '\0');
    data += QByteArray(" 2.50\r\nbad \x80 \xc0\xaf \xff\xfe \xe2\x82\r\nTOTAL 2.50\r\n\x1dVA\x03");
    for (int byte = 0; byte < 256; ++byte)
        data += char(byte);
    return data;
}

// A device on a free loopback port that sends numbered lines (with ESC, NUL and 0xFF in each)
// in its own thread, 10 lines every 200 ms, and notes when each byte went out. That is slow
// enough that a write buffer of the usual 16 KB left unflushed would hold the whole run.
class NumberedSender
{
public:
    using Clock = std::chrono::steady_clock;

    NumberedSender()
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0
            || ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(listener, 1) != 0
            || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        listeningPort = ntohs(address.sin_port);
        worker = std::thread([this] { serve(); });
    }
    ~NumberedSender() { close(); }
    NumberedSender(const NumberedSender &) = delete;
    NumberedSender &operator=(const NumberedSender &) = delete;

    quint16 port() const { return listeningPort; }

    QByteArray sent() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return bytes;
    }

    // How many bytes had gone out by that moment.
    qsizetype sentBy(Clock::time_point moment) const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        qsizetype count = 0;
        for (const auto &mark : marks) {
            if (mark.first <= moment)
                count = mark.second;
        }
        return count;
    }

    void close()
    {
        running = false;
        if (worker.joinable())
            worker.join();
        if (listener >= 0)
            ::close(listener);
        listener = -1;
    }

private:
    void serve()
    {
        pollfd waiting{ listener, POLLIN, 0 };
        int client = -1;
        while (running && client < 0) {
            if (::poll(&waiting, 1, 100) > 0)
                client = ::accept(listener, nullptr, nullptr);
        }
        int line = 0;
        while (running && client >= 0) {
            QByteArray piece;
            for (int i = 0; i < 10; ++i, ++line)
                piece += QByteArray("LINE ") + QByteArray::number(line).rightJustified(8, '0')
                        + QByteArray(" \x1b\x00\xff payload\r\n", 14);
            for (qsizetype done = 0; done < piece.size();) {
                const ssize_t n =
                        ::send(client, piece.constData() + done, piece.size() - done, MSG_NOSIGNAL);
                if (n <= 0) {
                    ::close(client);
                    return;
                }
                done += n;
            }
            {
                const std::lock_guard<std::mutex> lock(mutex);
                bytes += piece;
                marks.emplace_back(Clock::now(), bytes.size());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        if (client >= 0)
            ::close(client);
    }

    int listener = -1;
    quint16 listeningPort = 0;
    std::atomic<bool> running{ true };
    std::thread worker;
    mutable std::mutex mutex;
    QByteArray bytes;
    std::vector<std::pair<Clock::time_point, qsizetype>> marks;
};

} // namespace

class TestXDisplay : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<XSession> x;
    QString sessionOwner;
    std::unique_ptr<QTemporaryDir> work;

    // Fails the test (returning false) with the reason when a step does not work.
#define XSTEP(expr)                                                                                \
  do {                                                                                             \
    if (!(expr)) {                                                                                 \
      QTest::qFail(#expr, __FILE__, __LINE__);                                                     \
      return false;                                                                                \
    }                                                                                              \
  } while (false)

    // What a test function needs of its session besides the defaults.
    void prepareSession(XSession &session, const QString &function)
    {
        if (function == QLatin1String("survivesAnAddressSpaceLimit"))
            session.setAddressSpaceLimit(AddressSpaceLimit);
        if (function == QLatin1String("denseScreen"))
            session.setDotsPerInch(192);
        if (function == QLatin1String("screenReaderReads"))
            session.setAccessibility(true);
        if (function == QLatin1String("portSeparators")) {
            // The row's name is the locale.
            const QString locale = QString::fromLatin1(QTest::currentDataTag());
            for (const char *name : { "LC_ALL", "LANG", "LC_NUMERIC" })
                session.setWizardEnvironment(QLatin1String(name), locale);
        } else if (function == QLatin1String("saveCapture")) {
            work = std::make_unique<QTemporaryDir>();
            QFile capture(work->filePath(QStringLiteral("at-the-counter.bin")));
            if (capture.open(QIODevice::WriteOnly))
                capture.write(captureBytes());
            // The file dialog opens in the home folder: the test's own.
            session.setWizardEnvironment(QStringLiteral("HOME"), work->path());
            session.setDeviceArguments({ QStringLiteral("--file"), capture.fileName(),
                                         QStringLiteral("--hold"), QStringLiteral("--chunk"),
                                         QStringLiteral("4096"), QStringLiteral("--interval"),
                                         QStringLiteral("0") });
        } else if (function == QLatin1String("loadSettingsWithTheConnection")) {
            // The file dialog opens in a home folder of the test's own; the recent files are
            // kept in its configuration folder.
            work = std::make_unique<QTemporaryDir>();
            session.setWizardEnvironment(QStringLiteral("HOME"), work->path());
            session.setWizardEnvironment(QStringLiteral("XDG_CONFIG_HOME"),
                                         work->filePath(QStringLiteral(".config")));
        } else if (function == QLatin1String("captureFile")) {
            // The capture goes to the documents folder of a home folder of the test's own.
            work = std::make_unique<QTemporaryDir>();
            session.setWizardEnvironment(QStringLiteral("HOME"), work->path());
            session.setWizardEnvironment(QStringLiteral("XDG_CONFIG_HOME"),
                                         work->filePath(QStringLiteral(".config")));
        } else if (function == QLatin1String("suggestedEncodings")) {
            // The bakery's printer stream at once: it selects its code table itself.
            session.setDeviceArguments(
                    { QStringLiteral("--sample"), QStringLiteral("printer-bakery-latin1"),
                      QStringLiteral("--hold"), QStringLiteral("--chunk"), QStringLiteral("4096"),
                      QStringLiteral("--interval"), QStringLiteral("0") });
        } else if (function == QLatin1String("suggestWhileDataArrive")) {
            // The bakery's stream over and over as fast as it goes: megabytes to propose from.
            session.setDeviceArguments(
                    { QStringLiteral("--sample"), QStringLiteral("printer-bakery-latin1"),
                      QStringLiteral("--loop"), QStringLiteral("--chunk"), QStringLiteral("65536"),
                      QStringLiteral("--interval"), QStringLiteral("1") });
        } else if (function == QLatin1String("viewsKeepPlace")) {
            // The sample receipts over and over, 1 KB every 10 ms.
            session.setDeviceArguments({ QStringLiteral("--loop"), QStringLiteral("--chunk"),
                                         QStringLiteral("1024"), QStringLiteral("--interval"),
                                         QStringLiteral("10") });
        }
    }

    QImage crop(const QRect &area)
    {
        return x->screenshot().copy(area);
    }

    // The right-hand bar button's face: its most frequent colour.
    QRgb rightButtonFace(const QString &caption)
    {
        const QRect button = x->waitForGeometry(QStringLiteral("button=") + caption);
        return button.isEmpty() ? 0 : dominantColour(crop(button));
    }

    // Right click on the retrieve page's data area, the menu's last entry ("Save Received
    // Data…") by keys, the path typed into the file dialog.
    bool saveThroughMenu(const QString &path)
    {
        const QRect area = x->waitForGeometry(QStringLiteral("viewportof=LiveTextView"));
        XSTEP(!area.isEmpty());
        XSTEP(x->xdotool({ QStringLiteral("mousemove"), QString::number(area.center().x()),
                           QString::number(area.center().y()) }));
        XSTEP(x->xdotool({ QStringLiteral("click"), QStringLiteral("3") }));
        XSTEP(x->waitFor([](const QJsonObject &s) { return s.value("popup").toBool(); }));
        XSTEP(x->key(QStringLiteral("Up")));
        XSTEP(x->key(QStringLiteral("Return")));
        XSTEP(x->waitFor([](const QJsonObject &s) {
            return s.value("modal").toString().startsWith(QLatin1String("QFileDialog"))
                    && s.value("modalTitle").toString() == QLatin1String("Save Received Data");
        }));
        QTest::qWait(300);
        XSTEP(x->key(QStringLiteral("ctrl+a")));
        XSTEP(x->type(path));
        XSTEP(x->key(QStringLiteral("Return")));
        return true;
    }

    // A dialog is there before the window manager gives it the focus; on a loaded machine a key
    // sent in between goes to no window.
    bool modalHasFocus()
    {
        return x->waitFor([](const QJsonObject &s) {
            const QString title = s.value("modalTitle").toString();
            return !s.value("modal").toString().isEmpty() && !title.isEmpty()
                    && s.value("activeWindow").toString() == title;
        });
    }

    // How many bytes the wizard holds.
    qint64 received()
    {
        return qint64(x->state().value("received").toDouble());
    }

    // Waits until the view's picture differs from this one. The sample device sends its sample
    // over and over from the start, so the same lines can be back in the same place after any
    // whole number of copies: a single later look may meet them by chance.
    bool changesFrom(const QRect &area, const QImage &before)
    {
        QElapsedTimer timer;
        timer.start();
        while (crop(area) == before) {
            if (timer.elapsed() > XSession::Patience || !x->probeRunning())
                return false;
            QTest::qWait(50);
        }
        return true;
    }

    // The view's picture once two looks in a row agree (the last input painted), or a null
    // image when it keeps changing.
    QImage settled(const QRect &area)
    {
        QElapsedTimer timer;
        timer.start();
        QImage last = crop(area);
        for (;;) {
            QTest::qWait(50);
            const QImage now = crop(area);
            if (now == last)
                return now;
            if (timer.elapsed() > XSession::Patience || !x->probeRunning())
                return {};
            last = now;
        }
    }

    // Enough data for several screens of the views: what a view scrolled up must let pass by.
    static constexpr qint64 ArrivedWhileKept = 200 * 1024;

    // Waits until at least this many more bytes than now have arrived: long enough for a view
    // that is to stay put to have had every chance to move, however fast the machine is.
    bool moreArrived(qint64 bytes)
    {
        const qint64 target = received() + bytes;
        XSTEP(x->waitFor([target](const QJsonObject &s) {
            return s.value("received").toDouble() >= target;
        }));
        return true;
    }

    // At the end a view shows new text as it arrives; scrolled up with the wheel it stays on
    // the same text while the data keep arriving.
    bool followsThenStays(const QRect &area)
    {
        XSTEP(!area.isEmpty());
        XSTEP(x->waitFor([](const QJsonObject &s) {
            const QJsonObject bar = s.value("rawScroll").toObject();
            return bar.value("maximum").toInt() > 0
                    && bar.value("value").toInt() == bar.value("maximum").toInt();
        }));
        XSTEP(changesFrom(area, crop(area))); // follows the newest data
        XSTEP(x->xdotool({ QStringLiteral("mousemove"), QString::number(area.center().x()),
                           QString::number(area.center().y()) }));
        for (int i = 0; i < 8; ++i)
            XSTEP(x->xdotool({ QStringLiteral("click"), QStringLiteral("4") }));
        // Off the end, and every wheel step taken: the place no longer changes between looks.
        int last = -1;
        int same = 0;
        XSTEP(x->waitFor([&last, &same](const QJsonObject &s) {
            const QJsonObject bar = s.value("rawScroll").toObject();
            const int value = bar.value("value").toInt();
            same = value == last ? same + 1 : 0;
            last = value;
            return value < bar.value("maximum").toInt() && same >= 5;
        }));
        return true;
    }

    bool clickButton(const QString &caption)
    {
        const QRect button = x->waitForGeometry(QStringLiteral("button=") + caption);
        XSTEP(!button.isEmpty());
        XSTEP(x->click(button));
        return true;
    }

    bool waitForPage(int which)
    {
        XSTEP(x->waitFor([which](const QJsonObject &s) { return page(s) == which; }));
        return true;
    }

    bool waitForNoEditor()
    {
        XSTEP(x->waitFor([](const QJsonObject &s) {
            return editor(s).isEmpty() && !s.value("popup").toBool();
        }));
        return true;
    }

    // The welcome page, the TCP page with the sample device's address (or another loopback
    // port), the retrieve data page.
    bool reachRetrieveData(quint16 port = 0)
    {
        XSTEP(waitForPage(Welcome));
        XSTEP(clickButton(QStringLiteral("TCP Connection")));
        XSTEP(clickButton(QStringLiteral("Next")));
        XSTEP(waitForPage(TcpInfo));
        XSTEP(x->click(x->waitForGeometry(QStringLiteral("lineedit=0"))));
        XSTEP(x->type(QStringLiteral("127.0.0.1")));
        XSTEP(x->click(x->waitForGeometry(QStringLiteral("lineedit=1"))));
        XSTEP(x->type(QString::number(port != 0 ? port : x->devicePort())));
        XSTEP(clickButton(QStringLiteral("Next")));
        XSTEP(waitForPage(RetrieveData));
        XSTEP(x->waitFor([](const QJsonObject &s) { return s.value("received").toInt() > 0; }));
        return true;
    }

    bool focusIs(const QString &widget)
    {
        XSTEP(x->waitFor(
                [widget](const QJsonObject &s) { return s.value("focus").toString() == widget; }));
        return true;
    }

    // Tab round the page until every control the probe names has had the focus; the names of
    // those never reached, empty when all were.
    QStringList tabRound(int extraSteps)
    {
        const QJsonObject listed = x->query(QStringLiteral("controls"));
        QStringList wanted;
        for (const QJsonValue &id : listed.value("controls").toArray())
            wanted << id.toString();
        QSet<QString> reached{ listed.value("focus").toString() };
        QString last = listed.value("focus").toString();
        for (int step = 0; step < wanted.size() + extraSteps; ++step) {
            if (!x->key(QStringLiteral("Tab")))
                return { QStringLiteral("xdotool failed") };
            // In the rule table Tab moves between cells and the focus stays: not every key
            // moves it.
            x->waitFor(
                    [&last](const QJsonObject &s) { return s.value("focusId").toString() != last; },
                    2000);
            last = x->query(QStringLiteral("controls")).value("focus").toString();
            reached.insert(last);
        }
        QStringList missed;
        for (const QString &id : wanted) {
            if (!reached.contains(id))
                missed << id;
        }
        return missed;
    }

    // Tab until the focused control's id starts so.
    bool tabTo(const QString &id)
    {
        for (int step = 0; step < 30; ++step) {
            const QString focus = x->state().value("focusId").toString();
            if (focus.startsWith(id))
                return true;
            XSTEP(x->key(QStringLiteral("Tab")));
            x->waitFor(
                    [&focus](const QJsonObject &s) {
                        return s.value("focusId").toString() != focus;
                    },
                    2000);
        }
        return false;
    }

    bool everyControlReached(int extraSteps = 4)
    {
        const QStringList missed = tabRound(extraSteps);
        if (!missed.isEmpty()) {
            qWarning("page %d: Tab never reaches %s", page(x->state()),
                     qPrintable(missed.join(QStringLiteral(", "))));
            return false;
        }
        return true;
    }

    // The same road by keys only: the focus starts in the right place on every page.
    bool reachDataDefinitionByKeys()
    {
        XSTEP(waitForPage(Welcome));
        XSTEP(focusIs(QStringLiteral("VelmoButton")));
        XSTEP(x->key(QStringLiteral("Return"))); // the first choice, TCP, and Next
        XSTEP(waitForPage(TcpInfo));
        XSTEP(focusIs(QStringLiteral("QLineEdit")));
        XSTEP(x->type(QStringLiteral("127.0.0.1")));
        XSTEP(x->key(QStringLiteral("Tab")));
        XSTEP(x->type(QString::number(x->devicePort())));
        XSTEP(x->key(QStringLiteral("KP_Enter")));
        XSTEP(waitForPage(RetrieveData));
        XSTEP(x->waitFor([](const QJsonObject &s) { return s.value("received").toInt() > 0; },
                         10000));
        XSTEP(x->key(QStringLiteral("alt+n")));
        XSTEP(waitForPage(DataDefinition));
        XSTEP(focusIs(QStringLiteral("FilterRuleTableView")));
        return true;
    }

    // On the table's current cell: Return opens the editor, the text is typed, Return commits.
    bool typeCurrentCell(const QString &text)
    {
        XSTEP(x->key(QStringLiteral("Return")));
        XSTEP(focusIs(QStringLiteral("QLineEdit")));
        XSTEP(x->type(text));
        XSTEP(x->key(QStringLiteral("Return")));
        XSTEP(waitForNoEditor());
        XSTEP(focusIs(QStringLiteral("FilterRuleTableView")));
        return true;
    }

    // Insert adds a rule and opens its text; Tab goes on to its action, whose list is open.
    bool addRuleByKeys(const QString &key, const QString &text, int action)
    {
        const int rows = rowCount(x->state());
        XSTEP(x->key(key));
        XSTEP(x->waitFor([rows](const QJsonObject &s) {
            return rowCount(s) == rows + 1 && editor(s) == QLatin1String("QLineEdit")
                    && s.value("focus").toString() == QLatin1String("QLineEdit");
        }));
        XSTEP(x->type(text));
        if (action == Linebreak) {
            XSTEP(x->key(QStringLiteral("Return")));
        } else {
            XSTEP(x->key(QStringLiteral("Tab")));
            XSTEP(choose(action, false));
            XSTEP(x->key(QStringLiteral("Return")));
        }
        XSTEP(waitForNoEditor());
        XSTEP(x->waitFor([rows, text](const QJsonObject &s) { return cell(s, rows, 0) == text; }));
        return true;
    }

    // The wizard's accessible tree as a screen reader reads it over AT-SPI.
    bool readAccessible(QJsonArray *nodes)
    {
        QProcess walk;
        walk.setProcessEnvironment(x->programEnvironment());
        walk.start(QStringLiteral("/usr/bin/python3"),
                   { TestSupport::sourcePath(QStringLiteral("tests/xdisplay/atspi_walk.py")),
                     QString::number(x->wizardProcessId()) });
        XSTEP(walk.waitForFinished(XSession::Patience));
        const QByteArray errors = walk.readAllStandardError();
        if (!errors.isEmpty())
            qWarning("atspi_walk.py: %s", errors.constData());
        XSTEP(walk.exitStatus() == QProcess::NormalExit && walk.exitCode() == 0);
        const QJsonDocument document = QJsonDocument::fromJson(walk.readAllStandardOutput());
        XSTEP(document.isArray());
        *nodes = document.array();
        return true;
    }

    bool reachDataDefinition()
    {
        XSTEP(reachRetrieveData());
        XSTEP(clickButton(QStringLiteral("Next")));
        XSTEP(waitForPage(DataDefinition));
        return true;
    }

    // Brings a table cell into the viewport with the mouse wheel, as a user scrolls.
    bool cellInView(int row, int column, QRect *where)
    {
        for (int turn = 0; turn < 30; ++turn) {
            const QRect viewport = x->geometry(QStringLiteral("viewport"));
            const QRect target = x->geometry(QStringLiteral("cell=%1,%2").arg(row).arg(column));
            XSTEP(!viewport.isEmpty() && !target.isEmpty());
            if (viewport.contains(target)) {
                *where = target;
                return true;
            }
            XSTEP(x->xdotool({ QStringLiteral("mousemove"), QString::number(viewport.center().x()),
                               QString::number(viewport.center().y()) }));
            XSTEP(x->xdotool(
                    { QStringLiteral("click"),
                      target.top() < viewport.top() ? QStringLiteral("4") : QStringLiteral("5") }));
            QTest::qWait(30);
        }
        XSTEP(!"the cell did not scroll into view");
        return false;
    }

    bool clickCell(int row, int column)
    {
        QRect target;
        XSTEP(cellInView(row, column, &target));
        XSTEP(x->click(target));
        return true;
    }

    // Types a Text cell: one click opens its line edit, Return commits.
    bool typeCell(int row, const QString &text)
    {
        XSTEP(clickCell(row, 0));
        XSTEP(x->waitFor([](const QJsonObject &s) {
            return editor(s) == QLatin1String("QLineEdit")
                    && s.value("focus").toString() == QLatin1String("QLineEdit");
        }));
        XSTEP(x->type(text));
        XSTEP(x->key(QStringLiteral("Return")));
        XSTEP(waitForNoEditor());
        return true;
    }

    // "+" adds a row, scrolls to it and opens its Text cell's editor. Only the test of that
    // (strict) insists; the others, testing other things, open the editor with a click if need be.
    bool addRule(const QString &text, bool strict = false)
    {
        const int rows = rowCount(x->state());
        const QRect add = x->waitForGeometry(QStringLiteral("object=AddRule"));
        XSTEP(x->click(add));
        const bool editing = x->waitFor(
                [rows](const QJsonObject &s) {
                    return rowCount(s) == rows + 1 && editor(s) == QLatin1String("QLineEdit")
                            && s.value("focus").toString() == QLatin1String("QLineEdit");
                },
                strict ? 5000 : 1000);
        if (strict) {
            XSTEP(editing);
            const QRect viewport = x->geometry(QStringLiteral("viewport"));
            const QRect edit = x->geometry(QStringLiteral("editor"));
            const QRect newCell = x->geometry(QStringLiteral("cell=%1,0").arg(rows));
            if (!viewport.contains(edit) || !newCell.contains(edit.center()))
                qWarning() << "new row's editor" << edit << "cell" << newCell << "viewport"
                           << viewport;
            XSTEP(viewport.contains(edit) && newCell.contains(edit.center()));
        } else if (!editing) {
            XSTEP(rowCount(x->state()) == rows + 1);
            XSTEP(clickCell(rows, 0));
            XSTEP(x->waitFor(
                    [](const QJsonObject &s) { return editor(s) == QLatin1String("QLineEdit"); }));
        }
        XSTEP(x->type(text));
        XSTEP(x->key(QStringLiteral("Return")));
        XSTEP(waitForNoEditor());
        return true;
    }

    // Chooses an item of the open list by clicking it or by the arrow keys and Return.
    bool choose(int item, bool byMouse)
    {
        XSTEP(x->waitFor([](const QJsonObject &s) { return s.value("popup").toBool(); }));
        const QJsonObject list = x->query(QStringLiteral("popup"));
        const QJsonArray items = list.value(QStringLiteral("items")).toArray();
        XSTEP(item < items.size());
        if (byMouse) {
            const QRect target =
                    XSession::rect(items.at(item).toObject().value(QStringLiteral("rect")));
            XSTEP(!target.isEmpty());
            XSTEP(x->click(target));
        } else {
            const int steps = item - list.value(QStringLiteral("current")).toInt();
            for (int i = 0; i < std::abs(steps); ++i)
                XSTEP(x->key(steps > 0 ? QStringLiteral("Down") : QStringLiteral("Up")));
            XSTEP(x->key(QStringLiteral("Return")));
        }
        XSTEP(x->waitFor([](const QJsonObject &s) { return !s.value("popup").toBool(); }));
        return true;
    }

    // The ways a user ends an edit; every one of them commits.
    bool commit(const QString &way)
    {
        if (way == QLatin1String("Return")) {
            XSTEP(x->key(QStringLiteral("Return")));
        } else if (way == QLatin1String("Enter")) {
            XSTEP(x->key(QStringLiteral("KP_Enter")));
        } else if (way == QLatin1String("Tab")) {
            // Tab goes on to the next cell with an editor, the next row's text; after the last
            // row, out of the table.
            XSTEP(x->key(QStringLiteral("Tab")));
            XSTEP(x->waitFor([](const QJsonObject &s) {
                const QString focus = s.value("focus").toString();
                return editor(s) == QLatin1String("QLineEdit")
                        || (editor(s).isEmpty() && !focus.isEmpty()
                            && focus != QLatin1String("FilterRuleTableView"));
            }));
            if (editor(x->state()) == QLatin1String("QLineEdit"))
                XSTEP(x->key(QStringLiteral("Escape")));
        } else if (way == QLatin1String("click another cell")) {
            const QRect other = x->geometry(QStringLiteral("cell=0,0"));
            const QRect viewport = x->geometry(QStringLiteral("viewport"));
            // The Start row's text, or whatever text cell shows at the top of the table.
            XSTEP(x->click(viewport.contains(other)
                                   ? other.center()
                                   : QPoint(viewport.left() + 40, viewport.top() + 10)));
            XSTEP(x->waitFor(
                    [](const QJsonObject &s) { return editor(s) == QLatin1String("QLineEdit"); }));
            XSTEP(x->key(QStringLiteral("Escape")));
        } else if (way == QLatin1String("click the raw panel")) {
            XSTEP(x->click(x->geometry(QStringLiteral("rawview"))));
        } else if (way == QLatin1String("focus leaving")) {
            XSTEP(x->activateOtherWindow());
            XSTEP(waitForNoEditor());
            XSTEP(x->activateWizard());
        } else {
            XSTEP(!"unknown way to commit");
        }
        XSTEP(waitForNoEditor());
        return true;
    }

    // After any commit the table still opens editors: a click on a Text cell opens its line
    // edit, Escape closes it.
    bool tableResponds()
    {
        XSTEP(clickCell(1, 0));
        XSTEP(x->waitFor(
                [](const QJsonObject &s) { return editor(s) == QLatin1String("QLineEdit"); }));
        XSTEP(x->key(QStringLiteral("Escape")));
        XSTEP(waitForNoEditor());
        return true;
    }

    static QStringList ways()
    {
        return { QStringLiteral("Return"),
                 QStringLiteral("Enter"),
                 QStringLiteral("Tab"),
                 QStringLiteral("click another cell"),
                 QStringLiteral("click the raw panel"),
                 QStringLiteral("focus leaving") };
    }

private slots:
    // One X session per test function, shared by its rows; one per row where the row is the
    // wizard's locale.
    void init()
    {
        const QString function = QLatin1String(QTest::currentTestFunction());
        const QString owner = function == QLatin1String("portSeparators")
                ? function + QLatin1Char('/') + QLatin1String(QTest::currentDataTag())
                : function;
#if defined(__SANITIZE_ADDRESS__)
        // The address sanitizer reserves terabytes of shadow address space at start-up: under
        // an address-space limit the program cannot start at all.
        if (function == QLatin1String("survivesAnAddressSpaceLimit"))
            QSKIP("an address-space limit leaves no room for the address sanitizer's shadow");
#endif
        const QStringList missing = XSession::missingTools();
        if (!missing.isEmpty()) {
            const QByteArray names = missing.join(QStringLiteral(", ")).toUtf8();
            // A distribution's build may lack them; CI must not.
            if (qgetenv("CI") == "true")
                QFAIL(("CI=true, but these X test tools are missing: " + names).constData());
            QSKIP(("needs the X test tools, missing: " + names).constData());
        }
        if (function == QLatin1String("screenReaderReads")) {
            const QStringList missing = XSession::missingAccessibilityTools();
            if (!missing.isEmpty()) {
                const QByteArray names = missing.join(QStringLiteral(", ")).toUtf8();
                // A distribution's build may lack them; CI must not.
                if (qgetenv("CI") == "true")
                    QFAIL(("CI=true, but these AT-SPI tools are missing: " + names).constData());
                QSKIP(("needs the AT-SPI tools, missing: " + names).constData());
            }
        }
        if (!x || sessionOwner != owner || !x->probeRunning()) {
            x.reset();
            x = std::make_unique<XSession>();
            sessionOwner = owner;
            prepareSession(*x, function);
            if (!x->start())
                QFAIL(qPrintable(x->error()));
        }
    }

    // A failure leaves a picture of the screen behind.
    void cleanup()
    {
        if (!QTest::currentTestFailed() || !x)
            return;
        const QString path =
                QDir::temp().filePath(QStringLiteral("tst_xdisplay-%1.png")
                                              .arg(QLatin1String(QTest::currentTestFunction())));
        if (x->screenshot().save(path))
            qWarning("screen at the failure: %s", qPrintable(path));
        qWarning("state: %s", QJsonDocument(x->state()).toJson(QJsonDocument::Compact).constData());
    }

    void cleanupTestCase()
    {
        x.reset();
    }

    // What the pages say, typed and clicked as a user does: Next without a choice, a wrong
    // address, then a loopback port that refuses, accepts, sends and closes.
    void connectionStates()
    {
        QVERIFY(waitForPage(Welcome));
        QVERIFY(clickButton(QStringLiteral("Next")));
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            return message(s, "InputProblem")
                    == QLatin1String("Choose how the device is connected.");
        }));
        QVERIFY(redPixels(x->screenshot().copy(x->geometry(QStringLiteral("object=InputProblem"))))
                > 20);
        QVERIFY(clickButton(QStringLiteral("TCP Connection")));
        QVERIFY(x->waitFor(
                [](const QJsonObject &s) { return message(s, "InputProblem").isEmpty(); }));
        QVERIFY(clickButton(QStringLiteral("Next")));
        QVERIFY(waitForPage(TcpInfo));

        QTcpServer device;
        QVERIFY(device.listen(QHostAddress::LocalHost, 0));
        const quint16 port = device.serverPort();
        device.close();
        const QString endpoint = QStringLiteral("127.0.0.1:%1").arg(port);

        QVERIFY(x->click(x->waitForGeometry(QStringLiteral("lineedit=0"))));
        QVERIFY(x->type(QStringLiteral("127.0.0.1")));
        QVERIFY(x->click(x->waitForGeometry(QStringLiteral("lineedit=1"))));
        QVERIFY(x->type(QStringLiteral("70000")));
        QVERIFY(clickButton(QStringLiteral("Next")));
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            return message(s, "InputProblem") == QLatin1String("Enter a port from 1 to 65535");
        }));
        QCOMPARE(page(x->state()), int(TcpInfo));
        QVERIFY(x->click(x->waitForGeometry(QStringLiteral("lineedit=1"))));
        QVERIFY(x->key(QStringLiteral("ctrl+a")));
        QVERIFY(x->type(QString::number(port)));
        QVERIFY(x->waitFor(
                [](const QJsonObject &s) { return message(s, "InputProblem").isEmpty(); }));
        QVERIFY(clickButton(QStringLiteral("Next")));
        QVERIFY(waitForPage(RetrieveData));

        // Nothing listens: refused, once a second.
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            // However slow the polling, the count of tries has passed one.
            static const QRegularExpression refused(QStringLiteral(
                    "^Connection refused; trying again every second \\((\\d+) tries\\)$"));
            const QRegularExpressionMatch match = refused.match(message(s, "ConnectionState"));
            return match.hasMatch() && match.captured(1).toInt() >= 2
                    && message(s, "BytesReceived") == QLatin1String("0 bytes");
        }));
        const QRect stateLine = x->geometry(QStringLiteral("object=ConnectionState"));
        const QRect bytesLine = x->geometry(QStringLiteral("object=BytesReceived"));
        QVERIFY(!stateLine.isEmpty() && !bytesLine.isEmpty());
        QVERIFY(redPixels(x->screenshot().copy(stateLine)) > 20);

        // The device comes up: connected, and what it sends is counted.
        QVERIFY(device.listen(QHostAddress::LocalHost, port));
        QVERIFY(x->waitFor([&](const QJsonObject &s) {
            return message(s, "ConnectionState") == QStringLiteral("Connected to ") + endpoint;
        }));
        QVERIFY(device.waitForNewConnection(XSession::Patience));
        QTcpSocket *peer = device.nextPendingConnection();
        QVERIFY(peer);
        // The session polls without an event loop: the bytes go out here.
        peer->write(QByteArray(12345, 'x'));
        while (peer->bytesToWrite() > 0 && peer->waitForBytesWritten(2000)) { }
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            return message(s, "BytesReceived") == QLatin1String("12,345 bytes");
        }));
        QCOMPARE(redPixels(x->screenshot().copy(
                         x->geometry(QStringLiteral("object=ConnectionState")))),
                 0);

        // The no data page says what is known, above its reasons.
        QVERIFY(clickButton(QStringLiteral("No Data")));
        QVERIFY(x->waitFor([&](const QJsonObject &s) {
            return message(s, "ConnectionSummary")
                    == QStringLiteral("Connected to %1; 12,345 bytes received").arg(endpoint);
        }));
        QVERIFY(clickButton(QStringLiteral("Previous")));
        QVERIFY(waitForPage(RetrieveData));

        // The device closes and stays away.
        device.close();
        peer->disconnectFromHost();
        if (peer->state() != QAbstractSocket::UnconnectedState)
            peer->waitForDisconnected(2000);
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            return message(s, "ConnectionState") == QLatin1String("Connection lost; reconnecting");
        }));
    }

    // The received text on the retrieve page and in the raw panel, driven by wheel, keys and
    // mouse while a device of the test's own keeps sending: scrolled up, the reader stays on the
    // same line; Ctrl+End follows the newest data again; a selection dragged past the bottom
    // scrolls and copies what it covers.
    void textViewsKeepThePlace()
    {
        QTcpServer device;
        QVERIFY(device.listen(QHostAddress::LocalHost, 0));
        QVERIFY(waitForPage(Welcome));
        QVERIFY(clickButton(QStringLiteral("TCP Connection")));
        QVERIFY(clickButton(QStringLiteral("Next")));
        QVERIFY(waitForPage(TcpInfo));
        QVERIFY(x->click(x->waitForGeometry(QStringLiteral("lineedit=0"))));
        QVERIFY(x->type(QStringLiteral("127.0.0.1")));
        QVERIFY(x->click(x->waitForGeometry(QStringLiteral("lineedit=1"))));
        QVERIFY(x->type(QString::number(device.serverPort())));
        QVERIFY(clickButton(QStringLiteral("Next")));
        QVERIFY(waitForPage(RetrieveData));
        QVERIFY(device.waitForNewConnection(5000));
        QTcpSocket *peer = device.nextPendingConnection();
        QVERIFY(peer);
        int sent = 0;
        // The session polls without an event loop: the bytes go out here.
        const auto send = [&](int lines) {
            QByteArray bytes;
            for (int i = 0; i < lines; ++i, ++sent)
                bytes += "line " + QByteArray::number(sent) + "\r\n";
            peer->write(bytes);
            while (peer->bytesToWrite() > 0 && peer->waitForBytesWritten(2000)) { }
        };
        const auto view = [](const QJsonObject &s) { return s.value("textview").toObject(); };
        const auto atEnd = [&](int lines) {
            return x->waitFor([&](const QJsonObject &s) {
                const QJsonObject v = view(s);
                return v.value("lines").toInt() == lines + 1 && v.value("following").toBool()
                        && v.value("value").toInt() == v.value("maximum").toInt();
            });
        };

        send(3000);
        QVERIFY(atEnd(3000));
        const QRect area = x->geometry(QStringLiteral("textview"));
        QVERIFY(!area.isEmpty());
        QVERIFY(x->xdotool({ QStringLiteral("mousemove"), QString::number(area.center().x()),
                             QString::number(area.center().y()) }));
        QVERIFY(x->xdotool({ QStringLiteral("click"), QStringLiteral("--repeat"),
                             QStringLiteral("10"), QStringLiteral("4") }));
        QVERIFY(x->waitFor([&](const QJsonObject &s) {
            return !view(s).value("following").toBool()
                    && view(s).value("value").toInt() < view(s).value("maximum").toInt() - 20;
        }));
        QTest::qWait(200);
        const QString top = view(x->state()).value("top").toString();
        QVERIFY(top.startsWith(QLatin1String("line ")));

        for (int i = 0; i < 10; ++i) {
            send(100);
            QTest::qWait(50);
        }
        QVERIFY(x->waitFor(
                [&](const QJsonObject &s) { return view(s).value("lines").toInt() == 4001; }));
        QJsonObject kept = view(x->state());
        QCOMPARE(kept.value("top").toString(), top);
        QVERIFY(!kept.value("following").toBool());

        // Ctrl+End: at the end, and following what comes next.
        QVERIFY(x->click(area.center()));
        QVERIFY(x->key(QStringLiteral("ctrl+End")));
        QVERIFY(atEnd(4000));
        send(200);
        QVERIFY(atEnd(4200));

        // A drag from the top line to below the area scrolls on and selects what it passes.
        QVERIFY(x->key(QStringLiteral("ctrl+Home")));
        QVERIFY(x->waitFor(
                [&](const QJsonObject &s) { return view(s).value("value").toInt() == 0; }));
        QVERIFY(x->xdotool({ QStringLiteral("mousemove"), QString::number(area.left() + 2),
                             QString::number(area.top() + 8) }));
        QVERIFY(x->xdotool({ QStringLiteral("mousedown"), QStringLiteral("1") }));
        QVERIFY(x->xdotool({ QStringLiteral("mousemove"), QString::number(area.left() + 40),
                             QString::number(area.bottom() + 30) }));
        QVERIFY(x->waitFor(
                [&](const QJsonObject &s) { return view(s).value("value").toInt() > 30; }));
        QVERIFY(x->xdotool({ QStringLiteral("mouseup"), QStringLiteral("1") }));
        QVERIFY(x->key(QStringLiteral("ctrl+c")));
        QVERIFY(x->waitFor([&](const QJsonObject &s) {
            return !s.value("clipboard").toString().isEmpty()
                    && s.value("clipboard").toString() == view(s).value("selected").toString();
        }));
        const QStringList copied =
                x->state().value("clipboard").toString().split(QLatin1Char('\n'));
        QVERIFY(copied.size() > 30);
        for (int i = 0; i < copied.size() - 1; ++i)
            QCOMPARE(copied.at(i), QStringLiteral("line %1").arg(i));

        // The raw panel follows the end when its page opens, and keeps the place too.
        QVERIFY(clickButton(QStringLiteral("Next")));
        QVERIFY(waitForPage(DataDefinition));
        send(100);
        QVERIFY(x->waitFor([&](const QJsonObject &s) {
            const QJsonObject v = view(s);
            return v.value("lines").toInt() == 4301 && v.value("following").toBool()
                    && v.value("top").toString().startsWith(QLatin1String("line 42"));
        }));
        const QRect raw = x->geometry(QStringLiteral("textview"));
        QVERIFY(x->xdotool({ QStringLiteral("mousemove"), QString::number(raw.center().x()),
                             QString::number(raw.center().y()) }));
        QVERIFY(x->xdotool({ QStringLiteral("click"), QStringLiteral("--repeat"),
                             QStringLiteral("10"), QStringLiteral("4") }));
        QVERIFY(x->waitFor(
                [&](const QJsonObject &s) { return !view(s).value("following").toBool(); }));
        QTest::qWait(200);
        const QString rawTop = view(x->state()).value("top").toString();
        send(300);
        QVERIFY(x->waitFor(
                [&](const QJsonObject &s) { return view(s).value("lines").toInt() == 4601; }));
        QCOMPARE(view(x->state()).value("top").toString(), rawTop);
        peer->disconnectFromHost();
    }

    // A 300 MB dump at full speed, on the retrieve page and then on the data definition page
    // with the README's markers, into a wizard whose address space is limited to 1.2 GB: it
    // keeps the newest data up to its 64 MiB cap, counts everything, stays connected and goes
    // on answering.
    void survivesAnAddressSpaceLimit()
    {
        QTcpServer device;
        QVERIFY(device.listen(QHostAddress::LocalHost, 0));
        QVERIFY(waitForPage(Welcome));
        QVERIFY(clickButton(QStringLiteral("TCP Connection")));
        QVERIFY(clickButton(QStringLiteral("Next")));
        QVERIFY(waitForPage(TcpInfo));
        QVERIFY(x->click(x->waitForGeometry(QStringLiteral("lineedit=0"))));
        QVERIFY(x->type(QStringLiteral("127.0.0.1")));
        QVERIFY(x->click(x->waitForGeometry(QStringLiteral("lineedit=1"))));
        QVERIFY(x->type(QString::number(device.serverPort())));
        QVERIFY(clickButton(QStringLiteral("Next")));
        QVERIFY(waitForPage(RetrieveData));
        QVERIFY(device.waitForNewConnection(5000));
        QTcpSocket *peer = device.nextPendingConnection();
        QVERIFY(peer);
        QFile sample(TestSupport::sourcePath(QStringLiteral("samples/receipts-utf8.txt")));
        QVERIFY(sample.open(QIODevice::ReadOnly));
        const QByteArray one = sample.readAll();
        QByteArray receipts;
        while (receipts.size() < 4 * 1024 * 1024)
            receipts += one;
        receipts.truncate(4 * 1024 * 1024);
        qint64 sent = 0;
        const auto dump = [&](qint64 size) {
            for (const qint64 end = sent + size; sent < end; sent += receipts.size()) {
                peer->write(receipts);
                while (peer->bytesToWrite() > 0) {
                    if (!peer->waitForBytesWritten(20000) || !x->probeRunning())
                        return false;
                }
            }
            return true;
        };
        // Everything sent is counted, or, where the memory ran out on the way, the page says so
        // (the count then names what was dropped) and what came after is kept.
        // How much is kept after a shortage depends on when it came: only what arrived since.
        const auto kept = [&](const QJsonObject &s) {
            const QString said = message(s, "BytesReceived");
            const int received = s.value("received").toInt();
            return received <= 64 * 1024 * 1024
                    && ((received > 48 * 1024 * 1024
                         && said
                                 == QLocale(QLocale::English).toString(sent)
                                         + QStringLiteral(" bytes"))
                        || said.startsWith(QLatin1String("Memory ran out:")));
        };

        QVERIFY(dump(160 * 1024 * 1024));
        QVERIFY2(x->waitFor(kept, 30000), qPrintable(message(x->state(), "BytesReceived")));
        QCOMPARE(message(x->state(), "ConnectionState"),
                 QStringLiteral("Connected to 127.0.0.1:%1").arg(device.serverPort()));
        QVERIFY(clickButton(QStringLiteral("Next")));
        QVERIFY(waitForPage(DataDefinition));
        QVERIFY(typeCell(0, QStringLiteral("<ESC>@")));
        QVERIFY(typeCell(1, QStringLiteral("<GS>VA<ETX>")));
        // Cutting 64 MiB anew may find no memory left; then what was kept goes, and what
        // arrives next is kept and cut.
        QVERIFY(dump(140 * 1024 * 1024));
        QVERIFY(x->waitFor(
                [&](const QJsonObject &s) {
                    return s.value("transactions").toInt() > 100
                            && (s.value("received").toInt() > 48 * 1024 * 1024
                                || message(s, "DeviceState")
                                           .contains(QLatin1String("Memory ran out:")));
                },
                30000));
        QVERIFY(clickButton(QStringLiteral("Previous")));
        QVERIFY(waitForPage(RetrieveData));
        QVERIFY2(x->waitFor(kept, 30000), qPrintable(message(x->state(), "BytesReceived")));
        QVERIFY(x->probeRunning());
        peer->disconnectFromHost();
    }

    // A broken regular expression typed as the Start marker is marked in its cell, with the
    // engine's reason as tool tip; fixing the text takes the mark away.
    void brokenMarker()
    {
        QVERIFY(reachDataDefinition());
        QVERIFY(clickCell(0, 1));
        QVERIFY(choose(1, false));
        QVERIFY(commit(QStringLiteral("Return")));
        QCOMPARE(markerType(x->state(), 0), 1);
        const QRect textCell = x->geometry(QStringLiteral("cell=0,0"));
        QCOMPARE(redPixels(x->screenshot().copy(textCell)), 0);

        QVERIFY(typeCell(0, QStringLiteral("(")));
        const QString problem = QStringLiteral("missing closing parenthesis at offset 1");
        QVERIFY(x->waitFor([&](const QJsonObject &s) { return markerProblem(s, 0) == problem; }));
        QTest::qWait(200);
        QVERIFY(redPixels(x->screenshot().copy(textCell)) > textCell.width());
        for (int row = 1; row < 3; ++row)
            QCOMPARE(redPixels(x->screenshot().copy(
                             x->geometry(QStringLiteral("cell=%1,0").arg(row)))),
                     0);

        // The pointer resting on the cell shows why.
        const QPoint rest = textCell.center() + QPoint(textCell.width() / 4, 0);
        QVERIFY(x->xdotool({ QStringLiteral("mousemove"), QString::number(rest.x()),
                             QString::number(textCell.bottom() + 40) }));
        QTest::qWait(100);
        QVERIFY(x->xdotool({ QStringLiteral("mousemove"), QString::number(rest.x()),
                             QString::number(rest.y()) }));
        QVERIFY(x->waitFor(
                [&](const QJsonObject &s) { return s.value("tooltip").toString() == problem; }));

        // Fixed, the mark goes.
        QVERIFY(clickCell(0, 0));
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            return editor(s) == QLatin1String("QLineEdit")
                    && s.value("focus").toString() == QLatin1String("QLineEdit");
        }));
        QVERIFY(x->key(QStringLiteral("ctrl+a")));
        QVERIFY(x->type(QStringLiteral("<ESC>@")));
        QVERIFY(x->key(QStringLiteral("Return")));
        QVERIFY(waitForNoEditor());
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            return markerProblem(s, 0).isEmpty() && s.value("transactions").toInt() > 0;
        }));
        QTest::qWait(200);
        QCOMPARE(redPixels(x->screenshot().copy(textCell)), 0);
    }

    // The whole wizard over TCP with the sample device, the README's rules entered through the
    // editor, the raw panel's markers checked on the screen.
    void wholeWizard()
    {
        QVERIFY(reachDataDefinition());
        const QRect raw = x->geometry(QStringLiteral("rawview"));
        QVERIFY(!raw.isEmpty());
        QCOMPARE(bluePixels(x->screenshot().copy(raw)), 0);

        QVERIFY(typeCell(0, QStringLiteral("<ESC>@")));
        QVERIFY(typeCell(1, QStringLiteral("<GS>VA<ETX>")));
        QVERIFY(typeCell(2, QStringLiteral("*** VOID ***")));
        QVERIFY(x->waitFor(
                [](const QJsonObject &s) { return s.value("transactions").toInt() > 1; }));
        QVERIFY(addRule(QStringLiteral("<CR><LF>")));
        const QStringList ignored{ "<ESC>a<SOH>", "<ESC>a<NUL>",      "<ESC>E<SOH>",
                                   "<ESC>E<NUL>", "<GS>!<DC1>",       "<GS>!<SOH>",
                                   "<GS>!<NUL>",  "<ESC>p<NUL><EM>x", "<ESC>d<ETX>" };
        for (const QString &text : ignored) {
            QVERIFY(addRule(text));
            const int row = rowCount(x->state()) - 1;
            QVERIFY(clickCell(row, 1));
            QVERIFY(choose(Ignore, true));
            QVERIFY(commit(QStringLiteral("Return")));
        }
        QJsonObject s = x->state();
        QCOMPARE(rowCount(s), 13);
        QCOMPARE(s.value("rules").toArray().size(), 10);
        QCOMPARE(rule(s, 0).value("text").toString(), QStringLiteral("\r\n"));
        QCOMPARE(rule(s, 0).value("action").toInt(), int(Linebreak));
        for (int i = 1; i < 10; ++i) {
            QCOMPARE(rule(s, i).value("action").toInt(), int(Ignore));
            QCOMPARE(cell(s, 3 + i, 1), QStringLiteral("Mark as ignored"));
            QCOMPARE(cell(s, 3 + i, 0), ignored.at(i - 1));
        }
        QCOMPARE(rule(s, 2).value("text").toString(),
                 QStringLiteral("\x1b"
                                "a")
                         + QChar(0));

        // Back to the top of the table, as the README shows it.
        QRect top;
        QVERIFY(cellInView(0, 0, &top));
        QTest::qWait(300);

        // The first receipt's markers show in bold blue in the raw panel.
        const QImage screen = x->screenshot();
        QVERIFY(bluePixels(screen.copy(raw)) > 40);
        const QString picture = qEnvironmentVariable("TARNWICK_XDISPLAY_PICTURE");
        if (!picture.isEmpty())
            QVERIFY(screen.copy(x->geometry(QStringLiteral("window"))).save(picture));

        // Stepping on moves the highlight off the first receipt.
        QVERIFY(x->click(x->waitForGeometry(QStringLiteral("object=NextTrans"))));
        QVERIFY(x->waitFor(
                [](const QJsonObject &s) { return s.value("currentTransaction").toInt() == 1; }));

        QVERIFY(clickButton(QStringLiteral("Next")));
        QVERIFY(waitForPage(Confirm));
        QVERIFY(clickButton(QStringLiteral("Yes")));
        QVERIFY(waitForPage(Congrats));
        QVERIFY(clickButton(QStringLiteral("Finish")));
        QCOMPARE(x->waitForProbeExit(), 0);
    }

    // The whole wizard with keys only, not one mouse event: the sample device over TCP, the
    // README's markers and three rules typed, the last transaction, Yes and Finish.
    void keysOnly()
    {
        QVERIFY(reachDataDefinitionByKeys());
        QVERIFY(typeCurrentCell(QStringLiteral("<ESC>@")));
        QVERIFY(x->key(QStringLiteral("Down")));
        QVERIFY(typeCurrentCell(QStringLiteral("<GS>VA<ETX>")));
        QVERIFY(x->key(QStringLiteral("Down")));
        QVERIFY(typeCurrentCell(QStringLiteral("*** VOID ***")));
        QVERIFY(x->waitFor(
                [](const QJsonObject &s) { return s.value("transactions").toInt() > 1; }));
        QVERIFY(addRuleByKeys(QStringLiteral("Insert"), QStringLiteral("<CR><LF>"), Linebreak));
        QVERIFY(addRuleByKeys(QStringLiteral("ctrl+n"), QStringLiteral("<ESC>a<SOH>"), Ignore));
        QVERIFY(addRuleByKeys(QStringLiteral("Insert"), QStringLiteral("<ESC>E<SOH>"), Ignore));
        QJsonObject s = x->state();
        QCOMPARE(s.value("rules").toArray().size(), 3);
        QCOMPARE(rule(s, 0).value("text").toString(), QStringLiteral("\r\n"));
        QCOMPARE(rule(s, 0).value("action").toInt(), int(Linebreak));
        QCOMPARE(rule(s, 1).value("action").toInt(), int(Ignore));
        QCOMPARE(rule(s, 2).value("action").toInt(), int(Ignore));
        QCOMPARE(cell(s, 5, 1), QStringLiteral("Mark as ignored"));
        QCOMPARE(markerType(s, 0), 0);

        // Tab leaves the table after its last cell and goes on to the panels; in the filtered
        // panel End goes to the last transaction.
        bool inPanel = false;
        for (int step = 0; step < 20 && !inPanel; ++step) {
            QVERIFY(x->key(QStringLiteral("Tab")));
            QTest::qWait(50);
            inPanel = x->state().value("focus").toString()
                    == QLatin1String("LiveTextView#FilteredTransactionText");
        }
        QVERIFY(inPanel);
        QVERIFY(x->key(QStringLiteral("End")));
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            const int total = s.value("transactions").toInt();
            return s.value("currentTransaction").toInt() == total - 1
                    && s.value("counter").toString() == QStringLiteral("%1/%1").arg(total);
        }));
        QVERIFY(x->key(QStringLiteral("Page_Up")));
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            return s.value("currentTransaction").toInt() == s.value("transactions").toInt() - 2;
        }));
        QVERIFY(x->key(QStringLiteral("alt+End")));
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            return s.value("currentTransaction").toInt() == s.value("transactions").toInt() - 1;
        }));

        // Escape changes nothing; Alt+N goes on, End there too, Return says Yes.
        QVERIFY(x->key(QStringLiteral("Escape")));
        QTest::qWait(200);
        QCOMPARE(page(x->state()), int(DataDefinition));
        QCOMPARE(x->state().value("rules").toArray().size(), 3);
        QVERIFY(x->key(QStringLiteral("alt+n")));
        QVERIFY(waitForPage(Confirm));
        QVERIFY(focusIs(QStringLiteral("LiveTextView#FilteredTransactionText")));
        QVERIFY(x->key(QStringLiteral("End")));
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            const QString counter = s.value("counter").toString();
            const QString total = counter.section(QLatin1Char('/'), 1).section(' ', 0, 0);
            return !total.isEmpty() && counter.startsWith(total + QLatin1Char('/'));
        }));
        QVERIFY(x->key(QStringLiteral("Return")));
        QVERIFY(waitForPage(Congrats));
        QVERIFY(x->key(QStringLiteral("Return")));
        QCOMPARE(x->waitForProbeExit(), 0);
        QCOMPARE(x->mouseCommands(), 0);
    }

    // A rule added and deleted by keys: Insert and Ctrl+N, Delete on its row (not on a
    // marker's), and Tab out of the table after the last cell.
    void rulesByKeys()
    {
        QVERIFY(reachDataDefinitionByKeys());
        QVERIFY(addRuleByKeys(QStringLiteral("Insert"), QStringLiteral("abc"), Linebreak));
        QVERIFY(addRuleByKeys(QStringLiteral("ctrl+n"), QStringLiteral("<ESC>d"), Ignore));
        QVERIFY(x->waitFor(
                [](const QJsonObject &s) { return s.value("rules").toArray().size() == 2; }));

        // The current row is the last rule's; Delete removes it at once.
        QVERIFY(x->key(QStringLiteral("Delete")));
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            return rowCount(s) == 4 && s.value("rules").toArray().size() == 1
                    && rule(s, 0).value("text").toString() == QLatin1String("abc");
        }));
        QVERIFY(focusIs(QStringLiteral("FilterRuleTableView")));
        // On the marker rows Delete does nothing.
        for (int i = 0; i < 4; ++i)
            QVERIFY(x->key(QStringLiteral("Up")));
        QVERIFY(x->key(QStringLiteral("Delete")));
        QTest::qWait(200);
        QCOMPARE(rowCount(x->state()), 4);
        // Down to the rule and Delete: the table holds the markers only.
        for (int i = 0; i < 3; ++i)
            QVERIFY(x->key(QStringLiteral("Down")));
        QVERIFY(x->key(QStringLiteral("Delete")));
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            return rowCount(s) == 3 && s.value("rules").toArray().isEmpty();
        }));

        // From the last cell, Tab goes out of the table.
        QVERIFY(x->key(QStringLiteral("End")));
        QVERIFY(x->key(QStringLiteral("ctrl+End")));
        QVERIFY(x->key(QStringLiteral("Tab")));
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            const QString focus = s.value("focus").toString();
            return !focus.isEmpty() && focus != QLatin1String("FilterRuleTableView")
                    && focus != QLatin1String("QLineEdit");
        }));
        QCOMPARE(x->mouseCommands(), 0);
    }

    // The Suggest settings dialog by keys and by mouse: Alt+S opens it on the retrieve data
    // page, Use puts the proposal into the wizard, the data definition page's table shows it;
    // there its own button opens it again, Escape leaves everything as it was, and a marker
    // choice picked by keys is what Alt+U uses.
    // Where a widget of a newly shown window is once the window manager has placed it.
    QRect settledGeometry(const QString &key)
    {
        QRect before = x->waitForGeometry(key);
        for (int turn = 0; turn < 30; ++turn) {
            QTest::qWait(150);
            const QRect now = x->geometry(key);
            if (!now.isEmpty() && now == before)
                return now;
            before = now;
        }
        return QRect();
    }

    void suggestDialog()
    {
        QVERIFY(reachRetrieveData());
        QVERIFY(x->waitFor([](const QJsonObject &s) { return s.value("received").toInt() > 2000; },
                           10000));
        QVERIFY(x->key(QStringLiteral("alt+s")));
        QVERIFY(!settledGeometry(QStringLiteral("object=SuggestedEncodings")).isEmpty());
        QVERIFY(x->click(settledGeometry(QStringLiteral("object=UseSuggestion"))));
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            const QJsonArray markers = s.value("markers").toArray();
            return s.value("encoding").toString() == QLatin1String("UTF-8") && markers.size() == 3
                    && markers.at(0).toObject().value("text").toString() == QLatin1String("@")
                    && !s.value("rules").toArray().isEmpty();
        }));
        QVERIFY(x->geometry(QStringLiteral("object=SuggestedEncodings")).isEmpty());
        const int rules = x->state().value("rules").toArray().size();

        QVERIFY(clickButton(QStringLiteral("Next")));
        QVERIFY(waitForPage(DataDefinition));
        QVERIFY(x->waitFor([rules](const QJsonObject &s) { return rowCount(s) == 3 + rules; }));
        QCOMPARE(cell(x->state(), 0, 0), QStringLiteral("<ESC>@"));

        QVERIFY(x->click(x->waitForGeometry(QStringLiteral("object=SuggestSettings"))));
        QVERIFY(!settledGeometry(QStringLiteral("object=SuggestedMarkers")).isEmpty());
        QVERIFY(x->key(QStringLiteral("Escape")));
        QVERIFY(x->waitFor(
                [](const QJsonObject &s) { return s.value("editor").toString().isEmpty(); }));
        QTest::qWait(200);
        QVERIFY(x->geometry(QStringLiteral("object=SuggestedMarkers")).isEmpty());
        QCOMPARE(x->state().value("rules").toArray().size(), rules);

        // Alt+M goes to the marker choices, Down picks the next one (End only), Alt+U uses it.
        QVERIFY(x->key(QStringLiteral("alt+s")));
        QVERIFY(!settledGeometry(QStringLiteral("object=SuggestedMarkers")).isEmpty());
        QVERIFY(x->key(QStringLiteral("alt+m")));
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            return s.value("focus").toString().contains(QLatin1String("SuggestedMarkers"));
        }));
        QVERIFY(x->key(QStringLiteral("Down")));
        QVERIFY(x->key(QStringLiteral("alt+u")));
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            const QJsonArray markers = s.value("markers").toArray();
            return markers.size() == 3
                    && markers.at(0).toObject().value("text").toString().isEmpty()
                    && !markers.at(1).toObject().value("text").toString().isEmpty();
        }));
        QCOMPARE(cell(x->state(), 0, 0), QString());
    }

    // Another encoding chosen by keys: its own warning shows, and Use applies it.
    void suggestedEncodings()
    {
        QVERIFY(reachRetrieveData());
        const int size = int(QFileInfo(TestSupport::sourcePath(
                                               QStringLiteral("samples/printer-bakery-latin1.bin")))
                                     .size());
        QVERIFY(size > 0);
        QVERIFY(x->waitFor(
                [size](const QJsonObject &s) { return s.value("received").toInt() >= size; },
                10000));
        QVERIFY(x->key(QStringLiteral("alt+s")));
        QVERIFY(!settledGeometry(QStringLiteral("object=SuggestedEncodings")).isEmpty());
        // The first encoding is the one the stream selects: no warning for it.
        QVERIFY(x->geometry(QStringLiteral("object=EncodingWarning")).isEmpty());
        QVERIFY(x->key(QStringLiteral("alt+e")));
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            return s.value("focus").toString().contains(QLatin1String("SuggestedEncodings"));
        }));
        QVERIFY(x->key(QStringLiteral("Down")));
        QVERIFY(!x->waitForGeometry(QStringLiteral("object=EncodingWarning")).isEmpty());
        QVERIFY(x->key(QStringLiteral("alt+u")));
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            const QString encoding = s.value("encoding").toString();
            return !encoding.isEmpty() && encoding != QLatin1String("ISO-8859-1")
                    && !s.value("rules").toArray().isEmpty();
        }));

        // Opened again, the encodings take the focus once the proposal is in, and Return uses
        // the best one.
        QVERIFY(x->key(QStringLiteral("alt+s")));
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            return s.value("focus").toString().contains(QLatin1String("SuggestedEncodings"));
        }));
        QVERIFY(x->key(QStringLiteral("Return")));
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            return s.value("encoding").toString() == QLatin1String("ISO-8859-1");
        }));
        QVERIFY(x->geometry(QStringLiteral("object=SuggestedEncodings")).isEmpty());
    }

    // With megabytes received and more arriving, the dialog opens before its proposal; the
    // encodings take the focus when it is in, and Return uses it.
    void suggestWhileDataArrive()
    {
        QVERIFY(reachRetrieveData());
        QVERIFY(x->waitFor(
                [](const QJsonObject &s) { return s.value("received").toInt() > 16 * 1024 * 1024; },
                30000));
        QVERIFY(x->key(QStringLiteral("alt+s")));
        QVERIFY(x->waitFor(
                [](const QJsonObject &s) {
                    return s.value("focus").toString().contains(
                            QLatin1String("SuggestedEncodings"));
                },
                60000));
        QVERIFY(x->key(QStringLiteral("Return")));
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            return s.value("encoding").toString() == QLatin1String("ISO-8859-1");
        }));
        QVERIFY(x->geometry(QStringLiteral("object=SuggestedEncodings")).isEmpty());
    }

    void markerCommits_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("byMouse");
        QTest::addColumn<QString>("way");
        int n = 0;
        for (const QString &way : ways()) {
            for (int type : { 1, 0 }) {
                for (bool byMouse : { true, false }) {
                    QTest::addRow("%s %s, %s", type ? "regular expression" : "string",
                                  byMouse ? "by mouse" : "by keys", qPrintable(way))
                            << (n++ % 3) << type << byMouse << way;
                }
            }
        }
    }

    // Every match type, chosen by mouse or keys, committed by every way.
    void markerCommits()
    {
        QFETCH(int, row);
        QFETCH(int, type);
        QFETCH(bool, byMouse);
        QFETCH(QString, way);
        if (page(x->state()) != DataDefinition)
            QVERIFY(reachDataDefinition());
        if (markerType(x->state(), row) == type) {
            // Start from the other type.
            QVERIFY(clickCell(row, 1));
            QVERIFY(choose(1 - type, false));
            QVERIFY(commit(QStringLiteral("Return")));
            QCOMPARE(markerType(x->state(), row), 1 - type);
        }
        const int before = announcements(x->state());
        QVERIFY(clickCell(row, 1));
        QVERIFY(choose(type, byMouse));
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            return s.value("focus").toString() == QLatin1String("VelmoComboBox");
        }));
        QVERIFY(commit(way));
        const QJsonObject s = x->state();
        QCOMPARE(markerType(s, row), type);
        QCOMPARE(cell(s, row, 1), markerDescription(row, type));
        // One commit, one announcement of the rule set.
        QCOMPARE(announcements(s), before + 1);
        QVERIFY(tableResponds());
    }

    void ruleCommits_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("byMouse");
        QTest::addColumn<QString>("way");
        const char *names[] = { "linebreak", "ignored", "text" };
        for (const QString &way : ways()) {
            for (int action : { Ignore, Linebreak, Text }) {
                for (bool byMouse : { true, false }) {
                    QTest::addRow("%s %s, %s", names[action], byMouse ? "by mouse" : "by keys",
                                  qPrintable(way))
                            << action << byMouse << way;
                }
            }
        }
    }

    // Every action, chosen by mouse or keys, committed by every way, on new rows that soon
    // lie below the visible ones.
    void ruleCommits()
    {
        QFETCH(int, action);
        QFETCH(bool, byMouse);
        QFETCH(QString, way);
        if (page(x->state()) != DataDefinition)
            QVERIFY(reachDataDefinition());
        static int serial = 0;
        const QString text = QStringLiteral("r%1<ESC>").arg(++serial);
        QVERIFY(addRule(text));
        const int row = rowCount(x->state()) - 1;
        QCOMPARE(rule(x->state(), -1).value("text").toString(),
                 QStringLiteral("r%1\x1b").arg(serial));
        if (action == Linebreak) {
            // Start from another action, set the way that failed most: "ignored", Return.
            QVERIFY(clickCell(row, 1));
            QVERIFY(choose(Ignore, true));
            QVERIFY(commit(QStringLiteral("Return")));
            QCOMPARE(rule(x->state(), -1).value("action").toInt(), int(Ignore));
        }
        const int before = announcements(x->state());
        QVERIFY(clickCell(row, 1));
        QVERIFY(choose(action, byMouse));
        const QString replacement =
                action == Text ? QStringLiteral("<LF>%1").arg(serial) : QString();
        if (action == Text) {
            // The keys go on into the replacement text.
            QVERIFY(x->waitFor([](const QJsonObject &s) {
                return s.value("editorTextVisible").toBool()
                        && s.value("focus").toString() == QLatin1String("QLineEdit");
            }));
            QVERIFY(x->type(replacement));
        } else {
            QVERIFY(x->waitFor([](const QJsonObject &s) {
                return s.value("focus").toString() == QLatin1String("VelmoComboBox");
            }));
        }
        QVERIFY(commit(way));
        const QJsonObject s = x->state();
        QCOMPARE(rule(s, -1).value("action").toInt(), action);
        QCOMPARE(rule(s, -1).value("replacement").toString(), replacement);
        QCOMPARE(cell(s, row, 1), actionDescription(action, replacement));
        // The choice is announced at once; the replacement typed for "Mark as text" with the
        // commit.
        QCOMPARE(announcements(s), before + (action == Text ? 2 : 1));
        QVERIFY(tableResponds());
    }

    // New rows past the visible ones are scrolled to and edited; the columns fit the viewport
    // beside the scroll bar; a selected cell is readable.
    void rowsAndColumns()
    {
        QVERIFY(reachDataDefinition());
        for (int i = 0; i < 6; ++i) {
            QVERIFY(addRule(QStringLiteral("row%1").arg(i), true));
            const QJsonObject table = x->query(QStringLiteral("table"));
            const QJsonArray sections = table.value("sections").toArray();
            const QRect viewport = XSession::rect(table.value("viewport"));
            const int width =
                    sections.at(0).toInt() + sections.at(1).toInt() + sections.at(2).toInt();
            QVERIFY2(width <= viewport.width(),
                     qPrintable(QStringLiteral("columns %1 wide in a viewport of %2")
                                        .arg(width)
                                        .arg(viewport.width())));
            QVERIFY(width >= viewport.width() - 2);
            QCOMPARE(table.value("hscroll").toInt(), 0);
            if (table.value("vscrollVisible").toBool()) {
                const QRect bar = XSession::rect(table.value("vscroll"));
                const QRect deleteCell = x->geometry(QStringLiteral("cell=%1,2").arg(3 + i));
                QVERIFY(deleteCell.right() < bar.left());
            }
        }
        QVERIFY(x->query(QStringLiteral("table")).value("vscrollVisible").toBool());
        const QJsonArray rules = x->state().value("rules").toArray();
        QCOMPARE(rules.size(), 6);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(rules.at(i).toObject().value("text").toString(),
                     QStringLiteral("row%1").arg(i));

        // Tab from a Text cell selects the Action cell and opens its list; Escape twice leaves
        // it selected.
        QVERIFY(clickCell(0, 0));
        QVERIFY(x->waitFor(
                [](const QJsonObject &s) { return editor(s) == QLatin1String("QLineEdit"); }));
        QVERIFY(x->key(QStringLiteral("Tab")));
        QVERIFY(x->waitFor([](const QJsonObject &s) { return s.value("popup").toBool(); }));
        QVERIFY(x->key(QStringLiteral("Escape")));
        QVERIFY(x->waitFor([](const QJsonObject &s) { return !s.value("popup").toBool(); }));
        QVERIFY(x->key(QStringLiteral("Escape")));
        QVERIFY(waitForNoEditor());
        QCOMPARE(x->state().value("selected").toArray(), (QJsonArray{ QJsonArray{ 0, 1 } }));
        QTest::qWait(200);
        const QImage selected = x->screenshot().copy(x->geometry(QStringLiteral("cell=0,1")));
        QVERIFY(!selected.isNull());
        const QRgb background = dominantColour(selected);
        double best = 1;
        for (int y = 0; y < selected.height(); ++y) {
            for (int xx = 0; xx < selected.width(); ++xx)
                best = std::max(best, contrast(selected.pixel(xx, y), background));
        }
        QVERIFY2(best >= 4.5,
                 qPrintable(QStringLiteral("text contrast %1:1 on #%2")
                                    .arg(best)
                                    .arg(background & 0xFFFFFF, 6, 16, QLatin1Char('0'))));
        // No frame: the cell's edge, a pixel inside, is all background.
        int framePixels = 0;
        for (int xx = 1; xx < selected.width() - 1; ++xx) {
            for (int y : { 1, selected.height() - 2 }) {
                if (contrast(selected.pixel(xx, y), background) > 1.3)
                    ++framePixels;
            }
        }
        QCOMPARE(framePixels, 0);
    }

    // Five rules make the table scroll: at the end and anywhere on the way up the top row is
    // whole below the header. A double click on a delete icon deletes one rule, not the next one
    // that slides under the pointer; Undo and Ctrl+Z bring a deleted rule back.
    void ruleRemoval()
    {
        QVERIFY(reachDataDefinition());
        for (int i = 0; i < 5; ++i)
            QVERIFY(addRule(QStringLiteral("rule%1").arg(i)));
        QVERIFY(x->query(QStringLiteral("table")).value("vscrollVisible").toBool());

        // The top row on show, from the end of the table back to its start by the wheel.
        auto topRowWhole = [this](QString *why) {
            const QRect viewport = x->geometry(QStringLiteral("viewport"));
            for (int row = 0; row < 8; ++row) {
                const QRect cell = x->geometry(QStringLiteral("cell=%1,0").arg(row));
                if (cell.intersects(viewport)) {
                    *why = QStringLiteral("row %1 at %2, viewport at %3")
                                   .arg(row)
                                   .arg(cell.top())
                                   .arg(viewport.top());
                    return cell.top() >= viewport.top();
                }
            }
            *why = QStringLiteral("no row on show");
            return false;
        };
        QString why;
        QRect last;
        QVERIFY(cellInView(7, 0, &last));
        QTest::qWait(100);
        QVERIFY2(topRowWhole(&why), qPrintable(why));
        const QRect viewport = x->geometry(QStringLiteral("viewport"));
        for (int turn = 0; turn < 6; ++turn) {
            QVERIFY(x->xdotool({ QStringLiteral("mousemove"),
                                 QString::number(viewport.center().x()),
                                 QString::number(viewport.center().y()) }));
            QVERIFY(x->xdotool({ QStringLiteral("click"), QStringLiteral("4") }));
            QTest::qWait(60);
            QVERIFY2(topRowWhole(&why), qPrintable(why));
        }

        // A double click on rule1's delete icon: rule1 goes, rule2 stays.
        QRect icon;
        QVERIFY(cellInView(4, 2, &icon));
        QVERIFY(x->xdotool({ QStringLiteral("mousemove"), QString::number(icon.center().x()),
                             QString::number(icon.center().y()) }));
        QVERIFY(x->xdotool({ QStringLiteral("click"), QStringLiteral("--repeat"),
                             QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"),
                             QStringLiteral("1") }));
        QVERIFY(x->waitFor([](const QJsonObject &s) { return rowCount(s) == 7; }));
        QTest::qWait(300);
        QJsonObject s = x->state();
        QCOMPARE(rowCount(s), 7);
        QCOMPARE(cell(s, 4, 0), QStringLiteral("rule2"));
        QCOMPARE(s.value("rules").toArray().size(), 4);

        // Undo, on show for a while after the deletion, brings rule1 back in its place.
        const QRect undo = x->waitForGeometry(QStringLiteral("object=UndoRemoval"));
        QVERIFY(!undo.isEmpty());
        QVERIFY(x->click(undo));
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            return rowCount(s) == 8 && cell(s, 4, 0) == QLatin1String("rule1");
        }));
        QCOMPARE(rule(x->state(), 1).value("text").toString(), QStringLiteral("rule1"));
        QVERIFY(x->waitFor([this](const QJsonObject &) {
            return x->geometry(QStringLiteral("object=UndoRemoval")).isEmpty();
        }));

        // One click on rule3's icon, then Ctrl+Z in the table.
        QVERIFY(cellInView(6, 2, &icon));
        QVERIFY(x->click(icon));
        QVERIFY(x->waitFor([](const QJsonObject &s) { return rowCount(s) == 7; }));
        QVERIFY(x->key(QStringLiteral("ctrl+z")));
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            return rowCount(s) == 8 && cell(s, 6, 0) == QLatin1String("rule3");
        }));
    }

    // The window belongs to its menu entry: its class is the entry's StartupWMClass, and it
    // carries an icon for the task bar and the window switcher.
    void desktopIdentity()
    {
        QVERIFY(waitForPage(Welcome));
        QFile entry(TestSupport::sourcePath(QStringLiteral("data/org.tarnwick.Tarnwick.desktop")));
        QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
        const QRegularExpression startupClass(QStringLiteral("^StartupWMClass=(.+)$"),
                                              QRegularExpression::MultilineOption);
        const QRegularExpressionMatch declared =
                startupClass.match(QString::fromUtf8(entry.readAll()));
        QVERIFY2(declared.hasMatch(), "the desktop entry names no StartupWMClass");

        QString classes;
        QVERIFY(x->runOnDisplay(
                QStringLiteral("xprop"),
                { QStringLiteral("-id"), x->wizardWindowId(), QStringLiteral("WM_CLASS") },
                &classes));
        // WM_CLASS(STRING) = "instance", "class"
        const QStringList names = classes.section(QLatin1Char('='), 1).split(QLatin1Char(','));
        QCOMPARE(names.size(), 2);
        QCOMPARE(names.at(1).trimmed().remove(QLatin1Char('"')), declared.captured(1).trimmed());

        QString icon;
        QVERIFY(x->runOnDisplay(
                QStringLiteral("xprop"),
                { QStringLiteral("-id"), x->wizardWindowId(), QStringLiteral("_NET_WM_ICON") },
                &icon));
        QVERIFY2(icon.contains(QStringLiteral("Icon (")), qPrintable(icon.left(200)));
    }

    // On a 192-dpi screen the fixed-size window is scaled to twice its size in pixels.
    void denseScreen()
    {
        QVERIFY(waitForPage(Welcome));
        QString geometry;
        QVERIFY(x->xdotool({ QStringLiteral("getwindowgeometry"), x->wizardWindowId() },
                           &geometry));
        QVERIFY2(geometry.contains(QStringLiteral("Geometry: 1600x1200")), qPrintable(geometry));
    }

    // "?" brings the help window to the front also when it is open behind the wizard.
    void helpToFront()
    {
        QVERIFY(waitForPage(Welcome));
        const QRect help = x->waitForGeometry(QStringLiteral("helpbutton"));
        QVERIFY(!help.isEmpty());
        QVERIFY(x->click(help));
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            return s.value("activeWindow").toString() == QLatin1String("Help");
        }));
        // The user goes back to the wizard; the help window stays open behind it.
        QVERIFY(x->activateWizard());
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            return s.value("activeWindow").toString() != QLatin1String("Help");
        }));
        QVERIFY(x->click(x->waitForGeometry(QStringLiteral("helpbutton"))));
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            return s.value("activeWindow").toString() == QLatin1String("Help");
        }));
        QString active;
        QVERIFY(x->xdotool({ QStringLiteral("getactivewindow"), QStringLiteral("getwindowname") },
                           &active));
        QCOMPARE(active.trimmed(), QStringLiteral("Help"));
    }

    // Scrolled up on the retrieve page, then a new connection (back and Next again): the
    // area follows the new device's data instead of staying on its first receipt.
    void followAfterReconnect()
    {
        QVERIFY(reachRetrieveData());
        auto following = [](const QJsonObject &s) {
            const QJsonObject bar = s.value("rawScroll").toObject();
            return bar.value("maximum").toInt() > 0
                    && bar.value("value").toInt() == bar.value("maximum").toInt();
        };
        QVERIFY(x->waitFor(
                [](const QJsonObject &s) {
                    return s.value("rawScroll").toObject().value("maximum").toInt() > 20;
                },
                10000));
        const QRect area = x->waitForGeometry(QStringLiteral("textarea"));
        QVERIFY(!area.isEmpty());
        QVERIFY(x->xdotool({ QStringLiteral("mousemove"), QString::number(area.center().x()),
                             QString::number(area.center().y()) }));
        for (int i = 0; i < 5; ++i)
            QVERIFY(x->xdotool({ QStringLiteral("click"), QStringLiteral("4") }));
        QVERIFY(x->waitFor([following](const QJsonObject &s) { return !following(s); }));

        QVERIFY(clickButton(QStringLiteral("Previous")));
        QVERIFY(waitForPage(TcpInfo));
        QVERIFY(clickButton(QStringLiteral("Next")));
        QVERIFY(waitForPage(RetrieveData));
        QVERIFY(x->waitFor(
                [following](const QJsonObject &s) {
                    return following(s)
                            && s.value("rawScroll").toObject().value("maximum").toInt() > 20;
                },
                10000));
    }

    // The lists open beside their boxes, the same way whatever their current item.
    void listPositions()
    {
        QVERIFY(reachRetrieveData());
        const QRect window = x->geometry(QStringLiteral("window"));
        const QRect box = x->waitForGeometry(QStringLiteral("combo=0"));
        QVERIFY(!box.isEmpty());
        QVERIFY(x->click(box));
        QVERIFY(x->waitFor([](const QJsonObject &s) { return s.value("popup").toBool(); }));
        QJsonObject list = x->query(QStringLiteral("popup"));
        const int count = list.value("items").toArray().size();
        QVERIFY(count >= 20);
        QVERIFY(besideBox(XSession::rect(list.value("rect")), box));
        int utf8 = -1;
        for (int i = 0; i < count; ++i) {
            if (list.value("items").toArray().at(i).toObject().value("text").toString()
                == QLatin1String("UTF-8"))
                utf8 = i;
        }
        QVERIFY(utf8 >= 0);
        // The last encoding chosen, the list opens beside the box again, inside the window.
        QVERIFY(x->key(QStringLiteral("End")));
        QVERIFY(x->key(QStringLiteral("Return")));
        QVERIFY(x->waitFor([](const QJsonObject &s) { return !s.value("popup").toBool(); }));
        QVERIFY(x->click(box));
        QVERIFY(x->waitFor([](const QJsonObject &s) { return s.value("popup").toBool(); }));
        list = x->query(QStringLiteral("popup"));
        QCOMPARE(list.value("current").toInt(), count - 1);
        const QRect opened = XSession::rect(list.value("rect"));
        QVERIFY2(besideBox(opened, box),
                 qPrintable(QStringLiteral("list %1,%2 %3x%4, box %5,%6 %7x%8")
                                    .arg(opened.x())
                                    .arg(opened.y())
                                    .arg(opened.width())
                                    .arg(opened.height())
                                    .arg(box.x())
                                    .arg(box.y())
                                    .arg(box.width())
                                    .arg(box.height())));
        QVERIFY(window.contains(opened));
        // Back to UTF-8 by keys.
        QVERIFY(x->key(QStringLiteral("Home")));
        for (int i = 0; i < utf8; ++i)
            QVERIFY(x->key(QStringLiteral("Down")));
        QVERIFY(x->key(QStringLiteral("Return")));
        QVERIFY(x->waitFor([](const QJsonObject &s) { return !s.value("popup").toBool(); }));

        QVERIFY(clickButton(QStringLiteral("Next")));
        QVERIFY(waitForPage(DataDefinition));
        // The marker list: "String..." at the same place whichever type is current.
        QVERIFY(clickCell(1, 1));
        QVERIFY(x->waitFor([](const QJsonObject &s) { return s.value("popup").toBool(); }));
        list = x->query(QStringLiteral("popup"));
        const QRect stringItem =
                XSession::rect(list.value("items").toArray().at(0).toObject().value("rect"));
        const QRect markerBox = XSession::rect(list.value("box"));
        QVERIFY(besideBox(XSession::rect(list.value("rect")), markerBox));
        QVERIFY(choose(1, false));
        QVERIFY(commit(QStringLiteral("Return")));
        QCOMPARE(markerType(x->state(), 1), 1);
        QVERIFY(clickCell(1, 1));
        QVERIFY(x->waitFor([](const QJsonObject &s) { return s.value("popup").toBool(); }));
        list = x->query(QStringLiteral("popup"));
        QCOMPARE(list.value("current").toInt(), 1);
        QVERIFY(besideBox(XSession::rect(list.value("rect")), XSession::rect(list.value("box"))));
        QCOMPARE(XSession::rect(list.value("items").toArray().at(0).toObject().value("rect")),
                 stringItem);
        QVERIFY(x->key(QStringLiteral("Escape")));
        QVERIFY(x->key(QStringLiteral("Escape")));
        QVERIFY(waitForNoEditor());

        // The action list of a rule.
        QVERIFY(addRule(QStringLiteral("A")));
        QVERIFY(clickCell(3, 1));
        QVERIFY(x->waitFor([](const QJsonObject &s) { return s.value("popup").toBool(); }));
        list = x->query(QStringLiteral("popup"));
        QVERIFY(besideBox(XSession::rect(list.value("rect")), XSession::rect(list.value("box"))));
        QVERIFY(x->key(QStringLiteral("Escape")));
        QVERIFY(x->key(QStringLiteral("Escape")));
        QVERIFY(waitForNoEditor());
    }

    // Keys only, every page: Tab reaches every control of each (the page's own buttons, the
    // icons, the boxes, the lists, the text areas), and no mouse event is sent.
    void everyControlByKeys()
    {
        QVERIFY(waitForPage(Welcome));
        QVERIFY(everyControlReached());
        // The COM port page only where the machine's own ports are hidden: listing them would
        // open them.
        if (qEnvironmentVariableIsSet("TARNWICK_ISOLATED_TTY")) {
            QVERIFY(tabTo(QStringLiteral("group|")));
            QVERIFY(x->key(QStringLiteral("Down")));
            QVERIFY(x->key(QStringLiteral("Return")));
            QVERIFY(waitForPage(SerialInfo));
            QVERIFY(everyControlReached());
            QVERIFY(x->key(QStringLiteral("alt+p")));
            QVERIFY(waitForPage(Welcome));
            QVERIFY(tabTo(QStringLiteral("group|")));
            QVERIFY(x->key(QStringLiteral("Up")));
        } else {
            QVERIFY(tabTo(QStringLiteral("group|")));
        }
        QVERIFY(x->key(QStringLiteral("Return")));
        QVERIFY(waitForPage(TcpInfo));
        QVERIFY(focusIs(QStringLiteral("QLineEdit")));
        QVERIFY(x->type(QStringLiteral("127.0.0.1")));
        QVERIFY(x->key(QStringLiteral("Tab")));
        QVERIFY(x->type(QString::number(x->devicePort())));
        QVERIFY(everyControlReached());
        QVERIFY(x->key(QStringLiteral("alt+n")));
        QVERIFY(waitForPage(RetrieveData));
        QVERIFY(x->waitFor([](const QJsonObject &s) { return s.value("received").toInt() > 0; }));
        QVERIFY(everyControlReached());
        QVERIFY(x->key(QStringLiteral("alt+d")));
        QVERIFY(waitForPage(NoData));
        QVERIFY(everyControlReached());
        QVERIFY(x->key(QStringLiteral("alt+p")));
        QVERIFY(waitForPage(RetrieveData));
        QVERIFY(x->key(QStringLiteral("alt+n")));
        QVERIFY(waitForPage(DataDefinition));
        // Markers, so that the confirmation has transactions to confirm.
        QVERIFY(focusIs(QStringLiteral("FilterRuleTableView")));
        QVERIFY(typeCurrentCell(QStringLiteral("<ESC>@")));
        QVERIFY(x->key(QStringLiteral("Down")));
        QVERIFY(typeCurrentCell(QStringLiteral("<GS>VA<ETX>")));
        QVERIFY(x->waitFor(
                [](const QJsonObject &s) { return s.value("transactions").toInt() > 1; }));
        // The rule table takes Tab from cell to cell before it lets the focus go.
        QVERIFY(everyControlReached(12));
        QVERIFY(x->key(QStringLiteral("alt+n")));
        QVERIFY(waitForPage(Confirm));
        QVERIFY(everyControlReached());
        QVERIFY(x->key(QStringLiteral("alt+y")));
        QVERIFY(waitForPage(Congrats));
        QVERIFY(everyControlReached());
        QVERIFY(x->key(QStringLiteral("alt+f")));
        QCOMPARE(x->waitForProbeExit(), 0);
        QCOMPARE(x->mouseCommands(), 0);
    }

    // Return in the find box finds the next match and stays on the page; Escape closes the
    // bar. TARNWICK_XDISPLAY_SHOTS names a folder for the pictures.
    void findBoxAndCloseQuestion()
    {
        QVERIFY(reachDataDefinitionByKeys());
        QVERIFY(typeCurrentCell(QStringLiteral("<ESC>@")));
        QVERIFY(x->key(QStringLiteral("Down")));
        QVERIFY(typeCurrentCell(QStringLiteral("<GS>VA<ETX>")));
        QVERIFY(x->waitFor(
                [](const QJsonObject &s) { return s.value("transactions").toInt() > 1; }));
        QVERIFY(x->click(x->waitForGeometry(QStringLiteral("rawview"))));
        QVERIFY(x->key(QStringLiteral("ctrl+f")));
        QVERIFY(focusIs(QStringLiteral("QLineEdit")));
        QVERIFY(x->type(QStringLiteral("TOTAL")));
        for (const QString &key :
             { QStringLiteral("Return"), QStringLiteral("KP_Enter"), QStringLiteral("Return") }) {
            QVERIFY(x->key(key));
            QTest::qWait(300); // a press of Next would show the next page by now
            QCOMPARE(page(x->state()), int(DataDefinition));
            QVERIFY(focusIs(QStringLiteral("QLineEdit")));
        }
        const QString shots = qEnvironmentVariable("TARNWICK_XDISPLAY_SHOTS");
        if (!shots.isEmpty())
            QVERIFY(x->screenshot().save(QDir(shots).filePath(QStringLiteral("find-return.png"))));
        QVERIFY(x->key(QStringLiteral("Escape")));
        QVERIFY(focusIs(QStringLiteral("LiveTextView")));
        QCOMPARE(page(x->state()), int(DataDefinition));

        // Closing with the markers typed and not saved asks first; Cancel keeps the window.
        QVERIFY(x->key(QStringLiteral("alt+F4")));
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            return s.value("modal").toString().startsWith(QLatin1String("QMessageBox"));
        }));
        QVERIFY(modalHasFocus());
        if (!shots.isEmpty())
            QVERIFY(x->screenshot().save(
                    QDir(shots).filePath(QStringLiteral("close-question.png"))));
        QVERIFY(x->key(QStringLiteral("Escape")));
        QVERIFY(x->waitFor(
                [](const QJsonObject &s) { return s.value("modal").toString().isEmpty(); }));
        QVERIFY(x->probeRunning());
        QCOMPARE(page(x->state()), int(DataDefinition));
        // Close without saving (Alt+W) ends the program.
        QVERIFY(x->key(QStringLiteral("alt+F4")));
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            return s.value("modal").toString().startsWith(QLatin1String("QMessageBox"));
        }));
        QVERIFY(modalHasFocus());
        QVERIFY(x->key(QStringLiteral("alt+w")));
        QCOMPARE(x->waitForProbeExit(), 0);
    }

    // Help open, the main window closed through the window manager: the program ends, as it
    // does without help.
    void helpThenClose()
    {
        QVERIFY(waitForPage(Welcome));
        QVERIFY(x->click(x->waitForGeometry(QStringLiteral("class=VelmoHelpButton"))));
        // The help window comes to the front: only once it has, the wizard is activated again,
        // or the window manager's late focus on the new window would take it back.
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            return hasWindowTitled(s, QStringLiteral("Help"))
                    && s.value("activeWindow").toString() == QLatin1String("Help");
        }));
        QVERIFY(x->activateWizard());
        // On two loaded cores the key can reach the window manager while it is still moving
        // the focus and be lost: it is pressed again while the wizard's window is still there.
        QVERIFY(x->key(QStringLiteral("alt+F4")));
        for (int again = 0; again < 3 && x->waitForProbeExit(5000) == -1; ++again) {
            const QJsonObject s = x->state();
            if (!hasWindowTitled(s, QStringLiteral("Tarnwick")))
                break; // closing: only the exit is still to come
            QVERIFY(x->activateWizard());
            QVERIFY(x->key(QStringLiteral("alt+F4")));
        }
        QCOMPARE(x->waitForProbeExit(), 0);
    }

    void portSeparators_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::newRow("de_DE.UTF-8") << QStringLiteral(".");
        QTest::newRow("en_US.UTF-8") << QStringLiteral(",");
    }

    // The port typed with the locale's group separator ("45.678", "45,678") still connects to
    // that port: the separator is refused while typing, so the port read is the one shown.
    void portSeparators()
    {
        QFETCH(QString, separator);
        QTcpServer device;
        QVERIFY(device.listen(QHostAddress::LocalHost, 0));
        const QString digits = QString::number(device.serverPort());
        QVERIFY(digits.size() > 3);
        const QString typed = digits.left(digits.size() - 3) + separator + digits.right(3);

        QVERIFY(waitForPage(Welcome));
        QVERIFY(clickButton(QStringLiteral("TCP Connection")));
        QVERIFY(clickButton(QStringLiteral("Next")));
        QVERIFY(waitForPage(TcpInfo));
        QVERIFY(x->click(x->waitForGeometry(QStringLiteral("lineedit=0"))));
        QVERIFY(x->type(QStringLiteral("127.0.0.1")));
        QVERIFY(x->click(x->waitForGeometry(QStringLiteral("lineedit=1"))));
        QVERIFY(x->type(typed));
        QVERIFY(clickButton(QStringLiteral("Next")));
        QVERIFY2(device.waitForNewConnection(XSession::Patience),
                 qPrintable(QStringLiteral("port typed as %1 did not connect to %2")
                                    .arg(typed, digits)));
    }

    // Nothing listens on the port: on the confirmation page Yes shows the theme's disabled
    // face, and neither a click on it nor Return leaves the page.
    void confirmEmpty()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();

        QVERIFY(waitForPage(Welcome));
        QVERIFY(clickButton(QStringLiteral("TCP Connection")));
        QVERIFY(clickButton(QStringLiteral("Next")));
        QVERIFY(waitForPage(TcpInfo));
        QVERIFY(x->click(x->waitForGeometry(QStringLiteral("lineedit=0"))));
        QVERIFY(x->type(QStringLiteral("127.0.0.1")));
        QVERIFY(x->click(x->waitForGeometry(QStringLiteral("lineedit=1"))));
        QVERIFY(x->type(QString::number(port)));
        for (int next : { RetrieveData, DataDefinition, Confirm }) {
            QVERIFY(clickButton(QStringLiteral("Next")));
            QVERIFY(waitForPage(next));
        }
        QTest::qWait(300);
        QRgb face = rightButtonFace(QStringLiteral("Yes"));
        QVERIFY2(TestSupport::coloursMatch(DisabledFace, face, FaceTolerance),
                 qPrintable(QStringLiteral("Yes with nothing received shows #%1")
                                    .arg(face & 0xFFFFFF, 6, 16, QLatin1Char('0'))));
        QVERIFY(clickButton(QStringLiteral("Yes")));
        QVERIFY(x->key(QStringLiteral("Return")));
        QTest::qWait(500);
        QCOMPARE(page(x->state()), int(Confirm));
        face = rightButtonFace(QStringLiteral("Yes"));
        QVERIFY(!TestSupport::coloursMatch(EnabledFace, face, FaceTolerance));
        QVERIFY(TestSupport::coloursMatch(DisabledFace, face, FaceTolerance));
    }

    // The device sends a capture with NUL bytes and invalid UTF-8; a right click on the data
    // area, the menu's "Save Received Data…" and the real file dialog save it byte for byte. A
    // folder that refuses the file (sysfs refuses even root) brings a message box and no file.
    void saveCapture()
    {
        const QByteArray expected = captureBytes();
        QVERIFY(reachRetrieveData());
        QVERIFY(x->waitFor([&](const QJsonObject &s) {
            return s.value("received").toInt() == expected.size();
        }));

        const QString saved = work->filePath(QStringLiteral("saved.bin"));
        QVERIFY(saveThroughMenu(saved));
        QVERIFY(x->waitFor(
                [](const QJsonObject &s) { return s.value("modal").toString().isEmpty(); }));
        QFile file(saved);
        QVERIFY2(file.open(QIODevice::ReadOnly), "no file was saved");
        QCOMPARE(file.readAll(), expected);

        if (QStorageInfo(QStringLiteral("/sys")).fileSystemType() != "sysfs")
            return;
        const QString refused = QStringLiteral("/sys/tarnwick-capture.bin");
        QVERIFY(saveThroughMenu(refused));
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            return s.value("modal").toString().startsWith(QLatin1String("QMessageBox"))
                    && s.value("modalTitle").toString() == QLatin1String("Save Received Data");
        }));
        QVERIFY(modalHasFocus());
        QVERIFY(x->key(QStringLiteral("Return")));
        QVERIFY(x->waitFor(
                [](const QJsonObject &s) { return s.value("modal").toString().isEmpty(); }));
        QVERIFY(!QFile::exists(refused));
        QVERIFY(x->probeRunning());
    }

    // Settings saved at an earlier visit, loaded on the welcome page through the file dialog:
    // the connection choice is made and the TCP page filled, so Return twice connects with the
    // file's encoding; back on the welcome page the file is offered among the recent ones.
    void loadSettingsWithTheConnection()
    {
        // The JSON line alone, as a settings file may be.
        const ConnectionSettings connection =
                ConnectionSettings::tcp(QStringLiteral("127.0.0.1"), x->devicePort());
        const QString path = work->filePath(QStringLiteral("counter-3.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{ { "connection", connection.toJson() },
                                              { "encoding", "ISO-8859-1" } })
                           .toJson(QJsonDocument::Compact));
        file.close();

        QVERIFY(x->waitFor([](const QJsonObject &s) { return page(s) == WizardFlow::Welcome; }));
        QVERIFY(x->waitFor(
                [](const QJsonObject &s) { return s.value("recent").toArray().isEmpty(); }));
        QVERIFY(x->click(x->waitForGeometry(QStringLiteral("object=LoadSettings"))));
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            return s.value("modal").toString().startsWith(QLatin1String("QFileDialog"))
                    && s.value("modalTitle").toString() == QLatin1String("Load Settings");
        }));
        QTest::qWait(300);
        QVERIFY(x->key(QStringLiteral("ctrl+a")));
        QVERIFY(x->type(path));
        QVERIFY(x->key(QStringLiteral("Return")));
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            return message(s, "SettingsLoaded").contains(QLatin1String("with the connection"));
        }));
        QCOMPARE(x->state().value("connection").toString(), connection.toText());

        QVERIFY(x->key(QStringLiteral("Return")));
        QVERIFY(x->waitFor([](const QJsonObject &s) { return page(s) == WizardFlow::TcpInfo; }));
        QVERIFY(x->key(QStringLiteral("Return")));
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            return page(s) == WizardFlow::RetrieveData && s.value("received").toInt() > 0
                    && s.value("encoding").toString() == QLatin1String("ISO-8859-1");
        }));

        QVERIFY(x->key(QStringLiteral("alt+p")));
        QVERIFY(x->waitFor([](const QJsonObject &s) { return page(s) == WizardFlow::TcpInfo; }));
        QVERIFY(x->key(QStringLiteral("alt+p")));
        QVERIFY(x->waitFor([path](const QJsonObject &s) {
            return page(s) == WizardFlow::Welcome
                    && s.value("recent").toArray() == QJsonArray{ path };
        }));
        QVERIFY(QFile::exists(work->filePath(QStringLiteral(".config/tarnwick/tarnwick.conf"))));
    }

    // "Keep a capture file" ticked while numbered lines stream in; the program is killed
    // (SIGKILL, no chance to write anything more) mid-stream. The file in the documents folder
    // is the start of what was sent, byte for byte, and holds at least everything sent up to a
    // second before the kill.
    void captureFile()
    {
        NumberedSender sender;
        QVERIFY(sender.port() != 0);
        QVERIFY(reachRetrieveData(sender.port()));
        QVERIFY(x->click(x->waitForGeometry(QStringLiteral("object=KeepCapture"))));
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            return message(s, "CaptureState").startsWith(QLatin1String("Capturing to "));
        }));
        QTest::qWait(3000);
        QVERIFY(::kill(pid_t(x->wizardProcessId()), SIGKILL) == 0);
        const auto killedAt = NumberedSender::Clock::now();
        // Killed, it ends without an exit code.
        QCOMPARE(x->waitForProbeExit(), -1);
        QVERIFY(!x->probeRunning());
        sender.close();

        const QDir folder(work->filePath(QStringLiteral("Documents/Tarnwick")));
        const QStringList files = folder.entryList(QDir::Files);
        QVERIFY2(files.size() == 1 && files.first().startsWith(QLatin1String("capture-"))
                         && files.first().endsWith(QLatin1String(".bin")),
                 qPrintable(QStringLiteral("expected one capture file in %1, found: %2")
                                    .arg(folder.path(), files.join(QLatin1String(", ")))));
        QFile file(folder.filePath(files.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray kept = file.readAll();
        const QByteArray sent = sender.sent();
        qInfo("capture file: %d bytes; %d sent a second before the kill, %d in all",
              int(kept.size()), int(sender.sentBy(killedAt - std::chrono::seconds(1))),
              int(sent.size()));
        QVERIFY2(sent.startsWith(kept), "the capture file is not the start of what was sent");
        const qsizetype wanted = sender.sentBy(killedAt - std::chrono::seconds(1));
        QVERIFY2(wanted >= 2000,
                 qPrintable(QStringLiteral("too little was sent to judge: %1 bytes").arg(wanted)));
        QVERIFY2(kept.size() >= wanted,
                 qPrintable(QStringLiteral("the capture file holds %1 bytes; %2 had been sent a "
                                           "second before the kill (%3 in all)")
                                    .arg(kept.size())
                                    .arg(wanted)
                                    .arg(sent.size())));
    }

    // A screen reader on the session, reading over AT-SPI: the received text on the retrieve
    // page (the lines on show, not the whole), then the raw text and the first transaction on
    // the data definition page once markers cut it, the name of a control, and the help page.
    void screenReaderReads()
    {
        const QStringList receipts = plainReceiptLines();
        QVERIFY(receipts.size() > 10);
        QVERIFY(reachRetrieveData());
        QJsonArray nodes;
        QVERIFY(readAccessible(&nodes));
        const QJsonObject received =
                showingNode(nodes, QStringLiteral("Raw data"), QStringLiteral("text"));
        QVERIFY2(received.contains(QStringLiteral("text")),
                 QJsonDocument(nodes).toJson(QJsonDocument::Compact).constData());
        const QString receivedText = received.value(QStringLiteral("text")).toString();
        QVERIFY2(holdsOneOf(receivedText, receipts), qPrintable(receivedText));
        const int characters = received.value(QStringLiteral("characters")).toInt();
        QCOMPARE(characters, receivedText.size());
        QVERIFY(qint64(characters) < x->state().value(QStringLiteral("received")).toInt());

        // Listening as a reader does: a click in the view and Ctrl+Home move the cursor and
        // bring the first lines on show, which are told as they come, a screen at a time.
        QProcess listener;
        listener.setProcessEnvironment(x->programEnvironment());
        listener.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        listener.start(QStringLiteral("/usr/bin/python3"),
                       { TestSupport::sourcePath(QStringLiteral("tests/xdisplay/atspi_listen.py")),
                         QString::number(x->wizardProcessId()) });
        QVERIFY(listener.waitForStarted(XSession::Patience));
        QElapsedTimer waited;
        waited.start();
        while (!listener.canReadLine() && waited.elapsed() < XSession::Patience)
            listener.waitForReadyRead(100);
        QCOMPARE(listener.readLine().trimmed(), QByteArray("ready"));
        QVERIFY(x->click(x->waitForGeometry(QStringLiteral("textview"))));
        QVERIFY(x->key(QStringLiteral("ctrl+Home")));
        bool caretMoved = false;
        QString told;
        waited.restart();
        while (!(caretMoved && holdsOneOf(told, receipts))
               && waited.elapsed() < XSession::Patience) {
            if (!listener.canReadLine()) {
                listener.waitForReadyRead(100);
                continue;
            }
            const QJsonObject event = QJsonDocument::fromJson(listener.readLine()).object();
            if (event.value(QStringLiteral("name")).toString() != QLatin1String("Raw data"))
                continue;
            const QString type = event.value(QStringLiteral("type")).toString();
            caretMoved = caretMoved || type == QLatin1String("object:text-caret-moved");
            if (type == QLatin1String("object:text-changed:insert")) {
                const QString text = event.value(QStringLiteral("text")).toString();
                QVERIFY(text.size() <= characters * 2);
                told += text;
            }
        }
        listener.kill();
        listener.waitForFinished(XSession::Patience);
        QVERIFY(caretMoved);
        QVERIFY2(holdsOneOf(told, receipts), qPrintable(told));

        QVERIFY(clickButton(QStringLiteral("Next")));
        QVERIFY(waitForPage(DataDefinition));
        QVERIFY(typeCell(0, QStringLiteral("<ESC>@")));
        QVERIFY(typeCell(1, QStringLiteral("<GS>VA<ETX>")));
        QVERIFY(x->waitFor(
                [](const QJsonObject &s) { return s.value("transactions").toInt() > 1; }));
        QVERIFY(readAccessible(&nodes));
        const QString raw = showingNode(nodes, QStringLiteral("Raw data"), QStringLiteral("text"))
                                    .value(QStringLiteral("text"))
                                    .toString();
        QVERIFY2(holdsOneOf(raw, receipts), qPrintable(raw));
        const QJsonObject filtered =
                showingNode(nodes, QStringLiteral("Filtered data"), QStringLiteral("text"));
        const QString transaction = filtered.value(QStringLiteral("text")).toString();
        QVERIFY2(holdsOneOf(transaction, receipts), qPrintable(transaction));
        // The view shows the first transaction from its start: the store's telephone line.
        QVERIFY2(transaction.contains(receipts.first()), qPrintable(transaction));
        QVERIFY(!showingNode(nodes, QStringLiteral("Next transaction"),
                             QStringLiteral("push button"))
                         .isEmpty());

        // With a reader on at start the help is the text browser, whose page is read whole.
        QVERIFY(x->click(x->waitForGeometry(QStringLiteral("class=VelmoHelpButton"))));
        QVERIFY(x->waitFor(
                [](const QJsonObject &s) { return hasWindowTitled(s, QStringLiteral("Help")); }));
        QVERIFY(readAccessible(&nodes));
        const auto helpPage = std::find_if(nodes.begin(), nodes.end(), [](const QJsonValue &node) {
            return node.toObject().value(QStringLiteral("characters")).toInt() > 10000;
        });
        QVERIFY(helpPage != nodes.end());
        QVERIFY(helpPage->toObject().value(QStringLiteral("showing")).toBool());
        QVERIFY(helpPage->toObject()
                        .value(QStringLiteral("text"))
                        .toString()
                        .contains(QStringLiteral("Tarnwick")));
    }

    // The sample receipts stream in fast: the retrieve page's data area and the raw data panel
    // follow the newest data while at the end; scrolled up with the wheel (and, in the raw
    // panel, with text selected by dragging) they stay on the same text while data arrive.
    void viewsKeepPlace()
    {
        QVERIFY(reachRetrieveData());
        QTest::qWait(1000);
        const QRect received = x->waitForGeometry(QStringLiteral("viewportof=LiveTextView"));
        QVERIFY(followsThenStays(received));
        QImage kept = settled(received);
        QVERIFY(!kept.isNull());
        QVERIFY(moreArrived(ArrivedWhileKept));
        QVERIFY2(crop(received) == kept, "the data area scrolled up moved while data arrived");

        QVERIFY(clickButton(QStringLiteral("Next")));
        QVERIFY(waitForPage(DataDefinition));
        QTest::qWait(1000);
        const QRect raw = x->waitForGeometry(QStringLiteral("rawview"));
        QVERIFY(followsThenStays(raw));
        // A selection made by dragging, then the focus elsewhere (so no caret blinks).
        const QPoint top = raw.topLeft() + QPoint(10, 30);
        const QPoint bottom = raw.topLeft() + QPoint(200, 90);
        QVERIFY(x->xdotool({ QStringLiteral("mousemove"), QString::number(top.x()),
                             QString::number(top.y()) }));
        QVERIFY(x->xdotool({ QStringLiteral("mousedown"), QStringLiteral("1") }));
        QVERIFY(x->xdotool({ QStringLiteral("mousemove"), QString::number(bottom.x()),
                             QString::number(bottom.y()) }));
        QVERIFY(x->xdotool({ QStringLiteral("mouseup"), QStringLiteral("1") }));
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            return s.value("focus").toString() == QLatin1String("LiveTextView");
        }));
        QVERIFY(x->key(QStringLiteral("Tab")));
        QVERIFY(x->waitFor([](const QJsonObject &s) {
            return s.value("focus").toString() != QLatin1String("LiveTextView");
        }));
        kept = settled(raw);
        QVERIFY(!kept.isNull());
        QVERIFY(moreArrived(ArrivedWhileKept));
        QVERIFY2(crop(raw) == kept,
                 "the raw data panel scrolled up, with a selection, changed while data arrived");
    }
};

TARNWICK_TEST_MAIN(TestXDisplay)

#include "tst_xdisplay.moc"
