// SPDX-License-Identifier: Apache-2.0
// The wizard's settings live in one value beside the model: the encoding box, the rule table
// and the connection pages show it and hand their edits to it, Save writes it with the
// connection, and Load on a new start brings all of it back, whether or not the pages were
// built; the recent files come back on the welcome page, and settings with a connection open
// it straight away.

#include "model/settingsfile.h"
#include "pages/datadefinitionpage.h"
#include "pages/recentsettingsfiles.h"
#include "pages/serialinfopage.h"
#include "pages/tcpinfopage.h"
#include "pages/welcomepage.h"
#include "pages/wizardsettings.h"
#include "ruleeditor/filterruletableview.h"
#include "support/pseudoterminal.h"
#include "support/ruletabledriver.h"
#include "support/testmain.h"
#include "support/wizarddriver.h"
#include "widgets/savetofile.h"
#include "widgets/velmobutton.h"
#include "widgets/velmocombobox.h"
#include "wizard/connectionstatus.h"
#include "wizard/wizard.h"
#include "wizard/wizardmodel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using TestSupport::Connection;
using TestSupport::press;

// Lets QVariant hold the enum, which QTest::addColumn and QFETCH need to pass it from a _data
// function to its test. The macro has to stand outside the unnamed namespace and before the first
// such use.
Q_DECLARE_METATYPE(Connection)

namespace {

// Looks through the whole widget tree under the page for the object name. A null page gives null,
// so the current page of a wizard can be passed in unchecked.
QPushButton *buttonNamed(QWidget *page, const char *name)
{
    return page ? page->findChild<QPushButton *>(QLatin1String(name)) : nullptr;
}

// Compares the full label, so an ellipsis or another letter case counts as a difference; the first
// match is taken. Unlike buttonNamed, it needs a page that is not null.
QPushButton *buttonWithText(QWidget *page, const QString &text)
{
    const QList<QPushButton *> buttons = page->findChildren<QPushButton *>();
    for (QPushButton *b : buttons) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Finds the box by its type, not by a name: a second VelmoComboBox on the page could be returned
// instead. Without a page the result is null, which choose turns into false.
VelmoComboBox *encodingBox(Wizard &w)
{
    QWidget *page = w.page(WizardFlow::RetrieveData);
    return page ? page->findChild<VelmoComboBox *>() : nullptr;
}

// Reads the first column from top to bottom: the rows of the Start, End and Canceled markers, then
// the rules. Tests therefore index the result by MarkerUsage. A page that is not there gives an
// empty list.
QStringList tableTexts(Wizard &w)
{
    QStringList texts;
    QWidget *page = w.page(WizardFlow::DataDefinition);
    auto *view = page ? page->findChild<FilterRuleTableView *>() : nullptr;
    if (!view)
        return texts;
    // The edit role gives the text in notation, such as <ESC>@ for the bytes 1B 40, so the
    // expected lists are written that way too.
    for (int row = 0; row < view->model()->rowCount(); ++row)
        texts << view->model()->index(row, 0).data(Qt::EditRole).toString();
    return texts;
}

// Picks an item of a combo box as the user does: the list opens, the keys choose.
bool choose(VelmoComboBox *combo, const QString &text)
{
    // A null combo and a text that is not in the list both end as -1, so the caller sees one plain
    // false.
    const int index = combo ? combo->findText(text) : -1;
    if (index < 0)
        return false;
    combo->showPopup();
    TestSupport::chooseFromList(combo, index, false);
    // The closed list hands the window back, as the window system does.
    if (!QTest::qWaitFor([combo] { return !combo->view()->isVisible(); }))
        return false;
    // Later key presses and focus changes in a test depend on the combo's window being active, so
    // the function returns only after the activation has taken effect or the wait has run out.
    QApplication::setActiveWindow(combo->window());
    if (!QTest::qWaitFor([combo] { return QApplication::activeWindow() == combo->window(); }))
        return false;
    // Having sent the keys is not proof of a choice; the text now shown decides the result.
    return combo->currentText() == text;
}

// The serial page's boxes, in their order: port, baud rate, data bits, parity, stop bits, flow.
QList<VelmoComboBox *> serialBoxes(Wizard &w)
{
    // Callers go by position, so a box added to the page or moved on it shifts the indexes that
    // saveThenLoadBringsTheConnectionBack uses.
    QWidget *page = w.page(WizardFlow::SerialInfo);
    return page ? page->findChildren<VelmoComboBox *>() : QList<VelmoComboBox *>();
}

QStringList serialTexts(Wizard &w)
{
    QStringList texts;
    const QList<VelmoComboBox *> boxes = serialBoxes(w);
    for (VelmoComboBox *box : boxes)
        texts << box->currentText();
    return texts;
}

// Takes the line edits in the order findChildren gives them, which the tests expect to be host,
// then port.
QStringList tcpTexts(Wizard &w)
{
    QStringList texts;
    QWidget *page = w.page(WizardFlow::TcpInfo);
    if (!page)
        return texts;
    const QList<QLineEdit *> edits = page->findChildren<QLineEdit *>();
    for (QLineEdit *edit : edits)
        texts << edit->text();
    return texts;
}

// Has to be called before the action that opens the box, because a modal box keeps that action
// from returning. The string must stay alive until a box has been found, as the pending timer
// writes to it.
void closeMessageBoxes(QString *text)
{
    // A zero timer also fires from the nested event loop of a modal box, so this runs while the
    // click that opened the box is still in progress.
    QTimer::singleShot(0, [text] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
                *text = box->text();
                // Accepting ends the box and lets the blocked caller go on. The return after it
                // ends the chain of timers, so one call handles one box.
                box->accept();
                return;
            }
        }
        // No box yet: try again on the next pass of the event loop. This only sets a new timer, so
        // the stack does not grow with the number of tries.
        closeMessageBoxes(text);
    });
}

// Three markers and two rules that between them cover a plain string, a regular expression,
// control characters and a rule with an action set. Fields left alone keep their defaults, and
// comparisons of whole settings include those as well.
FilterRule sampleRule()
{
    FilterRule rule;
    TransactionMarker start, end, canceled;
    start.usage = MarkerUsage::Start;
    start.text = QStringLiteral("\x1b@");
    end.usage = MarkerUsage::End;
    end.matchType = MatchType::RegularExpression;
    // The dot stands for one arbitrary character, so this End marker matches both GS V A and GS V
    // 0 in the data the tests send.
    end.text = QStringLiteral("\x1d"
                              "V.");
    canceled.usage = MarkerUsage::Canceled;
    canceled.text = QStringLiteral("*** VOID ***");
    // The order matters: the tests read this list with at(MarkerUsage::Start) and
    // at(MarkerUsage::End), so a marker's place has to agree with its usage.
    rule.markers = { start, end, canceled };
    RuleEntry crlf;
    crlf.text = QStringLiteral("\r\n");
    RuleEntry ignored;
    // The literal is split because the letter a is a hexadecimal digit: written in one piece, the
    // escape would read on as 1ba instead of ending at 1b.
    ignored.text = QStringLiteral("\x1b"
                                  "a\x01");
    ignored.action = RuleAction::Ignore;
    rule.rules = { crlf, ignored };
    return rule;
}

// Replaces what the file held before. A short write counts as failure, and the file is closed when
// the function returns, so a test can load it straight away.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Each test builds its own wizards, while the temporary directory and the list of recent files
// outlive a single test. Hence init removes that list, and a test that uses a file name again has
// to remove the old file itself.
class TestLoadedSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void saveThenLoadBringsTheConnectionBack_data();
    void saveThenLoadBringsTheConnectionBack();
    void loadingIsTheSameWithOrWithoutPages();
    void editsReachTheOneValue();
    void oldFileAndAttachedDeviceKeepTheirConnection();
    void recentFilesOnTheWelcomePage();
    void settingsWithAConnectionOpenIt_data();
    void settingsWithAConnectionOpenIt();

private:
    // Shared by the tests and their data rows, and deleted with its contents when the test object
    // goes.
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
};

// Qt Test runs this before each test function and again before each data row.
void TestLoadedSettings::init()
{
    QVERIFY(dir.isValid());
    // Loading settings adds to this file, so entries from an earlier test would break the check in
    // recentFilesOnTheWelcomePage that it does not exist yet. The result is not checked, since a
    // file that is already absent is fine.
    QFile::remove(RecentSettingsFiles::configFile());
}

void TestLoadedSettings::saveThenLoadBringsTheConnectionBack_data()
{
    QTest::addColumn<Connection>("connection");
    QTest::newRow("tcp") << Connection::Tcp;
    QTest::newRow("serial with line settings") << Connection::Serial;
}

// The first wizard is taken through the pages by its buttons to the last one and saves there; the
// second loads that file and has to hold an equal value. The data row decides whether the local
// server or the pseudo-terminal plays the device.
void TestLoadedSettings::saveThenLoadBringsTheConnectionBack()
{
    QFETCH(Connection, connection);
    QTcpServer server;
    // No port is given, so the system picks a free one; the test asks serverPort() for it wherever
    // the number is needed.
    QVERIFY(server.listen(QHostAddress::LocalHost));
    PseudoTerminal pty;
    QVERIFY(pty.open());
    const QString file = path(QStringLiteral("saved.txt"));
    // Both data rows use the same name. A file left by the first would let the check after Save
    // pass even if nothing had been written.
    QFile::remove(file);
    // In the order of serialBoxes, since entry i is chosen in box i and the whole list is compared
    // with the second wizard's page.
    const QStringList lineTexts{ pty.path,
                                 QStringLiteral("19200"),
                                 QStringLiteral("7"),
                                 QStringLiteral("Even"),
                                 QStringLiteral("2"),
                                 QStringLiteral("XON/XOFF") };
    // Declared outside the block so that it outlives the first wizard, which the block destroys
    // together with its connection before the new start.
    Settings saved;
    {
        Wizard w(nullptr);
        QVERIFY(TestSupport::openConnectionPage(w, connection));
        if (connection == Connection::Tcp) {
            QVERIFY(TestSupport::fillTcpPage(w, QStringLiteral("127.0.0.1"),
                                             QString::number(server.serverPort())));
        } else {
            const QList<VelmoComboBox *> boxes = serialBoxes(w);
            QCOMPARE(boxes.size(), 6);
            // The port is typed in, because choose can only pick a text the list already has; the
            // loop therefore starts at box 1.
            boxes.at(0)->setEditText(pty.path);
            for (int i = 1; i < boxes.size(); ++i)
                QVERIFY2(choose(boxes.at(i), lineTexts.at(i)), qPrintable(lineTexts.at(i)));
        }
        // The pseudo-terminal stands in for the port: Next opens it, never a port of the machine.
        QVERIFY(press(w, WizardButtonBar::Next));
        QCOMPARE(TestSupport::currentPageValue(w), WizardFlow::RetrieveData);
        QTcpSocket *device = nullptr;
        if (connection == Connection::Tcp) {
            // Waiting zero milliseconds just polls the server, and the macro repeats this while
            // events are processed, so the wizard's side of the connection can make progress in
            // the same thread.
            QTRY_VERIFY(server.hasPendingConnections() || server.waitForNewConnection(0));
            device = server.nextPendingConnection();
            QVERIFY(device);
            device->write("\x1b@caf\xe9\r\n\x1dVA");
        } else {
            QVERIFY(pty.send("\x1b@caf\xe9\r\n\x1dVA"));
        }
        // Six bytes up to and including E9, two for CR LF and three for GS V A make 11. Waiting
        // for them ensures that the encoding is changed with the data already there.
        QTRY_COMPARE(w.model()->data().size(), 11);
        // The byte E9 is é in ISO-8859-1 but not valid UTF-8 on its own, so the choice makes a
        // difference to the text.
        QVERIFY(choose(encodingBox(w), QStringLiteral("ISO-8859-1")));
        QVERIFY(press(w, WizardButtonBar::Next));
        auto *definition = qobject_cast<DataDefinitionPage *>(w.currentPage());
        QVERIFY(definition);
        definition->showFilterRule(sampleRule());
        QVERIFY(press(w, WizardButtonBar::Next));
        QVERIFY(press(w, WizardButtonBar::Yes));
        QCOMPARE(TestSupport::currentPageValue(w), WizardFlow::Congrats);
        saved = w.model()->settings();
        // Stands in for the file dialog, which would otherwise wait for a user. The chooser is set
        // globally, so it is taken out again right after the click.
        setSaveFileNameChooser([file](QWidget *, const QString &, const QString &,
                                      const QString &) { return file; });
        QTest::mouseClick(buttonWithText(w.currentPage(), QStringLiteral("Save…")), Qt::LeftButton);
        setSaveFileNameChooser({});
        QVERIFY(QFile::exists(file));
    }
    if (connection == Connection::Tcp) {
        QCOMPARE(saved.connection.toText(),
                 QStringLiteral("tcp:127.0.0.1:%1").arg(server.serverPort()));
    } else {
        // 7E2 packs three of the boxes: 7 data bits, Even parity and 2 stop bits. The speed goes
        // before it and the flow control after it.
        QCOMPARE(saved.connection.toText(),
                 QStringLiteral("serial:%1:19200:7E2:xonxoff").arg(pty.path));
    }
    QCOMPARE(saved.encoding, QByteArray("ISO-8859-1"));

    // A new start: Load on the welcome page brings everything back, the connection too.
    Wizard w(nullptr);
    QVERIFY(TestSupport::openWizard(w));
    WizardSettings::setOpenFileNameChooser([file](QWidget *) { return file; });
    QTest::mouseClick(buttonNamed(w.currentPage(), "LoadSettings"), Qt::LeftButton);
    WizardSettings::setOpenFileNameChooser({});
    // Compared before another page is opened, so the value has to come from the load and not from
    // a page's boxes.
    QVERIFY(w.model()->settings() == saved);
    auto *welcome = qobject_cast<WelcomePage *>(w.currentPage());
    QVERIFY(welcome);
    QCOMPARE(welcome->isTcpChosen(), connection == Connection::Tcp);
    QCOMPARE(welcome->isComChosen(), connection == Connection::Serial);
    QVERIFY(w.currentPage()
                    ->findChild<QLabel *>(QStringLiteral("SettingsLoaded"))
                    ->text()
                    .contains(QStringLiteral("with the connection")));
    // Next goes to the connection page, filled; it is not pressed there.
    QVERIFY(press(w, WizardButtonBar::Next));
    if (connection == Connection::Tcp) {
        QCOMPARE(TestSupport::currentPageValue(w), WizardFlow::TcpInfo);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(
                tcpTexts(w),
                (QStringList{ QStringLiteral("127.0.0.1"), QString::number(server.serverPort()) }));
    } else {
        QCOMPARE(TestSupport::currentPageValue(w), WizardFlow::SerialInfo);
        QCOMPARE(serialTexts(w), lineTexts);
    }
    // Compared once more because the connection page has now been built and filled: showing the
    // value must not write a changed one back.
    QVERIFY(w.model()->settings() == saved);
}

// One wizard loads the file before the other pages exist, the other after they were built. The
// first needs pages that pick up the value when they are made, the second pages that follow a
// change to it; both must end up showing the same.
void TestLoadedSettings::loadingIsTheSameWithOrWithoutPages()
{
    Settings settings;
    settings.connection = ConnectionSettings::tcp(QStringLiteral("10.1.2.3"), 9101);
    settings.encoding = "SHIFT-JIS";
    settings.rule = sampleRule();
    const QString file = path(QStringLiteral("both.txt"));
    QVERIFY(writeFile(file, SettingsFile::write(QStringLiteral("Encoding: SHIFT-JIS"), settings)));

    // Visiting a page builds it. The last step goes back to the welcome page, so both wizards end
    // on the page they started from.
    const auto buildPages = [](Wizard &w) {
        for (WizardFlow::Page page :
             { WizardFlow::TcpInfo, WizardFlow::RetrieveData, WizardFlow::DataDefinition })
            w.pageFlow()->goTo(page);
        w.pageFlow()->goTo(WizardFlow::Welcome);
    };
    QString problem;
    // Loaded before any page but the welcome page was built ...
    Wizard before(nullptr);
    QVERIFY(TestSupport::openWizard(before));
    QVERIFY2(WizardSettings::loadFile(&before, file, &problem), qPrintable(problem));
    buildPages(before);
    // ... and after all of them were.
    Wizard after(nullptr);
    QVERIFY(TestSupport::openWizard(after));
    buildPages(after);
    // Makes sure the box exists and shows something other than the file's encoding, so that
    // SHIFT-JIS further down can only come from the load.
    QCOMPARE(encodingBox(after)->currentText(), QStringLiteral("UTF-8"));
    QVERIFY2(WizardSettings::loadFile(&after, file, &problem), qPrintable(problem));

    for (Wizard *w : { &before, &after }) {
        QVERIFY(w->model()->settings() == settings);
        QCOMPARE(encodingBox(*w)->currentText(), QStringLiteral("SHIFT-JIS"));
        QCOMPARE(tableTexts(*w),
                 (QStringList{ QStringLiteral("<ESC>@"), QStringLiteral("<GS>V."),
                               QStringLiteral("*** VOID ***"), QStringLiteral("<CR><LF>"),
                               QStringLiteral("<ESC>a<SOH>") }));
        QCOMPARE(tcpTexts(*w), (QStringList{ QStringLiteral("10.1.2.3"), QStringLiteral("9101") }));
        QVERIFY(qobject_cast<WelcomePage *>(w->page(WizardFlow::Welcome))->isTcpChosen());
    }
    QCOMPARE(after.model()->decodedData(), before.model()->decodedData());
}

// Follows both directions: choices and typing in the widgets have to arrive in the model's
// settings, and settings applied from outside have to show in the widgets.
void TestLoadedSettings::editsReachTheOneValue()
{
    Wizard w(nullptr);
    QVERIFY(TestSupport::openWizard(w));
    w.pageFlow()->goTo(WizardFlow::RetrieveData);
    // Puts bytes into the model directly, so no connection is needed.
    w.model()->appendData("\x1b@caf\xe9\x1dV0");
    QVERIFY(choose(encodingBox(w), QStringLiteral("ISO-8859-1")));
    QCOMPARE(w.model()->settings().encoding, QByteArray("ISO-8859-1"));
    // The bytes came before the encoding was chosen, so they have to be decoded anew: E9 now reads
    // as é.
    QCOMPARE(w.model()->decodedData(), QStringLiteral("\x1b@caf\u00e9\x1dV0"));

    w.pageFlow()->goTo(WizardFlow::DataDefinition);
    auto *view = w.currentPage()->findChild<FilterRuleTableView *>();
    QVERIFY(view);
    QVERIFY(TestSupport::typeIntoTextCell(view, MarkerUsage::Start, QStringLiteral("<ESC>@")));
    // The offscreen platform gives the activation back to the encoding box's closed list.
    QApplication::setActiveWindow(&w);
    QVERIFY(TestSupport::typeIntoTextCell(view, MarkerUsage::End, QStringLiteral("<GS>V0")));
    // The cell was given notation, but the value holds the characters themselves: <ESC>@ has
    // become the two characters 1B and 40.
    QCOMPARE(w.model()->settings().rule.markers.at(MarkerUsage::Start).text,
             QStringLiteral("\x1b@"));
    QCOMPARE(w.model()->settings().rule.markers.at(MarkerUsage::End).text,
             QStringLiteral("\x1dV0"));
    // Of ESC @ café GS V 0 the two markers are cut off, which leaves café as the body of a single
    // transaction.
    QCOMPARE(w.model()->transactionList().size(), 1);
    QCOMPARE(w.model()->transactionList().at(0).body, QStringLiteral("caf\u00e9"));
    // What the table and the box show is what the value holds, and the other way round.
    auto *definition = qobject_cast<DataDefinitionPage *>(w.currentPage());
    FilterRule proposed = sampleRule();
    // The opposite direction: the End row has to change from the typed <GS>V0 to the sample rule's
    // <GS>V. without the table being touched.
    WizardSettings::apply(&w, "UTF-8", proposed);
    QCOMPARE(encodingBox(w)->currentText(), QStringLiteral("UTF-8"));
    QCOMPARE(tableTexts(w).value(MarkerUsage::End), QStringLiteral("<GS>V."));
    QVERIFY(definition);
}

// Three files in turn: one without a connection, one whose connection differs from the open one,
// and one whose connection cannot be read. The encoding is taken over from all three; a connection
// from none.
void TestLoadedSettings::oldFileAndAttachedDeviceKeepTheirConnection()
{
    PseudoTerminal pty;
    QVERIFY(pty.open());
    Wizard w(nullptr);
    QVERIFY(TestSupport::openConnectionPage(w, Connection::Serial));
    auto *serial = qobject_cast<SerialInfoPage *>(w.currentPage());
    QVERIFY(serial);
    QVERIFY(serial->openPort(pty.path));
    // A copy taken while the port is open, which both loads below are measured against.
    const ConnectionSettings inUse = w.model()->settings().connection;
    QCOMPARE(inUse.portName, pty.path);

    // A file written before the connection was kept still loads; the connection stays.
    const QString old = path(QStringLiteral("old.txt"));
    QVERIFY(writeFile(old,
                      QByteArray(SettingsFile::Introduction)
                              + "\n{\"encoding\":\"BIG5\",\"markers\":{\"start\":{\"text\":"
                                "\"S\",\"type\":\"string\"},\"end\":null,\"canceled\":"
                                "null},\"rules\":[]}\n"));
    QString problem;
    QVERIFY2(WizardSettings::loadFile(&w, old, &problem), qPrintable(problem));
    QCOMPARE(w.model()->settings().encoding, QByteArray("BIG5"));
    QVERIFY(w.model()->settings().connection == inUse);

    // While a device is attached, the summary keeps naming it, not a connection read from a file.
    Settings other;
    other.connection = ConnectionSettings::tcp(QStringLiteral("10.0.0.9"), 9100);
    other.encoding = "UTF-8";
    other.rule = sampleRule();
    const QString withTcp = path(QStringLiteral("tcp.txt"));
    QVERIFY(writeFile(withTcp, SettingsFile::write(QString(), other)));
    QVERIFY2(WizardSettings::loadFile(&w, withTcp, &problem), qPrintable(problem));
    QVERIFY(w.model()->settings().connection == inUse);
    // The encoding was BIG5 after the first file, so UTF-8 shows that this file was read and only
    // its connection was left out.
    QCOMPARE(w.model()->settings().encoding, QByteArray("UTF-8"));

    // A damaged connection leaves the rest loaded, and says so.
    const QString damaged = path(QStringLiteral("damaged.txt"));
    QVERIFY(writeFile(damaged, "{\"connection\":{\"type\":\"modem\"},\"encoding\":\"EUC-KR\"}"));
    Wizard fresh(nullptr);
    QVERIFY(TestSupport::openWizard(fresh));
    QString message;
    // Set up before the click, which may not return until the message box has been closed.
    closeMessageBoxes(&message);
    WizardSettings::setOpenFileNameChooser([damaged](QWidget *) { return damaged; });
    QTest::mouseClick(buttonNamed(fresh.currentPage(), "LoadSettings"), Qt::LeftButton);
    WizardSettings::setOpenFileNameChooser({});
    QVERIFY2(message.contains(QStringLiteral("not the connection")), qPrintable(message));
    QCOMPARE(fresh.model()->settings().encoding, QByteArray("EUC-KR"));
    QCOMPARE(fresh.model()->settings().connection.kind, ConnectionSettings::None);
}

void TestLoadedSettings::recentFilesOnTheWelcomePage()
{
    const QString config = RecentSettingsFiles::configFile();
    Settings settings;
    settings.encoding = "UTF-8";
    settings.rule = sampleRule();
    QStringList files;
    // Seven files, two more than the list keeps. File i names the host 10.0.0.(i+1), so the host
    // tells later which one was loaded.
    for (int i = 0; i < 7; ++i) {
        files << path(QStringLiteral("recent-%1.txt").arg(i));
        settings.connection = ConnectionSettings::tcp(QStringLiteral("10.0.0.%1").arg(i + 1), 9100);
        QVERIFY(writeFile(files.last(), SettingsFile::write(QString(), settings)));
    }
    {
        // Nothing is written while the user neither saves nor loads.
        Wizard w(nullptr);
        // Going to a connection page and back must leave no trace: the list stays hidden and its
        // file is not created.
        QVERIFY(TestSupport::openConnectionPage(w, Connection::Tcp));
        QVERIFY(press(w, WizardButtonBar::Previous));
        auto *list = w.currentPage()->findChild<QListWidget *>(QStringLiteral("RecentSettings"));
        QVERIFY(list);
        QVERIFY(!list->isVisible());
        QVERIFY(!QFile::exists(config));
        QString problem;
        for (const QString &file : qAsConst(files))
            QVERIFY2(WizardSettings::loadFile(&w, file, &problem), qPrintable(problem));
        QVERIFY(QFile::exists(config));
    }
    // At most five, the newest first, on the next start.
    Wizard w(nullptr);
    QVERIFY(TestSupport::openWizard(w));
    auto *list = w.currentPage()->findChild<QListWidget *>(QStringLiteral("RecentSettings"));
    QVERIFY(list && list->isVisible());
    QCOMPARE(list->count(), RecentSettingsFiles::MaxFiles);
    // Row i has to show file 6 - i: recent-6 at the top, recent-2 in the last row. The two oldest,
    // recent-0 and recent-1, have dropped out.
    for (int i = 0; i < list->count(); ++i)
        QCOMPARE(list->item(i)->data(Qt::UserRole).toString(), files.at(files.size() - 1 - i));
    // Return on one loads it and stays on the page, which says so.
    list->setFocus();
    // Row 2 is file 6 - 2 = 4, recent-4.txt, and that one names the host 10.0.0.5.
    list->setCurrentRow(2);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(TestSupport::currentPageValue(w), WizardFlow::Welcome);
    QCOMPARE(w.model()->settings().connection.host, QStringLiteral("10.0.0.5"));
    QVERIFY(qobject_cast<WelcomePage *>(w.currentPage())->isTcpChosen());
    // Loading a file that is already listed moves it to the top of the same list widget, which is
    // updated while the page is open.
    QCOMPARE(list->item(0)->data(Qt::UserRole).toString(), files.at(4));
    // A file that went away is no longer offered.
    QVERIFY(QFile::remove(files.at(6)));
    // Five were kept and one is gone, which leaves four; the files dropped earlier do not move up
    // to fill the place.
    QCOMPARE(RecentSettingsFiles::files().size(), 4);
    QVERIFY(!RecentSettingsFiles::files().contains(files.at(6)));
}

void TestLoadedSettings::settingsWithAConnectionOpenIt_data()
{
    QTest::addColumn<Connection>("connection");
    QTest::newRow("tcp") << Connection::Tcp;
    QTest::newRow("serial") << Connection::Serial;
}

// Applies settings and opens their connection without a page being filled in by hand, then has the
// device send one receipt to show that line, encoding and rule are in effect together.
void TestLoadedSettings::settingsWithAConnectionOpenIt()
{
    QFETCH(Connection, connection);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    PseudoTerminal pty;
    QVERIFY(pty.open());
    Settings settings;
    settings.encoding = "ISO-8859-1";
    settings.rule = sampleRule();
    if (connection == Connection::Tcp) {
        settings.connection =
                ConnectionSettings::tcp(QStringLiteral("127.0.0.1"), server.serverPort());
    } else {
        QString problem;
        // The text has no flow control part, unlike the one saved in the test above, and still has
        // to be accepted; a problem text would mean that it was not.
        settings.connection = ConnectionSettings::fromText(
                QStringLiteral("serial:%1:38400:8N1").arg(pty.path), &problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    Wizard w(nullptr);
    QVERIFY(TestSupport::openWizard(w));
    // Comes first, because openConnection is given just the wizard and has to find the connection
    // in its settings.
    WizardSettings::apply(&w, settings);
    QVERIFY(WizardSettings::openConnection(&w));
    QCOMPARE(TestSupport::currentPageValue(w), WizardFlow::RetrieveData);
    QCOMPARE(encodingBox(w)->currentText(), QStringLiteral("ISO-8859-1"));
    // Previous goes back the way a user came.
    QCOMPARE(w.pageFlow()->pageHistory().size(), 3);
    if (connection == Connection::Tcp) {
        QTRY_VERIFY(server.hasPendingConnections() || server.waitForNewConnection(0));
        QTcpSocket *device = server.nextPendingConnection();
        QVERIFY(device);
        device->write("\x1b@caf\xe9\x1dVA");
        // One transaction needs both markers found, so this also waits until the last byte has
        // arrived.
        QTRY_COMPARE(w.model()->transactionList().size(), 1);
        QTRY_COMPARE(w.connectionStatus()->state(), ConnectionStatus::Connected);
    } else {
        QVERIFY(pty.send("\x1b@caf\xe9\x1dVA"));
        QTRY_COMPARE(w.model()->transactionList().size(), 1);
        // Asks the terminal itself for its speed: the 38400 from the text must have reached the
        // device, not merely the settings.
        QCOMPARE(cfgetispeed(&static_cast<const termios &>(pty.attributes())), speed_t(B38400));
    }
    QCOMPARE(w.model()->transactionList().at(0).body, QStringLiteral("caf\u00e9"));
    // Opening must not alter the stored connection, for instance by filling in or rewriting fields
    // on the way through the page.
    QVERIFY(w.model()->settings().connection == settings.connection);
}

TARNWICK_TEST_MAIN(TestLoadedSettings)

#include "tst_loadedsettings.moc"
