// SPDX-License-Identifier: Apache-2.0
#include "wizard/wizardmodel.h"
#include "pages/welcomepage.h"
#include "support/rulesets.h"
#include "support/testmain.h"
#include "support/theme.h"
#include "support/wizarddriver.h"
#include "widgets/velmocombobox.h"
#include "wizard/wizard.h"
#include "wizard/wizardpage.h"
#include "wizard/wizardpagefactory.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTcpServer>
#include <QtTest>

using Page = WizardFlow::Page;
using Button = WizardButtonBar::Button;
using History = QVector<WizardFlow::Page>;
// Test data columns hold their values as variants, so the set of buttons has to be a declared meta
// type before the table uses it.
Q_DECLARE_METATYPE(QSet<WizardButtonBar::Button>)
using TestSupport::chooseConnection;
using TestSupport::Connection;
using TestSupport::fillTcpPage;
using TestSupport::press;
using TestSupport::visibleButtons;

// Drives a real wizard by its buttons and signals and reads the outcome from the page history, the
// page on show and the visible buttons. Each test starts on the Welcome page of a new wizard; only
// the listening server is shared.
class TestWizardFlow : public QObject
{
    Q_OBJECT

private:
    // Made in init() and deleted in cleanup(), so it is valid only while a test runs.
    Wizard *wizard = nullptr;
    // Listens for the whole run so that the TCP page has something to connect to. No test takes up
    // a connection or sends through it; data comes in through the dataRead signal instead.
    QTcpServer server;

    // Oldest page first. A step back removes the last entry instead of adding one, so a detour
    // leaves no trace.
    History history() const { return wizard->pageFlow()->pageHistory(); }

private slots:
    // Port 0 lets the system pick a free port, which the tests read back with serverPort(). The
    // page type is registered so that variants, as signal spies and test data use them, can carry
    // it.
    void initTestCase()
    {
        TestSupport::applyTheme();
        qRegisterMetaType<WizardFlow::Page>();
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    }

    // Runs before each test and also before each row of transitions(), so no row sees the pages or
    // data of another. The wait makes sure the window is really up before buttons are pressed and
    // their visibility is read.
    void init()
    {
        wizard = new Wizard(nullptr);
        wizard->start();
        wizard->show();
        QVERIFY(QTest::qWaitForWindowExposed(wizard));
    }

    void cleanup()
    {
        // Qt Test calls this also after a test that failed halfway, so no test has to delete its
        // wizard.
        delete wizard;
        wizard = nullptr;
    }

    void welcomeWithoutChoiceStays()
    {
        // Created after start(), so the first showing of Welcome is not counted.
        QSignalSpy changes(wizard->pageFlow(), &WizardFlow::pageChanged);
        WizardPage *welcome = wizard->currentPage();
        // The result of press() does not tell whether the wizard moved; the refusal shows in the
        // three checks below.
        QVERIFY(press(*wizard, Button::Next));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(wizard->currentPage(), welcome);
        QCOMPARE(history(), History{ Page::Welcome });
    }

    void wholeTcpRunWithDetours()
    {
        QVERIFY(chooseConnection(*wizard, Connection::Tcp));
        QVERIFY(press(*wizard, Button::Next));
        // The extra parentheses keep the preprocessor from splitting the list at its comma into
        // further macro arguments. A list of one page needs none.
        QCOMPARE(history(), (History{ Page::Welcome, Page::TcpInfo }));
        QCOMPARE(visibleButtons(*wizard), (QSet<Button>{ Button::Previous, Button::Next }));

        // Unacceptable input: validatePage says no and nothing moves.
        QSignalSpy changes(wizard->pageFlow(), &WizardFlow::pageChanged);
        WizardPage *tcpPage = wizard->currentPage();
        // An address with only three of its four numbers. The page refuses it before any device is
        // attached, though the port is right.
        QVERIFY(fillTcpPage(*wizard, "127.0.0", QString::number(server.serverPort())));
        QVERIFY(press(*wizard, Button::Next));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(wizard->currentPage(), tcpPage);
        QVERIFY(!wizard->attachedDevice());

        QVERIFY(fillTcpPage(*wizard, "127.0.0.1", QString::number(server.serverPort())));
        QVERIFY(press(*wizard, Button::Next));
        QCOMPARE(history(), (History{ Page::Welcome, Page::TcpInfo, Page::RetrieveData }));
        QVERIFY(wizard->attachedDevice());
        QCOMPARE(visibleButtons(*wizard),
                 (QSet<Button>{ Button::Previous, Button::NoData, Button::Next }));
        // Kept to check that the way back from NoData shows this same page object, not a new one.
        WizardPage *retrieve = wizard->currentPage();

        QVERIFY(press(*wizard, Button::NoData));
        QCOMPARE(history(),
                 (History{ Page::Welcome, Page::TcpInfo, Page::RetrieveData, Page::NoData }));
        QCOMPARE(visibleButtons(*wizard), (QSet<Button>{ Button::Previous, Button::Finish }));
        // Next or Yes on a page without a successor validates and changes nothing.
        changes.clear();
        // Emitted directly because this page shows neither button, so there is nothing to press.
        emit wizard->next();
        emit wizard->yes();
        QCOMPARE(changes.count(), 0);

        QVERIFY(press(*wizard, Button::Previous));
        QCOMPARE(history(), (History{ Page::Welcome, Page::TcpInfo, Page::RetrieveData }));
        QCOMPARE(wizard->currentPage(), retrieve);

        QVERIFY(press(*wizard, Button::Next));
        QCOMPARE(history().last(), Page::DataDefinition);
        QCOMPARE(visibleButtons(*wizard), (QSet<Button>{ Button::Previous, Button::Next }));
        QVERIFY(press(*wizard, Button::Next));
        QCOMPARE(history().last(), Page::Confirm);
        QCOMPARE(visibleButtons(*wizard), (QSet<Button>{ Button::No, Button::Yes }));
        // "No" goes back rather than forward to a second DataDefinition: the full history checked
        // after "Yes" holds DataDefinition and Confirm once each, despite this detour.
        QVERIFY(press(*wizard, Button::No));
        QCOMPARE(history().last(), Page::DataDefinition);
        QVERIFY(press(*wizard, Button::Next));
        // Yes confirms transactions, so there has to be one.
        wizard->model()->setFilterRule(TestSupport::stringMarkers(QString(), "E"));
        // With no Start and the End "E", these two bytes make one complete transaction. The signal
        // hands them over as if read from the device.
        emit wizard->dataRead("aE");
        QVERIFY(press(*wizard, Button::Yes));
        QCOMPARE(history(),
                 (History{ Page::Welcome, Page::TcpInfo, Page::RetrieveData, Page::DataDefinition,
                           Page::Confirm, Page::Congrats }));
        QCOMPARE(visibleButtons(*wizard), QSet<Button>{ Button::Finish });

        changes.clear();
        // Congrats is the last page, so a Next leads nowhere, as on NoData.
        emit wizard->next();
        QCOMPARE(changes.count(), 0);
        QSignalSpy finished(wizard, &Wizard::finish);
        QVERIFY(press(*wizard, Button::Finish));
        QCOMPARE(finished.count(), 1);
    }

    // The transition table: from a page reached along a path, one button leads to a page
    // that shows these buttons.
    void transitions_data()
    {
        // The path leaves out Welcome, where start() has already put the wizard. A path of TcpInfo
        // alone therefore gives a history of two pages, and Previous has somewhere to go.
        QTest::addColumn<History>("path");
        QTest::addColumn<Button>("button");
        QTest::addColumn<Page>("expected");
        QTest::addColumn<QSet<Button>>("shown");

        // Shared by the two Confirm rows, which differ only in the button.
        const History toConfirm{ Page::RetrieveData, Page::DataDefinition, Page::Confirm };
        QTest::newRow("tcp page, Previous") << History{ Page::TcpInfo } << Button::Previous
                                            << Page::Welcome << QSet<Button>{ Button::Next };
        QTest::newRow("serial page, Previous") << History{ Page::SerialInfo } << Button::Previous
                                               << Page::Welcome << QSet<Button>{ Button::Next };
        // The path jumps from Welcome straight to RetrieveData, so this row and those after it
        // need no connection page filled in and no device.
        QTest::newRow("retrieve data, No Data")
                << History{ Page::RetrieveData } << Button::NoData << Page::NoData
                << QSet<Button>{ Button::Previous, Button::Finish };
        // Going back to a page must bring back the page's own buttons: the same three are expected
        // here and after Previous on DataDefinition.
        QTest::newRow("no data, Previous")
                << History{ Page::RetrieveData, Page::NoData } << Button::Previous
                << Page::RetrieveData
                << QSet<Button>{ Button::Previous, Button::NoData, Button::Next };
        QTest::newRow("retrieve data, Next")
                << History{ Page::RetrieveData } << Button::Next << Page::DataDefinition
                << QSet<Button>{ Button::Previous, Button::Next };
        QTest::newRow("data definition, Previous")
                << History{ Page::RetrieveData, Page::DataDefinition } << Button::Previous
                << Page::RetrieveData
                << QSet<Button>{ Button::Previous, Button::NoData, Button::Next };
        QTest::newRow("data definition, Next")
                << History{ Page::RetrieveData, Page::DataDefinition } << Button::Next
                << Page::Confirm << QSet<Button>{ Button::No, Button::Yes };
        QTest::newRow("confirm, No") << toConfirm << Button::No << Page::DataDefinition
                                     << QSet<Button>{ Button::Previous, Button::Next };
        QTest::newRow("confirm, Yes")
                << toConfirm << Button::Yes << Page::Congrats << QSet<Button>{ Button::Finish };
    }

    void transitions()
    {
        QFETCH(History, path);
        QFETCH(Button, button);
        QFETCH(Page, expected);
        QFETCH(QSet<Button>, shown);

        // goTo() adds each page to the history in turn, which is what Previous and No later walk
        // back along.
        for (const Page page : path)
            wizard->pageFlow()->goTo(page);
        // Past the connection pages one transaction has been cut, as the confirmation expects.
        wizard->model()->setFilterRule(TestSupport::stringMarkers("S", "E"));
        // With the Start "S" and the End "E" this is exactly one transaction. It arrives while the
        // last page of the path is already on show.
        emit wizard->dataRead("SaE");
        // Checked only where it matters: without a transaction, "Yes" on the Confirm page has
        // nothing to confirm and the row would fail for the wrong reason.
        if (path.contains(Page::Confirm))
            QCOMPARE(wizard->model()->transactionList().size(), 1);
        QVERIFY(press(*wizard, button));
        QCOMPARE(history().last(), expected);
        QCOMPARE(visibleButtons(*wizard), shown);
    }

    void backToConnectionPageAttachesNewDevice()
    {
        QVERIFY(chooseConnection(*wizard, Connection::Tcp));
        QVERIFY(press(*wizard, Button::Next));
        QVERIFY(fillTcpPage(*wizard, "127.0.0.1", QString::number(server.serverPort())));
        QVERIFY(press(*wizard, Button::Next));
        // A QPointer turns null when its object is destroyed, so the end of the device can be
        // checked without touching a dangling pointer.
        QPointer<QIODevice> first = wizard->attachedDevice();
        QVERIFY(first);
        WizardPage *retrieve = wizard->currentPage();

        QVERIFY(press(*wizard, Button::Previous));
        QCOMPARE(history(), (History{ Page::Welcome, Page::TcpInfo }));
        // Showing the connection page again lets the device go.
        QVERIFY(!wizard->attachedDevice());
        // QTRY_VERIFY keeps handling events until the pointer is null or its time is up, so a
        // deletion left to the event loop gets its turn.
        QTRY_VERIFY(first.isNull());

        // The fields are not filled again: the page still holds the address and port from before,
        // and they are enough for a new connection.
        QVERIFY(press(*wizard, Button::Next));
        QVERIFY(wizard->attachedDevice());
        // The device is new, but the RetrieveData page is the same object as before, so it has to
        // cope with being shown again for another device.
        QCOMPARE(wizard->currentPage(), retrieve);
        QCOMPARE(history(), (History{ Page::Welcome, Page::TcpInfo, Page::RetrieveData }));
    }

    void comPathAndRefusedPort()
    {
        QVERIFY(chooseConnection(*wizard, Connection::Serial));
        QVERIFY(press(*wizard, Button::Next));
        QCOMPARE(history(), (History{ Page::Welcome, Page::SerialInfo }));
        QCOMPARE(visibleButtons(*wizard), (QSet<Button>{ Button::Previous, Button::Next }));

        // A port name the machine does not have: the page refuses, and no port of the machine
        // is ever opened.
        auto *portCombo = wizard->currentPage()->findChildren<VelmoComboBox *>().value(0);
        // value(0) gives null when the page has no such box; the test then stops here instead of
        // using it.
        QVERIFY(portCombo);
        portCombo->appendItem("tarnwick-no-such-port", QString("tarnwick-no-such-port"));
        portCombo->setCurrentIndex(portCombo->count() - 1);
        // Makes sure that the made-up name is really the one chosen; otherwise Next could try a
        // port that exists.
        QCOMPARE(portCombo->currentText(), QString("tarnwick-no-such-port"));
        QVERIFY(press(*wizard, Button::Next));
        QCOMPARE(history(), (History{ Page::Welcome, Page::SerialInfo }));
        QVERIFY(!wizard->attachedDevice());

        QVERIFY(press(*wizard, Button::Previous));
        QCOMPARE(history(), History{ Page::Welcome });
        QCOMPARE(visibleButtons(*wizard), QSet<Button>{ Button::Next });
        // The choice survives the way back; switching it leads to the other connection page.
        auto *welcome = qobject_cast<WelcomePage *>(wizard->currentPage());
        // The Welcome page keeps its state while other pages are shown, so the serial choice is
        // still set.
        QVERIFY(welcome->isComChosen());
        QVERIFY(chooseConnection(*wizard, Connection::Tcp));
        QVERIFY(press(*wizard, Button::Next));
        // SerialInfo is gone from the history: Previous removed it, and the new choice adds
        // TcpInfo in its place.
        QCOMPARE(history(), (History{ Page::Welcome, Page::TcpInfo }));
    }

    void backOnFirstPageDoesNothing()
    {
        QSignalSpy changes(wizard->pageFlow(), &WizardFlow::pageChanged);
        // Tries the step back on the flow itself and then through the two signals, since Welcome
        // shows neither Previous nor No. With a single page in the history each must leave it
        // there.
        wizard->pageFlow()->back();
        emit wizard->previous();
        emit wizard->no();
        QCOMPARE(changes.count(), 0);
        QCOMPARE(history(), History{ Page::Welcome });
        QVERIFY(qobject_cast<WelcomePage *>(wizard->currentPage()));
    }

    void unknownPageKeepsTheCurrentPage()
    {
        WizardPageFactory factory(nullptr);
        // Values outside the named pages get a null page from the factory, above the range as well
        // as below it.
        QVERIFY(!factory.createPage(wizard, Page(8)));
        QVERIFY(!factory.createPage(wizard, Page(-1)));

        auto *stack = wizard->findChild<QStackedWidget *>();
        QWidget *shown = stack->currentWidget();
        // Counted beforehand to show that the failed step adds nothing to the stack, not even an
        // empty widget.
        const int pages = stack->count();
        // From here on the wizard's state and its window differ: the old page stays visible while
        // currentPage() is null. Code that uses currentPage() has to allow for that, as the Next
        // below does.
        wizard->pageFlow()->goTo(Page(8));
        QCOMPARE(stack->currentWidget(), shown);
        QCOMPARE(stack->count(), pages);
        QVERIFY(!wizard->currentPage());
        // A forward step with no page behind the current value stays put.
        emit wizard->next();
        QCOMPARE(stack->currentWidget(), shown);
    }
};

// The class is defined in this source file, so the moc output for its Q_OBJECT is included here,
// after the definition.
TARNWICK_TEST_MAIN(TestWizardFlow)
#include "tst_wizardflow.moc"
