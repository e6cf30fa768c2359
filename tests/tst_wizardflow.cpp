#include "app/stylesheet.h"
#include "pages/welcomepage.h"
#include "support/testmain.h"
#include "widgets/velmobutton.h"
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

class TestWizardFlow : public QObject
{
    Q_OBJECT

private:
    Wizard *wizard = nullptr;
    QTcpServer server;

    void click(Button button)
    {
        QWidget *widget = wizard->bar()->button(button);
        QVERIFY2(widget->isVisible(), "the page does not offer this button");
        QTest::mouseClick(widget, Qt::LeftButton);
    }

    void chooseOnWelcome(const QString &caption)
    {
        for (VelmoButton *button : wizard->currentPage()->findChildren<VelmoButton *>()) {
            if (button->text() == caption)
                QTest::mouseClick(button, Qt::LeftButton);
        }
    }

    QSet<Button> visibleButtons() const
    {
        QSet<Button> shown;
        for (int b = 0; b <= 5; ++b) {
            if (wizard->bar()->button(Button(b))->isVisible())
                shown.insert(Button(b));
        }
        return shown;
    }

    History history() const { return wizard->pageFlow()->pageHistory(); }

    void fillTcpPage(const QString &address, const QString &port)
    {
        const QList<QLineEdit *> edits = wizard->currentPage()->findChildren<QLineEdit *>();
        QCOMPARE(edits.size(), 2);
        edits.at(0)->clear();
        edits.at(1)->clear();
        QTest::keyClicks(edits.at(0), address);
        QTest::keyClicks(edits.at(1), port);
    }

private slots:
    void initTestCase()
    {
        qApp->setStyleSheet(applicationStyleSheet());
        qRegisterMetaType<WizardFlow::Page>();
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    }

    void init()
    {
        wizard = new Wizard(nullptr);
        wizard->start();
        wizard->show();
        QVERIFY(QTest::qWaitForWindowExposed(wizard));
    }

    void cleanup()
    {
        delete wizard;
        wizard = nullptr;
    }

    void welcomeWithoutChoiceStays()
    {
        QSignalSpy changes(wizard->pageFlow(), &WizardFlow::pageChanged);
        WizardPage *welcome = wizard->currentPage();
        click(Button::Next);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(wizard->currentPage(), welcome);
        QCOMPARE(history(), History{Page::Welcome});
    }

    void wholeTcpRunWithDetours()
    {
        chooseOnWelcome("TCP Connection");
        click(Button::Next);
        QCOMPARE(history(), (History{Page::Welcome, Page::TcpInfo}));
        QCOMPARE(visibleButtons(), (QSet<Button>{Button::Previous, Button::Next}));

        // Unacceptable input: validatePage says no and nothing moves.
        QSignalSpy changes(wizard->pageFlow(), &WizardFlow::pageChanged);
        WizardPage *tcpPage = wizard->currentPage();
        fillTcpPage("127.0.0", QString::number(server.serverPort()));
        click(Button::Next);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(wizard->currentPage(), tcpPage);
        QVERIFY(!wizard->attachedDevice());

        fillTcpPage("127.0.0.1", QString::number(server.serverPort()));
        click(Button::Next);
        QCOMPARE(history(), (History{Page::Welcome, Page::TcpInfo, Page::RetrieveData}));
        QVERIFY(wizard->attachedDevice());
        QCOMPARE(visibleButtons(), (QSet<Button>{Button::Previous, Button::NoData, Button::Next}));
        WizardPage *retrieve = wizard->currentPage();

        click(Button::NoData);
        QCOMPARE(history(), (History{Page::Welcome, Page::TcpInfo, Page::RetrieveData, Page::NoData}));
        QCOMPARE(visibleButtons(), (QSet<Button>{Button::Previous, Button::Finish}));
        // Next or Yes on a page without a successor validates and changes nothing.
        changes.clear();
        emit wizard->next();
        emit wizard->yes();
        QCOMPARE(changes.count(), 0);

        click(Button::Previous);
        QCOMPARE(history(), (History{Page::Welcome, Page::TcpInfo, Page::RetrieveData}));
        QCOMPARE(wizard->currentPage(), retrieve);

        click(Button::Next);
        QCOMPARE(history().last(), Page::DataDefinition);
        QCOMPARE(visibleButtons(), (QSet<Button>{Button::Previous, Button::Next}));
        click(Button::Next);
        QCOMPARE(history().last(), Page::Confirm);
        QCOMPARE(visibleButtons(), (QSet<Button>{Button::No, Button::Yes}));
        click(Button::No);
        QCOMPARE(history().last(), Page::DataDefinition);
        click(Button::Next);
        click(Button::Yes);
        QCOMPARE(history(), (History{Page::Welcome, Page::TcpInfo, Page::RetrieveData,
                                     Page::DataDefinition, Page::Confirm, Page::Congrats}));
        QCOMPARE(visibleButtons(), QSet<Button>{Button::Finish});

        changes.clear();
        emit wizard->next();
        QCOMPARE(changes.count(), 0);
        QSignalSpy finished(wizard, &Wizard::finish);
        click(Button::Finish);
        QCOMPARE(finished.count(), 1);
    }

    void backToConnectionPageAttachesNewDevice()
    {
        chooseOnWelcome("TCP Connection");
        click(Button::Next);
        fillTcpPage("127.0.0.1", QString::number(server.serverPort()));
        click(Button::Next);
        QPointer<QIODevice> first = wizard->attachedDevice();
        QVERIFY(first);
        WizardPage *retrieve = wizard->currentPage();

        click(Button::Previous);
        QCOMPARE(history(), (History{Page::Welcome, Page::TcpInfo}));
        // Showing the connection page again lets the device go.
        QVERIFY(!wizard->attachedDevice());
        QTRY_VERIFY(first.isNull());

        click(Button::Next);
        QVERIFY(wizard->attachedDevice());
        QCOMPARE(wizard->currentPage(), retrieve);
        QCOMPARE(history(), (History{Page::Welcome, Page::TcpInfo, Page::RetrieveData}));
    }

    void comPathAndRefusedPort()
    {
        chooseOnWelcome("COM Port");
        click(Button::Next);
        QCOMPARE(history(), (History{Page::Welcome, Page::SerialInfo}));
        QCOMPARE(visibleButtons(), (QSet<Button>{Button::Previous, Button::Next}));

        // A port name the machine does not have: the page refuses, and no port of the machine
        // is ever opened.
        auto *portCombo = wizard->currentPage()->findChildren<VelmoComboBox *>().value(0);
        QVERIFY(portCombo);
        portCombo->appendItem("tarnwick-no-such-port", QString("tarnwick-no-such-port"));
        portCombo->setCurrentIndex(portCombo->count() - 1);
        QCOMPARE(portCombo->currentText(), QString("tarnwick-no-such-port"));
        click(Button::Next);
        QCOMPARE(history(), (History{Page::Welcome, Page::SerialInfo}));
        QVERIFY(!wizard->attachedDevice());

        click(Button::Previous);
        QCOMPARE(history(), History{Page::Welcome});
        QCOMPARE(visibleButtons(), QSet<Button>{Button::Next});
        // The choice survives the way back; switching it leads to the other connection page.
        auto *welcome = qobject_cast<WelcomePage *>(wizard->currentPage());
        QVERIFY(welcome->isComChosen());
        chooseOnWelcome("TCP Connection");
        click(Button::Next);
        QCOMPARE(history(), (History{Page::Welcome, Page::TcpInfo}));
    }

    void backOnFirstPageDoesNothing()
    {
        QSignalSpy changes(wizard->pageFlow(), &WizardFlow::pageChanged);
        wizard->pageFlow()->back();
        emit wizard->previous();
        emit wizard->no();
        QCOMPARE(changes.count(), 0);
        QCOMPARE(history(), History{Page::Welcome});
        QVERIFY(qobject_cast<WelcomePage *>(wizard->currentPage()));
    }

    void unknownPageKeepsTheCurrentPage()
    {
        WizardPageFactory factory(nullptr);
        QVERIFY(!factory.createPage(wizard, Page(8)));
        QVERIFY(!factory.createPage(wizard, Page(-1)));

        auto *stack = wizard->findChild<QStackedWidget *>();
        QWidget *shown = stack->currentWidget();
        const int pages = stack->count();
        wizard->pageFlow()->goTo(Page(8));
        QCOMPARE(stack->currentWidget(), shown);
        QCOMPARE(stack->count(), pages);
        QVERIFY(!wizard->currentPage());
        // A forward step with no page behind the current value stays put.
        emit wizard->next();
        QCOMPARE(stack->currentWidget(), shown);
    }
};

TARNWICK_TEST_MAIN(TestWizardFlow)
#include "tst_wizardflow.moc"
