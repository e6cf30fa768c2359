// SPDX-License-Identifier: Apache-2.0
#include "pages/nodatapage.h"
#include "support/testmain.h"
#include "support/theme.h"
#include "support/wizarddriver.h"
#include "wizard/wizard.h"
#include "wizard/wizardbuttonbar.h"
#include "wizard/wizardflow.h"

#include <QFormLayout>
#include <QLabel>
#include <QtTest>

using TestSupport::press;

// Drives the real wizard to its page for missing data and checks the way in, the way out and the
// text shown. Each test opens its own wizard and moves it through the page flow, so no page or
// history is carried from one test to the next. The theme is applied once beforehand, because the
// last checks measure laid-out widgets.
class TestNoDataPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::applyTheme(); }

    void reachedFromTheRetrievePageAndBack()
    {
        Wizard w(nullptr);
        QVERIFY(TestSupport::openWizard(w));
        w.pageFlow()->goTo(WizardFlow::RetrieveData);
        QVERIFY(press(w, WizardButtonBar::NoData));
        // The last history entry is the page on show, so this proves that the button press
        // navigated, not just that it was accepted.
        QCOMPARE(w.pageFlow()->pageHistory().last(), WizardFlow::NoData);
        auto *page = qobject_cast<NoDataPage *>(w.page(WizardFlow::NoData));
        QVERIFY(page);
        QCOMPARE(page->title(), QStringLiteral("Receive No Data"));

        QVERIFY(w.bar()->button(WizardButtonBar::Previous)->isVisible());
        QVERIFY(w.bar()->button(WizardButtonBar::Finish)->isVisible());
        // Hidden rather than disabled: the page ends this branch of the wizard, so it offers the
        // way back or out and no way onward.
        QVERIFY(!w.bar()->button(WizardButtonBar::Next)->isVisible());
        QVERIFY(!w.bar()->button(WizardButtonBar::NoData)->isVisible());

        QVERIFY(press(w, WizardButtonBar::Previous));
        QCOMPARE(w.pageFlow()->pageHistory().last(), WizardFlow::RetrieveData);
    }

    void troubleshootingText()
    {
        Wizard w(nullptr);
        QVERIFY(TestSupport::openWizard(w));
        w.pageFlow()->goTo(WizardFlow::NoData);
        WizardPage *page = w.page(WizardFlow::NoData);
        QVERIFY(page);
        // The line of what is known about the connection, then the reasons.
        QCOMPARE(page->formLayout()->rowCount(), 2);
        QCOMPARE(page->formLayout()->itemAt(0)->widget()->objectName(),
                 QStringLiteral("ConnectionSummary"));
        auto *label = qobject_cast<QLabel *>(page->formLayout()->itemAt(1)->widget());
        QVERIFY(label);
        QVERIFY(label->wordWrap());

        const QString text = label->text();
        // The visible lines hold 435 characters and 14 line feeds end them, which makes 449. The
        // final line feed is why the split below yields fifteen pieces, the last one empty.
        QCOMPARE(text.size(), 449);
        QVERIFY(text.endsWith(QLatin1Char('\n')));
        const QStringList lines = text.split(QLatin1Char('\n'));
        const QStringList expected{
            "There are few possible reasons that may cause receiving no raw data.",
            "",
            "COM port:",
            "",
            "\t1. Wrong connection type is selected.",
            "\t2. The serial port is not connected properly.",
            "\t3. The serial port settings are wrong.",
            "",
            "TCP Connection:",
            "",
            "\t1. Wrong connection type is selected.",
            "\t2. The Transaction Device you are using may not have the ability to serve as a TCP "
            "server.",
            "\t3. The IP address or Port you typed is wrong.",
            "\t4. You may choose the wrong encoding method.",
            ""
        };
        QCOMPARE(lines, expected);

        // Long items wrap inside the page instead of widening it.
        QVERIFY(label->width() <= page->width());
        // Fourteen line spacings are the height of the text without wrapping, so the label has to
        // be taller.
        QVERIFY(label->height() > label->fontMetrics().lineSpacing() * 14);
    }
};

TARNWICK_TEST_MAIN(TestNoDataPage)
#include "tst_nodatapage.moc"
