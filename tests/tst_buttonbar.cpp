// SPDX-License-Identifier: Apache-2.0
#include "support/testmain.h"
#include "support/theme.h"
#include "widgets/velmobluebutton.h"
#include "wizard/wizardbuttonbar.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using Button = WizardButtonBar::Button;
// The "set" column holds a QList<int>, and test table columns take types known to Qt's metatype
// system.
Q_DECLARE_METATYPE(QList<int>)

class TestButtonBar : public QObject
{
    Q_OBJECT

private:
    // The captions of the visible buttons, left to right.
    static QStringList visibleRow(const WizardButtonBar &bar)
    {
        QList<QPushButton *> shown;
        for (int b = WizardButtonBar::Next; b <= WizardButtonBar::Finish; ++b) {
            auto *button = qobject_cast<QPushButton *>(bar.button(Button(b)));
            if (button->isVisible())
                shown.append(button);
        }
        // The loop collects buttons in enumerator order, which is not the order on screen: Next
        // comes before Previous there but stands to its right. Sorting by x gives the row as the
        // user sees it.
        std::sort(shown.begin(), shown.end(),
                  [](QPushButton *a, QPushButton *b) { return a->x() < b->x(); });
        QStringList captions;
        for (QPushButton *button : shown)
            captions << button->text();
        return captions;
    }

private slots:
    void initTestCase() { TestSupport::applyTheme(); }

    // The order within "set" does not matter, since the test puts it into a QSet; "row" is the
    // order expected on screen. The "retrieve data" row, for instance, names Next first and
    // expects it last.
    void visibleButtons_data()
    {
        QTest::addColumn<QList<int>>("set");
        QTest::addColumn<QStringList>("row");
        QTest::newRow("welcome") << QList<int>{ Button::Next } << QStringList{ "Next" };
        QTest::newRow("connection") << QList<int>{ Button::Previous, Button::Next }
                                    << QStringList{ "Previous", "Next" };
        QTest::newRow("retrieve data")
                << QList<int>{ Button::Next, Button::NoData, Button::Previous }
                << QStringList{ "Previous", "No Data", "Next" };
        QTest::newRow("no data") << QList<int>{ Button::Previous, Button::Finish }
                                 << QStringList{ "Previous", "Finish" };
        QTest::newRow("confirm") << QList<int>{ Button::Yes, Button::No }
                                 << QStringList{ "No", "Yes" };
        QTest::newRow("congrats") << QList<int>{ Button::Finish } << QStringList{ "Finish" };
        QTest::newRow("none") << QList<int>{} << QStringList{};
        // The numbers are the enumerator values, in the order Next, Previous, No Data, Yes, No,
        // Finish.
        QTest::newRow("all") << QList<int>{ 0, 1, 2, 3, 4, 5 }
                             << QStringList{ "No", "Previous", "No Data", "Next", "Yes", "Finish" };
    }

    void visibleButtons()
    {
        QFETCH(QList<int>, set);
        QFETCH(QStringList, row);
        QWidget window;
        // Together with the zero margins below, this makes the bar exactly as wide as the window,
        // 776 pixels.
        window.setFixedWidth(776);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *bar = new WizardButtonBar(&window);
        layout->addWidget(bar);
        QSet<Button> buttons;
        for (int b : set)
            buttons.insert(Button(b));
        bar->setButtons(buttons);
        window.show();
        // isVisible() is false for children of a hidden window and the layout has not settled
        // before it is shown, so the checks on the row and the geometry have to wait for this.
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(visibleRow(*bar), row);
        QCOMPARE(bar->height(), 48);

        // The right group closes up against the right edge, the left group against the left.
        const QSet<int> rightGroup{ Button::NoData, Button::Next, Button::Yes, Button::Finish };
        // -1 stands for a group with no button in this set; its edge check is then skipped, as for
        // both groups in the "none" row.
        int rightmost = -1;
        int leftmost = -1;
        for (int b : set) {
            QWidget *w = bar->button(Button(b));
            QCOMPARE(w->height(), 28);
            if (rightGroup.contains(b))
                rightmost = qMax(rightmost, w->geometry().right());
            else
                leftmost = leftmost < 0 ? w->x() : qMin(leftmost, w->x());
        }
        // QRect::right() is the last pixel inside the rectangle, so a button flush with the edge
        // of a 776 pixel bar ends at 775.
        if (rightmost >= 0)
            QCOMPARE(rightmost, bar->width() - 1);
        if (leftmost >= 0)
            QCOMPARE(leftmost, 0);
    }

    void noDataStandsLeftOfNext()
    {
        WizardButtonBar bar(nullptr);
        bar.setFixedWidth(776);
        bar.setButtons({ Button::Previous, Button::NoData, Button::Next });
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        // The extra 1 makes this the number of free pixels between the two: if No Data ends at
        // pixel 99 and Next begins at 110, the gap is 10.
        QCOMPARE(bar.button(Button::Next)->x() - bar.button(Button::NoData)->geometry().right() - 1,
                 10);
    }

    // Needs no window on show, as captions and classes do not depend on visibility or layout.
    void classesAndCaptions()
    {
        WizardButtonBar bar(nullptr);
        const QStringList captions{ "Next", "Previous", "No Data", "Yes", "No", "Finish" };
        const QSet<int> blue{ Button::Next, Button::Yes, Button::Finish };
        for (int b = 0; b <= 5; ++b) {
            auto *button = qobject_cast<QPushButton *>(bar.button(Button(b)));
            QVERIFY(button);
            QCOMPARE(button->text(), captions.at(b));
            QCOMPARE(bool(qobject_cast<VelmoBlueButton *>(button)), blue.contains(b));
            // The cast above only separates blue from not blue; the name also pins the exact
            // class, so a further subclass with its own Q_OBJECT would fail.
            QCOMPARE(button->metaObject()->className(),
                     blue.contains(b) ? "VelmoBlueButton" : "VelmoButton");
        }
        QCOMPARE(bar.findChild<QWidget *>("Shadow")->height(), 4);
    }

    // Clicks each button in turn while a line edit holds the focus, and checks after each click
    // that exactly one signal came, that it named the right button and that the edit kept the
    // focus.
    void oneSignalPerClickAndNoFocus()
    {
        QWidget window;
        window.setFixedWidth(776);
        auto *layout = new QVBoxLayout(&window);
        auto *edit = new QLineEdit(&window);
        auto *bar = new WizardButtonBar(&window);
        layout->addWidget(edit);
        layout->addWidget(bar);
        bar->setButtons({ Button::Next, Button::Previous, Button::NoData, Button::Yes, Button::No,
                          Button::Finish });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        edit->setFocus();
        // Window activation can take effect later, so the check is retried until the edit really
        // has the focus; the focus checks after the clicks mean nothing without it.
        QTRY_VERIFY(edit->hasFocus());

        // The spy stores signal arguments as QVariants, so the enum has to be registered before
        // the spy is created.
        qRegisterMetaType<WizardButtonBar::Button>();
        QSignalSpy spy(bar, &WizardButtonBar::buttonClicked);
        for (int b = 0; b <= 5; ++b) {
            QWidget *button = bar->button(Button(b));
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
            QTest::mouseClick(button, Qt::LeftButton);
            // The count runs on across the loop: after the third click, with b at 2, it must be 3,
            // so a missing or doubled signal fails at the button that caused it.
            QCOMPARE(spy.count(), b + 1);
            QCOMPARE(spy.last().at(0).value<WizardButtonBar::Button>(), Button(b));
            QVERIFY(edit->hasFocus());
        }
        // Tab never lands on a bar button.
        QTest::keyClick(edit, Qt::Key_Tab);
        // Checks that no bar button took the focus; where Tab did move it is left open.
        for (int b = 0; b <= 5; ++b)
            QVERIFY(!bar->button(Button(b))->hasFocus());
    }
};

TARNWICK_TEST_MAIN(TestButtonBar)
#include "tst_buttonbar.moc"
