// SPDX-License-Identifier: Apache-2.0
#include "app/mainwindow.h"
#include "app/stylesheet.h"
#include "pages/confirmpage.h"
#include "pages/congratspage.h"
#include "pages/datadefinitionpage.h"
#include "pages/retrievedatapage.h"
#include "pages/tcpinfopage.h"
#include "pages/welcomepage.h"
#include "panels/filtereddatapanel.h"
#include "panels/livetextview.h"
#include "panels/rawdatapanel.h"
#include "ruleeditor/filterruletableview.h"
#include "ruleeditor/filterruletablewidget.h"
#include "support/loopback.h"
#include "support/ruletabledriver.h"
#include "support/shownlines.h"
#include "support/testmain.h"
#include "support/wizarddriver.h"
#include "wizard/wizard.h"
#include "wizard/wizardbuttonbar.h"
#include "wizard/wizardflow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBlock>
#include <QtTest>

namespace {

// Three receipts as a printer-driving device sends them: ESC @ resets the printer at the start,
// GS V cuts the paper at the end, CR LF ends each line. A bit of noise comes first.
QByteArray receipts()
{
    return QByteArray("POWER ON\r\n"
                      "\x1b@STORE 7\r\nCoffee 3.50\r\nTOTAL 3.50\r\n\x1dV\r\n"
                      "\x1b@STORE 7\r\n<VOID>\r\nTea 2.00\r\nTOTAL 0.00\r\n\x1dV\r\n"
                      "\x1b@STORE 7\r\nCake 4.10\r\nTOTAL 4.10\r\n\x1dV\r\n");
}

QString counterText(FilteredDataPanel *panel)
{
    for (QLabel *label : panel->findChildren<QLabel *>()) {
        if (label->text() != QLatin1String("Filtered data"))
            return label->text();
    }
    return QString();
}

// The raw panel's view once it has rendered: it renders within a frame, not at once.
LiveTextView *rawView(RawDataPanel *panel)
{
    QElapsedTimer clock;
    clock.start();
    while (LiveTextView::pendingRenders() > 0 && clock.elapsed() < 5000)
        QTest::qWait(1);
    return panel->findChild<LiveTextView *>();
}

// Texts of the bold runs of the raw panel's view, in document order.
QStringList boldTexts(RawDataPanel *panel)
{
    QStringList texts;
    const auto shown = TestSupport::shownDocument(rawView(panel));
    const QTextDocument *document = shown.get();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().fontWeight() >= QFont::Bold)
                texts << QStringLiteral("%1:%2")
                                 .arg(it.fragment().position())
                                 .arg(it.fragment().text());
        }
    }
    return texts;
}

} // namespace

using TestSupport::chooseActionInCell;
using TestSupport::chooseConnection;
using TestSupport::Connection;
using TestSupport::fillTcpPage;
using TestSupport::press;
using TestSupport::typeIntoTextCell;

class TestEndToEnd : public QObject
{
    Q_OBJECT

private:
    // Shows the main window, active, as the program does and gives its wizard (null if not).
    static Wizard *showWizard(MainWindow &window)
    {
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return nullptr;
        return qobject_cast<Wizard *>(window.centralWidget());
    }

private slots:
    void initTestCase() { installApplicationTheme(); }

    void wholeWizardAgainstATcpDevice()
    {
        QTcpServer device;
        QVERIFY(device.listen(QHostAddress::LocalHost, 0));
        connect(&device, &QTcpServer::newConnection, &device, [&device] {
            while (QTcpSocket *client = device.nextPendingConnection())
                client->write(receipts());
        });

        MainWindow window;
        Wizard *wizard = showWizard(window);
        QVERIFY(wizard);

        // Welcome: choose TCP.
        QVERIFY(qobject_cast<WelcomePage *>(wizard->currentPage()));
        QVERIFY(chooseConnection(*wizard, Connection::Tcp));
        QVERIFY(press(*wizard, WizardButtonBar::Next));

        // TCP page: address and port typed into their fields.
        QVERIFY(qobject_cast<TcpInfoPage *>(wizard->currentPage()));
        QVERIFY(fillTcpPage(*wizard, QStringLiteral("127.0.0.1"),
                            QString::number(device.serverPort())));
        QVERIFY(press(*wizard, WizardButtonBar::Next));

        // Retrieve data: the receipts arrive and show decoded.
        auto *retrieve = qobject_cast<RetrieveDataPage *>(wizard->currentPage());
        QVERIFY(retrieve);
        auto *received = retrieve->findChild<LiveTextView *>();
        QVERIFY(received);
        QTRY_VERIFY(received->toPlainText().contains(QStringLiteral("Cake 4.10")));
        QVERIFY(received->toPlainText().contains(QStringLiteral("<VOID>")));
        QVERIFY(press(*wizard, WizardButtonBar::Next));

        // Data definition: markers and a line-break rule typed in the notation.
        auto *definition = qobject_cast<DataDefinitionPage *>(wizard->currentPage());
        QVERIFY(definition);
        auto *view = definition->findChild<FilterRuleTableView *>();
        auto *filtered = definition->findChild<FilteredDataPanel *>();
        auto *raw = definition->findChild<RawDataPanel *>();
        QVERIFY(view && filtered && raw);
        LiveTextView *shown = filtered->findChild<LiveTextView *>();
        auto *previous = filtered->findChild<QPushButton *>(QStringLiteral("PrevTrans"));
        auto *next = filtered->findChild<QPushButton *>(QStringLiteral("NextTrans"));
        QCOMPARE(counterText(filtered), QStringLiteral("--/--"));

        QVERIFY(typeIntoTextCell(view, 0, QStringLiteral("<ESC>@")));
        // Start markers only: each one closes the previous transaction, the last stays open.
        QCOMPARE(counterText(filtered), QStringLiteral("1/2"));

        QVERIFY(typeIntoTextCell(view, 1, QStringLiteral("<GS>V")));
        QCOMPARE(counterText(filtered), QStringLiteral("1/3"));
        // (The view itself shows CR LF as one line break, other control characters by name.)
        QCOMPARE(shown->toPlainText(),
                 QStringLiteral("<ESC>@STORE 7\nCoffee 3.50\nTOTAL 3.50\n<GS>V"));

        // Two rules: CR LF as line break, the paper cut ignored (its action chosen from the list).
        auto *addRule = definition->findChild<QPushButton *>(QStringLiteral("AddRule"));
        QTest::mouseClick(addRule, Qt::LeftButton);
        QTest::mouseClick(addRule, Qt::LeftButton);
        QVERIFY(typeIntoTextCell(view, 3, QStringLiteral("<CR><LF>")));
        QVERIFY(typeIntoTextCell(view, 4, QStringLiteral("<GS>V")));
        // A new rule starts as a line break.
        QCOMPARE(shown->toPlainText(),
                 QStringLiteral("<ESC>@STORE 7\nCoffee 3.50\nTOTAL 3.50\n\n"));
        QVERIFY(chooseActionInCell(view, 4, 1));
        QCOMPARE(view->model()->index(4, 1).data().toString(), QStringLiteral("Mark as ignored"));
        QCOMPARE(shown->toPlainText(), QStringLiteral("<ESC>@STORE 7\nCoffee 3.50\nTOTAL 3.50\n"));
        QCOMPARE(counterText(filtered), QStringLiteral("1/3"));
        QVERIFY(!previous->isEnabled());
        QVERIFY(next->isEnabled());

        // The raw text has the first receipt's markers in bold, after "POWER ON<CR><LF>"; each
        // received line is a block of its own, so every line end before a marker counts one more.
        QCOMPARE(boldTexts(raw), (QStringList{ "17:<ESC>@", "78:<GS>V" }));

        // Step through the receipts; the raw highlight follows.
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(counterText(filtered), QStringLiteral("2/3"));
        QCOMPARE(shown->toPlainText(),
                 QStringLiteral("<ESC>@STORE 7\n<VOID>\nTea 2.00\nTOTAL 0.00\n"));
        QVERIFY(previous->isEnabled());
        QVERIFY(next->isEnabled());
        const QString rawText = rawView(raw)->toPlainText();
        const int secondStart = rawText.indexOf(QStringLiteral("<ESC>@"), 18);
        const int secondEnd = rawText.indexOf(QStringLiteral("<GS>V"), 79);
        QCOMPARE(boldTexts(raw),
                 (QStringList{ QStringLiteral("%1:<ESC>@").arg(secondStart),
                               QStringLiteral("%1:<GS>V").arg(secondEnd) }));

        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(counterText(filtered), QStringLiteral("3/3"));
        QCOMPARE(shown->toPlainText(), QStringLiteral("<ESC>@STORE 7\nCake 4.10\nTOTAL 4.10\n"));
        QVERIFY(!next->isEnabled());
        QTest::mouseClick(previous, Qt::LeftButton);
        QCOMPARE(counterText(filtered), QStringLiteral("2/3"));
        QVERIFY(press(*wizard, WizardButtonBar::Next));

        // Confirmation: one wide panel with the same transactions, from the first.
        auto *confirm = qobject_cast<ConfirmPage *>(wizard->currentPage());
        QVERIFY(confirm);
        QVERIFY(!wizard->bar()->button(WizardButtonBar::Next)->isVisible());
        auto *wide = confirm->findChild<FilteredDataPanel *>();
        QVERIFY(wide);
        QCOMPARE(wide->width(), 740);
        QCOMPARE(counterText(wide), QStringLiteral("1/3"));
        QCOMPARE(wide->findChild<LiveTextView *>()->toPlainText(),
                 QStringLiteral("<ESC>@STORE 7\nCoffee 3.50\nTOTAL 3.50\n"));

        // No returns to the table as it was left; Next comes back here.
        QVERIFY(press(*wizard, WizardButtonBar::No));
        QCOMPARE(wizard->currentPage(), definition);
        QCOMPARE(view->model()->index(0, 0).data().toString(), QStringLiteral("<ESC>@"));
        QCOMPARE(view->model()->rowCount(), 5);
        QVERIFY(press(*wizard, WizardButtonBar::Next));
        QCOMPARE(wizard->currentPage(), confirm);
        QVERIFY(press(*wizard, WizardButtonBar::Yes));

        // Congratulations: the settings to enter on the server, as typed in the table; Finish
        // closes the window.
        auto *congrats = qobject_cast<CongratsPage *>(wizard->currentPage());
        QVERIFY(congrats);
        QCOMPARE(congrats->summary(),
                 QStringLiteral("Connection: TCP, IP address 127.0.0.1, port %1\n"
                                "Encoding: UTF-8\n"
                                "Start marker: String \"<ESC>@\"\n"
                                "End marker: String \"<GS>V\"\n"
                                "Canceled marker: not used\n"
                                "Rule 1: \"<CR><LF>\" Mark as linebreak\n"
                                "Rule 2: \"<GS>V\" Mark as ignored\n")
                         .arg(device.serverPort()));
        QVERIFY(!wizard->bar()->button(WizardButtonBar::Yes)->isVisible());
        QVERIFY(press(*wizard, WizardButtonBar::Finish));
        QTRY_VERIFY(!window.isVisible());
    }

    // No device behind the port: the wizard walks on to the confirmation, but nothing received
    // is never confirmed as compatible.
    void nothingReceivedIsNeverCompatible()
    {
        ReservedLoopbackPort reserved;
        const quint16 port = reserved.port();
        QVERIFY(port != 0);
        MainWindow window;
        Wizard *wizard = showWizard(window);
        QVERIFY(wizard);

        QVERIFY(chooseConnection(*wizard, Connection::Tcp));
        QVERIFY(press(*wizard, WizardButtonBar::Next));
        QVERIFY(fillTcpPage(*wizard, QStringLiteral("127.0.0.1"), QString::number(port)));
        QVERIFY(press(*wizard, WizardButtonBar::Next));
        QVERIFY(qobject_cast<RetrieveDataPage *>(wizard->currentPage()));
        QVERIFY(press(*wizard, WizardButtonBar::Next));
        QVERIFY(qobject_cast<DataDefinitionPage *>(wizard->currentPage()));
        QVERIFY(press(*wizard, WizardButtonBar::Next));

        auto *confirm = qobject_cast<ConfirmPage *>(wizard->currentPage());
        QVERIFY(confirm);
        QWidget *yes = wizard->bar()->button(WizardButtonBar::Yes);
        QVERIFY(yes->isVisible());
        QVERIFY(!yes->isEnabled());
        QTest::mouseClick(yes, Qt::LeftButton);
        QTest::keyClick(&window, Qt::Key_Return);
        QCOMPARE(wizard->currentPage(), confirm);
        QVERIFY(confirm->findChild<FilteredDataPanel *>()
                        ->findChild<LiveTextView *>()
                        ->toPlainText()
                        .isEmpty());

        // No still leads back to the definition.
        QVERIFY(press(*wizard, WizardButtonBar::No));
        QVERIFY(qobject_cast<DataDefinitionPage *>(wizard->currentPage()));
    }
};

TARNWICK_TEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
