// SPDX-License-Identifier: Apache-2.0
// The summary of the confirmed settings on the congratulation page: its text for every kind of
// marker and rule, and its Copy and Save buttons.

#include "model/filterrule.h"
#include "model/settingsfile.h"
#include "wizard/wizardmodel.h"
#include "pages/congratspage.h"
#include "pages/serialinfopage.h"
#include "model/settingssummary.h"
#include "pages/tcpinfopage.h"
#include "support/pseudoterminal.h"
#include "support/rulesets.h"
#include "support/testmain.h"
#include "support/theme.h"
#include "widgets/savetofile.h"
#include "widgets/velmobutton.h"
#include "wizard/wizard.h"
#include "wizard/wizardbuttonbar.h"
#include "wizard/wizardflow.h"

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

// Checks the settings summary twice over: as the plain text that settingsSummary builds from a
// connection, an encoding and a FilterRule, and as the congratulation page of a running wizard
// shows, copies and saves it. The table rows feed the text check one case at a time. The page
// tests drive a Wizard by page jumps and clicks, with a local TCP server or a pseudo terminal
// standing in for the device, then read the page back. Saving never opens a file dialog, because a
// chooser installed before the first test answers with the path the running test has set.
// FilterRule is declared a metatype so that it can be a column of the test table.
Q_DECLARE_METATYPE(FilterRule)

using namespace TestSupport;

namespace {

// Searches all descendants of the page, not just its direct children, and returns the first button
// whose text matches exactly, or null. The ellipsis of "Save…" is a single character and has to be
// given as such.
VelmoButton *buttonNamed(QWidget *page, const QString &text)
{
    for (VelmoButton *button : page->findChildren<VelmoButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

// Qt Test runs initTestCase once before the first test and cleanupTestCase once after the last.
// Each page test builds its own Wizard, so the two members below are the only state of this class
// that tests have in common.
class TestSettingsSummary : public QObject
{
    Q_OBJECT

private:
    // Holds the files the tests save; the folder and its contents are removed when the test object
    // is destroyed.
    QTemporaryDir dir;
    // The answer of the save chooser. A test must set it before it clicks Save, or the path of an
    // earlier test is used again.
    QString chosenName;

private slots:
    void initTestCase()
    {
        TestSupport::applyTheme();
        QVERIFY(dir.isValid());
        // The lambda reads chosenName when it is called, not when it is installed, so one
        // installation serves every test. The dialog arguments passed to it are ignored.
        setSaveFileNameChooser([this](QWidget *, const QString &, const QString &,
                                      const QString &) { return chosenName; });
    }

    // The lambda holds a pointer to this object, so it is taken out before the object is
    // destroyed.
    void cleanupTestCase() { setSaveFileNameChooser({}); }

    void summaryText_data()
    {
        // The names and types here must agree with the QFETCH lines in summaryText, and every row
        // streams its values in this order.
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<FilterRule>("rules");
        QTest::addColumn<QString>("expected");

        const QString tcp = QStringLiteral("TCP, IP address 192.168.1.20, port 9100");

        // A default FilterRule holds no marker entries at all, yet each of the three kinds still
        // gets its "not used" line.
        QTest::newRow("nothing defined")
                << tcp << QByteArray("UTF-8") << FilterRule()
                << QStringLiteral("Connection: TCP, IP address 192.168.1.20, port 9100\n"
                                  "Encoding: UTF-8\n"
                                  "Start marker: not used\n"
                                  "End marker: not used\n"
                                  "Canceled marker: not used\n"
                                  "Rules: none\n");

        FilterRule receipts;
        receipts.markers = { marker(MarkerUsage::Start, QStringLiteral("\x1b@")),
                             marker(MarkerUsage::End, QStringLiteral("\x1dVA\x03")),
                             marker(MarkerUsage::Canceled, QStringLiteral("*** VOID ***")) };
        // The literal is split after \x1b because a hex escape takes in every hex digit that
        // follows: written together with the "a" it would be one character, 0x1ba, instead of ESC
        // and "a". The NUL rule is a string of length one, not an empty string, so it counts as a
        // rule and gets number 3.
        receipts.rules = { rule(RuleAction::Linebreak, QStringLiteral("\r\n")),
                           rule(RuleAction::Ignore,
                                QStringLiteral("\x1b"
                                               "a\x01")),
                           rule(RuleAction::Ignore, QString(QChar(0))),
                           rule(RuleAction::Linebreak, QStringLiteral("\x7f")) };
        QTest::newRow("string markers, control characters in notation")
                << QStringLiteral("Serial port /dev/ttyUSB0, 9600 baud, 8 data bits, parity None, "
                                  "1 stop bit, "
                                  "flow control None")
                << QByteArray("BIG5") << receipts
                << QStringLiteral("Connection: Serial port /dev/ttyUSB0, 9600 baud, 8 data bits, "
                                  "parity None, "
                                  "1 stop bit, flow control None\n"
                                  "Encoding: BIG5\n"
                                  "Start marker: String \"<ESC>@\"\n"
                                  "End marker: String \"<GS>VA<ETX>\"\n"
                                  "Canceled marker: String \"*** VOID ***\"\n"
                                  "Rule 1: \"<CR><LF>\" Mark as linebreak\n"
                                  "Rule 2: \"<ESC>a<SOH>\" Mark as ignored\n"
                                  "Rule 3: \"<NUL>\" Mark as ignored\n"
                                  "Rule 4: \"<DEL>\" Mark as linebreak\n");

        // The Start pattern contains a backslash followed by "x1b", four ordinary characters, and
        // must appear unchanged. The End pattern contains a real CR and LF, which must appear in
        // notation. The Canceled marker has a type but no text, and the text alone decides that it
        // is "not used".
        FilterRule patterns;
        patterns.markers = {
            marker(MarkerUsage::Start, QStringLiteral("^\\x1b@|RECEIPT \\d+"),
                   MatchType::RegularExpression),
            marker(MarkerUsage::End, QStringLiteral("TOTAL.*\r\n"), MatchType::RegularExpression),
            marker(MarkerUsage::Canceled, QString(), MatchType::RegularExpression)
        };
        QTest::newRow("regular expressions, an unused one")
                << tcp << QByteArray("SHIFT-JIS") << patterns
                << QStringLiteral("Connection: TCP, IP address 192.168.1.20, port 9100\n"
                                  "Encoding: SHIFT-JIS\n"
                                  "Start marker: Regular Expression \"^\\x1b@|RECEIPT \\d+\"\n"
                                  "End marker: Regular Expression \"TOTAL.*<CR><LF>\"\n"
                                  "Canceled marker: not used\n"
                                  "Rules: none\n");

        // A marker type other than String counts as a pattern, an action other than line break
        // and ignore as text.
        FilterRule replacements;
        // 5 is neither String nor RegularExpression, which makes this the case of an unlisted
        // type. The quotes and the lower-case "<stx>" are ordinary text and pass through without
        // escaping.
        replacements.markers = { marker(MarkerUsage::Start, QStringLiteral("\"START\""),
                                        MatchType(5)),
                                 marker(MarkerUsage::End, QStringLiteral("<stx> \"end\"")),
                                 marker(MarkerUsage::Canceled, QString()) };
        // Eight entries give seven numbered lines: the Ignore rule without text is left out and
        // the numbering closes up, so the tab rule, sixth in this list, is expected as Rule 5. An
        // empty replacement is different: the "VOID" rule stays and shows an empty pair of quotes.
        // The replacement given for "z" must not appear, since a line break rule has no use for
        // it.
        replacements.rules = {
            rule(RuleAction::Text, QStringLiteral("EUR"), QStringLiteral("€")),
            rule(RuleAction::Text,
                 QStringLiteral("\x1b"
                                "E\x01"),
                 QStringLiteral("<LF>")),
            rule(RuleAction::Text, QStringLiteral("\""), QStringLiteral("say \"hi\"")),
            rule(RuleAction::Text, QStringLiteral("VOID"), QString()),
            rule(RuleAction::Ignore, QString()),
            rule(RuleAction::Text, QStringLiteral("\t"), QStringLiteral("a\tb")),
            unknownActionRule(QStringLiteral("x"), QStringLiteral("y")),
            rule(RuleAction::Linebreak, QStringLiteral("z"), QStringLiteral("unused"))
        };
        // The empty connection text has to come out as "unknown", just as the empty encoding in
        // the last row comes out as "none".
        QTest::newRow("replacements: notation, quotes, empty")
                << QString() << QByteArray("ISO-8859-1") << replacements
                << QStringLiteral("Connection: unknown\n"
                                  "Encoding: ISO-8859-1\n"
                                  "Start marker: Regular Expression \"\"START\"\"\n"
                                  "End marker: String \"<stx> \"end\"\"\n"
                                  "Canceled marker: not used\n"
                                  "Rule 1: \"EUR\" Mark as text(\"€\")\n"
                                  "Rule 2: \"<ESC>E<SOH>\" Mark as text(\"<LF>\")\n"
                                  "Rule 3: \"\"\" Mark as text(\"say \"hi\"\")\n"
                                  "Rule 4: \"VOID\" Mark as text(\"\")\n"
                                  "Rule 5: \"<HT>\" Mark as text(\"a<HT>b\")\n"
                                  "Rule 6: \"x\" Mark as text(\"y\")\n"
                                  "Rule 7: \"z\" Mark as linebreak\n");

        // The list is not empty, but neither entry has a text, so the summary must still say
        // "Rules: none". The replacement "x" does not rescue the second one.
        FilterRule onlyEmptyRules;
        onlyEmptyRules.rules = { rule(RuleAction::Linebreak, QString()),
                                 rule(RuleAction::Text, QString(), QStringLiteral("x")) };
        QTest::newRow("rules without text")
                << tcp << QByteArray() << onlyEmptyRules
                << QStringLiteral("Connection: TCP, IP address 192.168.1.20, port 9100\n"
                                  "Encoding: none\n"
                                  "Start marker: not used\n"
                                  "End marker: not used\n"
                                  "Canceled marker: not used\n"
                                  "Rules: none\n");
    }

    void summaryText()
    {
        QFETCH(QString, connection);
        QFETCH(QByteArray, encoding);
        QFETCH(FilterRule, rules);
        QFETCH(QString, expected);
        const QString summary = settingsSummary(connection, encoding, rules);
        QCOMPARE(summary, expected);
        // One setting per line, whatever the texts hold.
        const int markerAndRuleLines =
                3
                + std::max(
                        1,
                        int(std::count_if(rules.rules.cbegin(), rules.rules.cend(),
                                          [](const RuleEntry &r) { return !r.text.isEmpty(); })));
        // The 2 stands for the connection and encoding lines, the 3 for the markers, and at least
        // one line follows for the rules because "Rules: none" takes one too. The row with
        // replacements gives 2 + 3 + 7 = 12. A raw line feed let through from a marker or rule
        // would raise the count.
        QCOMPARE(summary.count(QLatin1Char('\n')), 2 + markerAndRuleLines);
    }

    // Through the real pages: the summary names the TCP connection, the encoding and the rule
    // set the model holds; Copy puts it on the clipboard and Save writes it as UTF-8.
    void pageShowsCopiesAndSavesTheSummary()
    {
        // Port 0 lets the system pick a free port, read back later with serverPort(). The server
        // is declared before the wizard and so is destroyed after it.
        QTcpServer device;
        QVERIFY(device.listen(QHostAddress::LocalHost, 0));

        Wizard w(nullptr);
        w.show();
        // The geometry and visibility checks further down need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.start();
        w.pageFlow()->goTo(WizardFlow::TcpInfo);
        auto *tcp = qobject_cast<TcpInfoPage *>(w.currentPage());
        QVERIFY(tcp);
        const QList<QLineEdit *> fields = tcp->findChildren<QLineEdit *>();
        // The fields are told apart only by their order, address first and port second, so a field
        // added to the page must fail here rather than receive the wrong text.
        QCOMPARE(fields.size(), 2);
        QTest::keyClicks(fields[0], QStringLiteral("127.0.0.1"));
        QTest::keyClicks(fields[1], QString::number(device.serverPort()));
        QTest::mouseClick(w.bar()->button(WizardButtonBar::Next), Qt::LeftButton);
        // There is no wait after the click: the device must be attached by the time Next has been
        // handled.
        QVERIFY(w.attachedDevice());

        FilterRule rules;
        rules.markers = { marker(MarkerUsage::Start, QStringLiteral("\x1b@")),
                          marker(MarkerUsage::End, QStringLiteral("TOTAL \\d+\r\n"),
                                 MatchType::RegularExpression),
                          marker(MarkerUsage::Canceled, QString()) };
        rules.rules = { rule(RuleAction::Linebreak, QStringLiteral("\r\n")),
                        rule(RuleAction::Text, QStringLiteral("EUR"), QStringLiteral("€ \"x\"")) };
        // The rules go straight into the model, past the pages that normally collect them, and
        // must be there before the jump to the page that shows them.
        w.model()->setFilterRule(rules);
        w.pageFlow()->goTo(WizardFlow::Congrats);
        auto *page = qobject_cast<CongratsPage *>(w.currentPage());
        QVERIFY(page);

        // No step of this test picks an encoding, so UTF-8 is what the wizard holds without a
        // choice.
        const QString expected =
                QStringLiteral("Connection: TCP, IP address 127.0.0.1, port %1\n"
                               "Encoding: UTF-8\n"
                               "Start marker: String \"<ESC>@\"\n"
                               "End marker: Regular Expression \"TOTAL \\d+<CR><LF>\"\n"
                               "Canceled marker: not used\n"
                               "Rule 1: \"<CR><LF>\" Mark as linebreak\n"
                               "Rule 2: \"EUR\" Mark as text(\"€ \"x\"\")\n")
                        .arg(device.serverPort());
        auto *view = page->findChild<QPlainTextEdit *>(QStringLiteral("SettingsSummary"));
        QVERIFY(view);
        QVERIFY(view->isReadOnly());
        QVERIFY(view->isVisible());
        // The view shows the summary without its final line feed, while the clipboard text below
        // must include it.
        QCOMPARE(view->toPlainText() + QLatin1Char('\n'), expected);

        VelmoButton *copy = buttonNamed(page, QStringLiteral("Copy"));
        VelmoButton *save = buttonNamed(page, QStringLiteral("Save…"));
        QVERIFY(copy && save);
        // Cleared first, so that text left from before cannot pass for the copy.
        QApplication::clipboard()->clear();
        QTest::mouseClick(copy, Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), expected);

        chosenName = dir.filePath(QStringLiteral("settings.txt"));
        QTest::mouseClick(save, Qt::LeftButton);
        QFile file(chosenName);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        // The summary as shown, then the settings that Load settings… reads back exactly.
        QVERIFY(saved.startsWith(expected.toUtf8() + '\n'));
        // These three bytes are the euro sign in UTF-8; a file written in a one-byte encoding
        // would not contain them.
        QVERIFY(saved.contains("\xe2\x82\xac"));
        // The reader is given the whole file, so it has to find the settings behind the readable
        // summary at the top.
        const SettingsFile::Contents back = SettingsFile::read(saved);
        QVERIFY2(back.ok, qPrintable(back.error));
        QCOMPARE(back.encoding, QByteArray("UTF-8"));
        QCOMPARE(back.rule.rules, rules.rules);
        QCOMPARE(back.rule.markers.size(), 3);
        // Markers are compared field by field. The unused Canceled marker has to survive too, with
        // its usage, type and empty text.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(back.rule.markers.at(i).usage, rules.markers.at(i).usage);
            QCOMPARE(back.rule.markers.at(i).matchType, rules.markers.at(i).matchType);
            QCOMPARE(back.rule.markers.at(i).text, rules.markers.at(i).text);
        }

        // Back to the rules, a change, forward again: the summary follows.
        rules.rules.removeLast();
        w.model()->setFilterRule(rules);
        // The page is asked for again while it is already the current one, and the view found
        // earlier must be the one that changes.
        w.pageFlow()->goTo(WizardFlow::Congrats);
        QVERIFY(!view->toPlainText().contains(QStringLiteral("EUR")));
        QVERIFY(view->toPlainText().endsWith(
                QStringLiteral("Rule 1: \"<CR><LF>\" Mark as linebreak")));

        // Everything fits the fixed window, above the button bar.
        for (QWidget *widget : { static_cast<QWidget *>(view), static_cast<QWidget *>(copy),
                                 static_cast<QWidget *>(save) }) {
            // Positions are mapped to the wizard because a widget's own coordinates are relative
            // to its parent.
            const QRect inWizard(widget->mapTo(&w, QPoint(0, 0)), widget->size());
            QVERIFY(QRect(0, 0, 800, 600).contains(inWizard));
            QVERIFY(inWizard.bottom() < w.bar()->mapTo(&w, QPoint(0, 0)).y());
        }
        // The summary needs no scrolling for a typical rule set.
        QCOMPARE(view->verticalScrollBar()->maximum(), 0);
        w.releaseDevice();
    }

    void failedSaveOfTheSummarySaysWhy()
    {
        Wizard w(nullptr);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.start();
        w.pageFlow()->goTo(WizardFlow::Congrats);
        auto *page = qobject_cast<CongratsPage *>(w.currentPage());
        QVERIFY(page);
        // The folder does not exist and the file cannot be created in it, which makes the save
        // fail.
        chosenName = dir.filePath(QStringLiteral("missing folder/settings.txt"));
        QString said;
        // The message box is modal and holds up the click below until it is closed, so the timer
        // must be started first; it fires inside the box's own event loop, notes the text and
        // presses the first button. If no box comes up, said stays empty and the check after the
        // click fails.
        QTimer::singleShot(50, this, [&said] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                said = box->text();
                QTest::mouseClick(box->buttons().constFirst(), Qt::LeftButton);
            }
        });
        QTest::mouseClick(buttonNamed(page, QStringLiteral("Save…")), Qt::LeftButton);
        QVERIFY2(said.contains(QStringLiteral("settings.txt"))
                         && said.contains(QStringLiteral("not written")),
                 qPrintable(said));
        QVERIFY(!QFile::exists(chosenName));
    }

    // The serial connection as it was opened: the port's path and the line settings chosen.
    void serialConnectionLine()
    {
        // Declared before the wizard, so the terminal outlives the port opened on it.
        PseudoTerminal terminal;
        QVERIFY(terminal.open());

        Wizard w(nullptr);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.start();
        w.pageFlow()->goTo(WizardFlow::SerialInfo);
        auto *serial = qobject_cast<SerialInfoPage *>(w.currentPage());
        QVERIFY(serial);
        const QList<QComboBox *> combos = serial->findChildren<QComboBox *>();
        // The combo boxes are addressed by position. Index 0, the port, is left alone, because the
        // path goes directly to openPort.
        QCOMPARE(combos.size(), 6);
        // Baud rate, data bits, parity, stop bits, flow control, in form order after the port.
        auto choose = [](QComboBox *combo, const QString &text) {
            // findText gives -1 for a text that is not offered. The result is returned instead of
            // checked here, so that a failing QVERIFY names the line of the setting concerned.
            const int index = combo->findText(text);
            combo->setCurrentIndex(index);
            return index >= 0;
        };
        QVERIFY(choose(combos[1], QStringLiteral("19200")));
        QVERIFY(choose(combos[2], QStringLiteral("7")));
        QVERIFY(choose(combos[3], QStringLiteral("Even")));
        QVERIFY(choose(combos[4], QStringLiteral("2")));
        QVERIFY(choose(combos[5], QStringLiteral("RTS/CTS")));
        // Opened only after all five choices, since the summary is to report the settings the port
        // was opened with.
        QVERIFY(serial->openPort(terminal.path));
        w.pageFlow()->goTo(WizardFlow::RetrieveData);
        w.pageFlow()->goTo(WizardFlow::Congrats);
        auto *page = qobject_cast<CongratsPage *>(w.currentPage());
        QVERIFY(page);
        // Only the first line is compared, so encoding, markers and rules have no influence on
        // this test.
        QCOMPARE(page->summary().section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("Connection: Serial port %1, 19200 baud, 7 data bits, parity Even, "
                                "2 stop bits, "
                                "flow control RTS/CTS")
                         .arg(terminal.path));
        w.releaseDevice();
    }
};

TARNWICK_TEST_MAIN(TestSettingsSummary)

#include "tst_settingssummary.moc"
