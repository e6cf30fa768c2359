// SPDX-License-Identifier: Apache-2.0
#include "app/helpwindow.h"
#include "app/mainwindow.h"
#include "app/stylesheet.h"
#include "pages/welcomepage.h"
#include "support/testmain.h"
#include "support/theme.h"
#include "widgets/bgwidget.h"
#include "widgets/velmobutton.h"
#include "widgets/velmohelpbutton.h"
#include "widgets/velmoinfobutton.h"
#include "wizard/wizard.h"
#include "wizard/wizardpage.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

// Checks the main window from the outside: the joined style sheet and its order, fixed sizes and
// positions, theme colours and fonts, the opening page, and how closing ends the program. Tests
// that need a window or wizard build their own, so what passes from one to the next is
// application-wide state: the theme applied once before the first test, and the font, which its
// test puts back. Geometry and visibility are read only after the window is exposed, and the last
// test runs a real event loop to see it end.
class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Gives a null string when the resource can't be opened, so callers have to check for expected
    // text before they compare.
    static QString resourceText(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.readAll());
    }

    // Grabbing renders the widget into a pixmap even if it was never shown. The centre is taken
    // from the image's own size, so it stays the centre when the screen scales pixels.
    static QColor centreColour(QWidget *w)
    {
        const QImage image = w->grab().toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }

private slots:
    void initTestCase() { TestSupport::applyTheme(); }

    void styleSheetIsBothSheetsInOrder()
    {
        const QString gui = resourceText(":/gui/style.qss");
        const QString style = resourceText(":/style/style.qss");
        // These two checks come first because missing resources would read as empty strings, and
        // the comparison below could then hold with nothing in the sheet.
        QVERIFY(gui.contains("MainWindow"));
        QVERIFY(style.contains(".RawDataPanel"));
        QCOMPARE(applicationStyleSheet(), gui + style);
    }

    void laterSheetWinsAtEqualSpecificity()
    {
        // The page sheet comes last, so its rule for a BgWidget on a data page beats an equally
        // specific rule placed in the theme sheet before it.
        QWidget page;
        page.setObjectName("Probe");
        // Both selectors carry one id and one type on each side of the child combinator, so their
        // order alone decides. The child combinator also needs the BgWidget to be a direct child
        // of the page.
        page.setStyleSheet("QWidget#Probe > BgWidget { background-color: #FF0000; }"
                           "QWidget#Probe > BgWidget { background-color: #00FF00; }");
        auto *content = new BgWidget(&page);
        content->resize(20, 20);
        page.resize(20, 20);
        QCOMPARE(centreColour(content), QColor("#00FF00"));
    }

    void windowAndWizardSizes()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *wizard = qobject_cast<Wizard *>(window.centralWidget());
        QVERIFY(wizard);
        QCOMPARE(window.size(), QSize(800, 600));
        QCOMPARE(window.minimumSize(), QSize(800, 600));
        QCOMPARE(window.maximumSize(), QSize(800, 600));
        QCOMPARE(wizard->size(), QSize(800, 600));
        // Minimum and maximum are equal, so Qt clamps the request for 1024x768 back to 800x600.
        window.resize(1024, 768);
        QCOMPARE(window.size(), QSize(800, 600));

        // The two icon buttons sit at the top right, help outermost.
        auto *info = wizard->findChild<VelmoInfoButton *>();
        auto *help = wizard->findChild<VelmoHelpButton *>();
        QVERIFY(info && help);
        QCOMPARE(info->size(), QSize(18, 18));
        QCOMPARE(help->size(), QSize(18, 18));
        // QRect::right() is x + width - 1, so a margin of 12 in a width of 800 gives 787; at 18
        // pixels wide, the button starts at x = 770.
        QCOMPARE(help->geometry().right(), 800 - 12 - 1);
        QVERIFY(info->x() < help->x());
        QCOMPARE(help->y(), 4);
        QCOMPARE(wizard->bar()->height(), 48);
        // The last row of a 600-pixel window is 599, so a bar 48 high starts at y = 552.
        QCOMPARE(wizard->bar()->geometry().bottom(), 599);
        QCOMPARE(wizard->bar()->x(), 12);
        // A margin of 12 on both sides leaves 776.
        QCOMPARE(wizard->bar()->width(), 800 - 24);
    }

    void themeIsApplied()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage image = window.grab().toImage();
        // These are image pixels, which match window coordinates at a device pixel ratio of 1: one
        // point just under the top edge, one in the middle of the window.
        QCOMPARE(image.pixelColor(400, 1), QColor("#2DA3FF"));
        QCOMPARE(image.pixelColor(400, 300), QColor("#EEEEEE"));
        auto *wizard = qobject_cast<Wizard *>(window.centralWidget());
        auto *title = wizard->currentPage()->findChild<QLabel *>("TitleLabel");
        QCOMPARE(title->font().pixelSize(), 16);
        QVERIFY(title->font().bold());
    }

    void fontFamilyIsVerdana()
    {
        const QFont before = QApplication::font();
        // Only the family may change: size and weight have to come through from the font passed
        // in.
        installApplicationFont(before);
        QCOMPARE(QApplication::font().family(), QString("Verdana"));
        QCOMPARE(QApplication::font().pointSizeF(), before.pointSizeF());
        QCOMPARE(QApplication::font().weight(), before.weight());
        QLabel label("x");
        QCOMPARE(label.font().family(), QString("Verdana"));
        // The font belongs to the whole application, so it is put back for the tests that follow.
        QApplication::setFont(before);
    }

    void startsOnWelcomeWithOnlyNext()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *wizard = qobject_cast<Wizard *>(window.centralWidget());
        auto *welcome = qobject_cast<WelcomePage *>(wizard->currentPage());
        QVERIFY(welcome);
        QCOMPARE(welcome->title(), QString("Welcome"));
        QCOMPARE(wizard->pageFlow()->pageHistory(),
                 QVector<WizardFlow::Page>{ WizardFlow::Welcome });
        // isVisible() is true only when all ancestors are shown too, which is why the window is
        // shown before the buttons are asked.
        for (int b = 0; b <= 5; ++b)
            QCOMPARE(wizard->bar()->button(WizardButtonBar::Button(b))->isVisible(),
                     b == WizardButtonBar::Next);
        // A second start does nothing.
        wizard->start();
        QCOMPARE(wizard->pageFlow()->pageHistory().size(), 1);
    }

    void welcomeChoiceIsExclusive()
    {
        Wizard wizard(nullptr);
        wizard.start();
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        auto *welcome = qobject_cast<WelcomePage *>(wizard.currentPage());
        QList<VelmoButton *> buttons = welcome->findChildren<VelmoButton *>();
        // Load settings… is no connection choice.
        buttons.removeOne(welcome->findChild<VelmoButton *>(QStringLiteral("LoadSettings")));
        QCOMPARE(buttons.size(), 2);
        // The order in which findChildren lists the buttons isn't relied on: the text picks out
        // one, and the other is what remains.
        VelmoButton *tcp =
                buttons.at(0)->text() == "TCP Connection" ? buttons.at(0) : buttons.at(1);
        VelmoButton *com = tcp == buttons.at(0) ? buttons.at(1) : buttons.at(0);
        QCOMPARE(com->text(), QString("COM Port"));
        QVERIFY(tcp->y() < com->y());
        QVERIFY(!welcome->isTcpChosen() && !welcome->isComChosen());

        QTest::mouseClick(com, Qt::LeftButton);
        QVERIFY(welcome->isComChosen() && !welcome->isTcpChosen());
        QTest::mouseClick(tcp, Qt::LeftButton);
        QVERIFY(welcome->isTcpChosen() && !welcome->isComChosen());
        // Clicking the chosen button again must not clear the choice, as a plain toggle would.
        QTest::mouseClick(tcp, Qt::LeftButton);
        QVERIFY(welcome->isTcpChosen() && !welcome->isComChosen());
    }

    void finishClosesTheWindow()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *wizard = qobject_cast<Wizard *>(window.centralWidget());
        emit wizard->finish();
        // No events are processed between the signal and this check, so the window has to close
        // within the emit itself.
        QVERIFY(!window.isVisible());
    }

    void programEndsWithTheWizardWhileHelpIsOpen_data()
    {
        QTest::addColumn<bool>("byFinish");
        QTest::newRow("Finish") << true;
        QTest::newRow("window's close button") << false;
    }

    // The help window has no parent, yet it must not keep the program running once the
    // wizard's window has closed: the event loop ends as it does without help.
    void programEndsWithTheWizardWhileHelpIsOpen()
    {
        QFETCH(bool, byFinish);
        // Created on the heap so that the test can delete it at a chosen point, after the loop has
        // ended, and then look at the help window.
        auto *window = new MainWindow;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *wizard = qobject_cast<Wizard *>(window->centralWidget());
        QTest::mouseClick(wizard->findChild<VelmoHelpButton *>(), Qt::LeftButton);
        // QPointer turns null when its object is destroyed, which the last check depends on.
        QPointer<HelpWindow> help;
        // Without a parent, the help window can't be found through the wizard's children, so the
        // search goes through the top-level widgets.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *found = qobject_cast<HelpWindow *>(w))
                help = found;
        }
        QVERIFY(help && help->isVisible() && !help->parent());

        // The zero timer fires only once exec() is running, so the close happens inside the loop
        // that it is meant to end.
        QTimer::singleShot(0, window, [window, wizard, byFinish] {
            if (byFinish)
                emit wizard->finish();
            else
                window->close();
        });
        bool timedOut = false;
        QTimer::singleShot(5000, qApp, [&timedOut] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        // Closing the wizard's window must end the loop with 0. If the open help window kept it
        // running, the timer would end it with 1 after five seconds, and the test would fail
        // instead of hanging.
        const int result = QCoreApplication::exec();
        QVERIFY(!timedOut);
        QCOMPARE(result, 0);

        // As in main, the window goes when the loop has ended, and the help window with it.
        delete window;
        // No event loop runs after the delete, so a help window merely scheduled for later
        // deletion would still be there.
        QVERIFY(help.isNull());
    }
};

TARNWICK_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
