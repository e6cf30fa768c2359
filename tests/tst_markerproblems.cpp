// SPDX-License-Identifier: Apache-2.0
#include "wizard/wizardmodel.h"
#include "pages/datadefinitionpage.h"
#include "ruleeditor/filterruletableview.h"
#include "ruleeditor/filterruletablewidget.h"
#include "support/testmain.h"
#include "support/theme.h"
#include "support/wizarddriver.h"
#include "wizard/wizard.h"

#include <QComboBox>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QToolTip>
#include <QtTest>

using namespace TestSupport;

namespace {

// One click on a Text cell opens its line edit; the keys replace its text and Return commits.
bool typeIntoCell(FilterRuleTableView *view, int row, const QString &keys)
{
    const QRect cell = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QPointer<QLineEdit> edit = view->viewport()->findChild<QLineEdit *>();
    if (!edit || !QTest::qWaitFor([&] { return edit->hasFocus(); }))
        return false;
    edit->selectAll();
    QTest::keyClicks(edit, keys);
    QTest::keyClick(edit, Qt::Key_Return);
    return QTest::qWaitFor([&] { return !edit || !edit->isVisible(); });
}

// One click on an Action cell opens its list; Down picks the regular expression, Return commits.
bool chooseRegularExpression(FilterRuleTableView *view, int row)
{
    const QRect cell = view->visualRect(view->model()->index(row, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QPointer<QComboBox> combo;
    if (!QTest::qWaitFor([&] {
            return (combo = view->viewport()->findChild<QComboBox *>())
                    && combo->view()->isVisible();
        }))
        return false;
    QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    if (!QTest::qWaitFor([&] { return !combo || !combo->view()->isVisible(); }))
        return false;
    if (combo)
        QTest::keyClick(combo, Qt::Key_Return);
    return QTest::qWaitFor([&] { return !combo || !combo->isVisible(); })
            && view->model()->index(row, 1).data(Qt::UserRole).toInt()
            == MatchType::RegularExpression;
}

// How many pixels of the theme's invalid red the cell shows.
int redPixels(FilterRuleTableView *view, int row)
{
    const QRect cell = view->visualRect(view->model()->index(row, 0));
    const QImage image = view->viewport()->grab(cell).toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == QColor(QStringLiteral("#FA4B4B")))
                ++count;
        }
    }
    return count;
}

// The tool tip the cell shows when the pointer rests on it.
QString toolTipOf(FilterRuleTableView *view, int row)
{
    QToolTip::hideText();
    const QRect cell = view->visualRect(view->model()->index(row, 0));
    QHelpEvent event(QEvent::ToolTip, cell.center(), view->viewport()->mapToGlobal(cell.center()));
    QCoreApplication::sendEvent(view->viewport(), &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

class TestMarkerProblems : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { applyTheme(); }
    void failingMarkerIsMarkedUntilFixed_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("problem");

        const QByteArray receipts("S1 coffee E\nS2 cake E\n");
        QTest::newRow("does not compile") << 0 << receipts << "("
                                          << "missing closing parenthesis at offset 1";
        QTest::newRow("matches the empty string")
                << 1 << receipts << "x*"
                << "matches the empty string: every position becomes a transaction";
        QTest::newRow("hits the matching limit")
                << 2 << QByteArray(40, 'a') + "cb\n"
                << "(a+)+b"
                << "hit the matching limit on 1 line, which is skipped";
        // A pattern may not lift the program's limits with settings of its own.
        QTest::newRow("sets its own limit")
                << 0 << QByteArray(40, 'a') + "cb\n"
                << "(*LIMIT_MATCH=10000000)(a+)+b"
                << "starts with the setting (*LIMIT_MATCH=10000000), which is not allowed: the "
                   "program sets the engine's limits itself";
    }

    void failingMarkerIsMarkedUntilFixed()
    {
        QFETCH(int, row);
        QFETCH(QByteArray, data);
        QFETCH(QString, pattern);
        QFETCH(QString, problem);

        Wizard w(nullptr);
        QVERIFY(openWizard(w));
        // The retrieve data page, skipped here, would have chosen the encoding.
        w.model()->setEncoding("UTF-8");
        w.model()->appendData(data);
        w.pageFlow()->goTo(WizardFlow::DataDefinition);
        auto *page = qobject_cast<DataDefinitionPage *>(w.currentPage());
        QVERIFY(page);
        auto *table = page->findChild<FilterRuleTableWidget *>();
        auto *view = page->findChild<FilterRuleTableView *>();
        QVERIFY(table && view);
        QCOMPARE(redPixels(view, row), 0);

        QVERIFY(chooseRegularExpression(view, row));
        QVERIFY(typeIntoCell(view, row, pattern));
        QCOMPARE(view->model()->index(row, 0).data().toString(), pattern);
        QCOMPARE(w.model()->markerProblem(MarkerUsage(row)), problem);
        QCOMPARE(table->markerProblem(row), problem);
        // The invalid look on this Text cell only, and the reason as its tool tip.
        QTRY_VERIFY(redPixels(view, row) > 0);
        for (int other = 0; other < 3; ++other) {
            if (other != row)
                QCOMPARE(redPixels(view, other), 0);
        }
        QCOMPARE(toolTipOf(view, row), problem);
        // And named under the table.
        QVERIFY(table->problemText().contains(problem));

        // Fixing the text removes the mark.
        QVERIFY(typeIntoCell(view, row, QStringLiteral("E")));
        QCOMPARE(w.model()->markerProblem(MarkerUsage(row)), QString());
        QTRY_COMPARE(redPixels(view, row), 0);
        QCOMPARE(toolTipOf(view, row), QString());
    }

    // A marker that starts failing as data arrives (the limit is hit only on the new text) is
    // marked then.
    void markFollowsArrivingData()
    {
        Wizard w(nullptr);
        QVERIFY(openWizard(w));
        w.model()->setEncoding("UTF-8");
        w.pageFlow()->goTo(WizardFlow::DataDefinition);
        auto *view = w.currentPage()->findChild<FilterRuleTableView *>();
        auto *table = w.currentPage()->findChild<FilterRuleTableWidget *>();
        QVERIFY(view && table);
        QVERIFY(chooseRegularExpression(view, 0));
        QVERIFY(typeIntoCell(view, 0, QStringLiteral("(a+)+b")));
        QCOMPARE(table->markerProblem(0), QString());
        w.model()->appendData(QByteArray(40, 'a') + "cb\n");
        QCOMPARE(table->markerProblem(0),
                 QStringLiteral("hit the matching limit on 1 line, which is skipped"));
        QTRY_VERIFY(redPixels(view, 0) > 0);
    }
};

TARNWICK_TEST_MAIN(TestMarkerProblems)
#include "tst_markerproblems.moc"
