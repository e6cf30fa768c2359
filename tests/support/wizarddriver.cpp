// SPDX-License-Identifier: Apache-2.0
#include "support/wizarddriver.h"

#include "widgets/velmobutton.h"
#include "wizard/wizard.h"
#include "wizard/wizardpage.h"

#include <QLineEdit>
#include <QtTest>

namespace TestSupport {

// start() comes last: a wizard whose window is never exposed returns false here without having
// been started.
bool openWizard(Wizard &wizard)
{
    wizard.show();
    if (!QTest::qWaitForWindowExposed(&wizard))
        return false;
    wizard.start();
    return wizard.currentPage() != nullptr;
}

// True means the click was delivered, not that the page changed; callers that care check
// currentPageValue() afterwards.
bool press(Wizard &wizard, WizardButtonBar::Button button)
{
    QWidget *widget = wizard.bar()->button(button);
    if (!widget || !widget->isVisible())
        return false;
    QTest::mouseClick(widget, Qt::LeftButton);
    return true;
}

bool chooseConnection(Wizard &wizard, Connection connection)
{
    const QString caption = connection == Connection::Tcp ? QStringLiteral("TCP Connection")
                                                          : QStringLiteral("COM Port");
    if (!wizard.currentPage())
        return false;
    // Matches by exact caption and clicks the first visible button that has it, so a changed
    // caption makes this return false.
    for (VelmoButton *button : wizard.currentPage()->findChildren<VelmoButton *>()) {
        if (button->text() == caption && button->isVisible()) {
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        }
    }
    return false;
}

bool openConnectionPage(Wizard &wizard, Connection connection)
{
    if (!openWizard(wizard) || !chooseConnection(wizard, connection)
        || !press(wizard, WizardButtonBar::Next))
        return false;
    // press() cannot tell whether the wizard moved on, so the flow's newest entry decides.
    return currentPageValue(wizard)
            == (connection == Connection::Tcp ? WizardFlow::TcpInfo : WizardFlow::SerialInfo);
}

bool fillTcpPage(Wizard &wizard, const QString &address, const QString &port)
{
    QWidget *page = wizard.page(WizardFlow::TcpInfo);
    if (!page || wizard.currentPage() != page)
        return false;
    // The fields are told apart by position alone: the first one found takes the address, the
    // second the port. Any other number of fields is refused.
    const QList<QLineEdit *> edits = page->findChildren<QLineEdit *>();
    if (edits.size() != 2)
        return false;
    const QString texts[2] = { address, port };
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(edits.at(i), Qt::LeftButton);
        edits.at(i)->selectAll();
        QTest::keyClicks(edits.at(i), texts[i]);
        // A field that rejects or reformats a typed character ends up with different text, which
        // counts as a failure.
        if (edits.at(i)->text() != texts[i])
            return false;
    }
    return true;
}

WizardFlow::Page currentPageValue(const Wizard &wizard)
{
    const QVector<WizardFlow::Page> history = wizard.pageFlow()->pageHistory();
    // An empty history also reads as Welcome, so that value alone does not prove that the wizard
    // was started.
    return history.isEmpty() ? WizardFlow::Welcome : history.last();
}

QSet<WizardButtonBar::Button> visibleButtons(const Wizard &wizard)
{
    QSet<WizardButtonBar::Button> shown;
    // Walks the enumerators by value from Next to Finish. isVisible() also needs the window on
    // show, so a hidden wizard gives an empty set.
    for (int b = WizardButtonBar::Next; b <= WizardButtonBar::Finish; ++b) {
        const auto button = WizardButtonBar::Button(b);
        if (wizard.bar()->button(button)->isVisible())
            shown.insert(button);
    }
    return shown;
}

} // namespace TestSupport
