// SPDX-License-Identifier: Apache-2.0
// Faults an installer meets at the counter: keys that reach the wrong control, a choice that
// waits for the focus to leave, lists that hide what they hold, work lost on closing, buttons
// out of reach of the keyboard, markers that fail without a word, boxes that take any key.

#include "app/helpwindow.h"
#include "app/mainwindow.h"
#include "model/filterrule.h"
#include "model/settingsfile.h"
#include "pages/retrievedatapage.h"
#include "pages/wizardsettings.h"
#include "widgets/capturefile.h"
#include "widgets/elidedlabel.h"
#include "widgets/savetofile.h"
#include "widgets/velmobutton.h"
#include "widgets/velmohelpbutton.h"
#include "widgets/velmoiconbutton.h"
#include "panels/filtereddatapanel.h"
#include "panels/findbar.h"
#include "panels/livetextview.h"
#include "panels/rawdatapanel.h"
#include "ruleeditor/filterruletablewidget.h"
#include "ruleeditor/ruletablelayout.h"
#include "support/rulesets.h"
#include "support/ruletabledriver.h"
#include "support/testmain.h"
#include "support/theme.h"
#include "support/wizarddriver.h"
#include "widgets/velmocombobox.h"
#include "wizard/wizard.h"
#include "wizard/wizardmodel.h"
#include "wizard/wizardpage.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QScreen>
#include <QToolTip>
#include <QMessageBox>
#include <QPointer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>

using Page = WizardFlow::Page;
using namespace TestSupport;

namespace {

// Counts the keys that reach a widget, to see that a key was kept by the control it was meant for.
class KeyWatch : public QObject
{
public:
    explicit KeyWatch(QObject *watched) { watched->installEventFilter(this); }
    int presses = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
                ++presses;
        }
        return false;
    }
};

// A wizard on show on a page, with data received and transactions cut.
struct Shown
{
    Wizard wizard{ nullptr };

    bool open(Page page, const QByteArray &data = "[one A][two A][three A]")
    {
        if (!openWizard(wizard))
            return false;
        QApplication::setActiveWindow(&wizard);
        if (!QTest::qWaitForWindowActive(&wizard))
            return false;
        wizard.model()->setEncoding("UTF-8");
        wizard.model()->setFilterRule(stringMarkers("[", "]"));
        wizard.model()->appendData(data);
        if (page != WizardFlow::Welcome)
            wizard.pageFlow()->goTo(page);
        return currentPageValue(wizard) == page;
    }

    template<typename T>
    T *find() const
    {
        return wizard.currentPage()->findChild<T *>();
    }
};

// The visible editor of a type in the rule table (one closed before waits hidden to be deleted).
template<typename Editor>
Editor *openEditor(QAbstractItemView *view)
{
    const QList<Editor *> editors = view->viewport()->findChildren<Editor *>();
    for (Editor *editor : editors) {
        if (!editor->isHidden() && !editor->parentWidget()->isHidden())
            return editor;
    }
    return nullptr;
}

// Answers the next modal question by pressing its button of that object name, and keeps what
// it asked; "" leaves it unanswered (none expected).
struct Answer
{
    QString asked;
    bool seen = false;
    QPointer<QTimer> poll;

    explicit Answer(const QString &button)
    {
        poll = new QTimer(qApp);
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [this, button] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || seen)
                return;
            seen = true;
            asked = box->text();
            auto *pressed = box->findChild<QPushButton *>(button);
            if (pressed)
                pressed->click();
            else
                box->reject();
        });
        poll->start();
    }
    ~Answer() { delete poll; }
    Answer(const Answer &) = delete;
    Answer &operator=(const Answer &) = delete;
};

// The main window as the program shows it, on a page with the rule set given.
struct Window
{
    MainWindow window;
    Wizard *wizard = nullptr;

    bool open(Page page, const FilterRule &rule)
    {
        wizard = qobject_cast<Wizard *>(window.centralWidget());
        window.show();
        if (!wizard || !QTest::qWaitForWindowExposed(&window))
            return false;
        wizard->model()->setEncoding("UTF-8");
        wizard->model()->appendData("[one A][two A]");
        wizard->pageFlow()->goTo(page);
        if (auto *table = wizard->currentPage()->findChild<FilterRuleTableWidget *>())
            table->setFilterRule(rule);
        else
            wizard->model()->setFilterRule(rule);
        return currentPageValue(*wizard) == page;
    }
};

// How many pixels of two pictures of a widget differ clearly (not by antialiasing).
int clearlyDifferent(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return qMax(a.width() * a.height(), b.width() * b.height());
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            if (qAbs(p.red() - q.red()) + qAbs(p.green() - q.green()) + qAbs(p.blue() - q.blue())
                > 96)
                ++count;
        }
    }
    return count;
}

bool hasMnemonic(const QAbstractButton *button)
{
    const QString text = button->text();
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            if (text.at(i + 1) != QLatin1Char('&'))
                return true;
            ++i;
        }
    }
    return !button->shortcut().isEmpty();
}

QList<Page> allPages()
{
    return { WizardFlow::Welcome,      WizardFlow::TcpInfo, WizardFlow::SerialInfo,
             WizardFlow::RetrieveData, WizardFlow::NoData,  WizardFlow::DataDefinition,
             WizardFlow::Confirm,      WizardFlow::Congrats };
}

FilterRule noRules()
{
    return stringMarkers(QString(), QString());
}

} // namespace

class TestCounterFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { applyTheme(); }

    // In the find box Return and keypad Enter find the next match, Shift+Return the previous,
    // Escape closes the bar; none of them reaches the wizard, which would press Next.
    void findBoxKeepsItsKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("barOpen");
        QTest::newRow("Return") << int(Qt::Key_Return) << 0 << "2 of 3" << true;
        QTest::newRow("keypad Enter")
                << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "2 of 3" << true;
        QTest::newRow("Shift+Return")
                << int(Qt::Key_Return) << int(Qt::ShiftModifier) << "3 of 3" << true;
        QTest::newRow("Shift+keypad Enter")
                << int(Qt::Key_Enter) << int(Qt::ShiftModifier | Qt::KeypadModifier) << "3 of 3"
                << true;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << "1 of 3" << false;
    }

    void findBoxKeepsItsKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, status);
        QFETCH(bool, barOpen);
        Shown shown;
        QVERIFY(shown.open(WizardFlow::DataDefinition));
        auto *view = shown.find<RawDataPanel>()->findChild<LiveTextView *>();
        QVERIFY(view);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
        FindBar *bar = view->findBar();
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible() && bar->editor()->hasFocus());
        QTest::keyClicks(bar->editor(), QStringLiteral(" A]"));
        // The search starts after a pause in typing and reads the text in slices.
        QTRY_COMPARE(bar->status(), QStringLiteral("1 of 3"));

        KeyWatch watch(&shown.wizard);
        QTest::keyClick(bar->editor(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(watch.presses, 0);
        QVERIFY(!shown.wizard.bar()->forwardButton()->isDown());
        QCOMPARE(currentPageValue(shown.wizard), WizardFlow::DataDefinition);
        QTRY_COMPARE(bar->status(), status);
        QCOMPARE(bar->isVisible(), barOpen);
        if (!barOpen)
            QCOMPARE(QApplication::focusWidget(), view);
    }

    // An action chosen in the rule table's list applies at once, with the editor still open,
    // by the mouse as by the keys.
    void chosenActionAppliesAtOnce_data()
    {
        QTest::addColumn<bool>("byMouse");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("item");
        QTest::newRow("rule, mouse") << true << 3 << int(RuleAction::Ignore);
        QTest::newRow("rule, keys") << false << 3 << int(RuleAction::Ignore);
        QTest::newRow("marker, mouse")
                << true << int(MarkerUsage::End) << int(MatchType::RegularExpression);
        QTest::newRow("marker, keys")
                << false << int(MarkerUsage::End) << int(MatchType::RegularExpression);
    }

    void chosenActionAppliesAtOnce()
    {
        QFETCH(bool, byMouse);
        QFETCH(int, row);
        QFETCH(int, item);
        Shown shown;
        QVERIFY(shown.open(WizardFlow::DataDefinition));
        auto *table = shown.find<FilterRuleTableWidget>();
        auto *view = table->findChild<QTableView *>();
        QVERIFY(typeIntoTextCell(view, MarkerUsage::Start, QStringLiteral("[")));
        QVERIFY(typeIntoTextCell(view, MarkerUsage::End, QStringLiteral("]")));
        table->addRule();
        QTRY_VERIFY(openEditor<QLineEdit>(view));
        QTest::keyClicks(openEditor<QLineEdit>(view), QStringLiteral("A"));
        QTest::keyClick(openEditor<QLineEdit>(view), Qt::Key_Return);
        QTRY_COMPARE(shown.wizard.model()->filterRule().rules.size(), 1);
        QCOMPARE(shown.wizard.model()->filterRule().rules.first().action, RuleAction::Linebreak);

        const QRect cell = view->visualRect(view->model()->index(row, RuleTable::ActionColumn));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QComboBox *combo = nullptr;
        QTRY_VERIFY((combo = openEditor<QComboBox>(view)) && combo->view()->isVisible());
        chooseFromList(combo, item, byMouse);
        QTRY_VERIFY(!combo->view()->isVisible());
        // The editor is still open, and the model already cuts with the choice.
        QVERIFY(combo->isVisible());
        const FilterRule rule = shown.wizard.model()->filterRule();
        if (row >= 3)
            QCOMPARE(rule.rules.first().action, item);
        else
            QCOMPARE(rule.markers.at(row).matchType, item);
        QCOMPARE(view->model()->index(row, RuleTable::ActionColumn).data(Qt::UserRole).toInt(),
                 item);
    }

    // Every list shows a scroll bar when it holds more than it shows, and opens with the
    // current item in view.
    void listsShowWhatTheyHold_data()
    {
        QTest::addColumn<Page>("page");
        QTest::addColumn<QString>("current");
        QTest::newRow("encoding, first") << WizardFlow::RetrieveData << "UTF-8";
        QTest::newRow("encoding, BIG5") << WizardFlow::RetrieveData << "BIG5";
        QTest::newRow("encoding, last") << WizardFlow::RetrieveData << "EUC-KR";
        QTest::newRow("serial line settings") << WizardFlow::SerialInfo << QString();
    }

    void listsShowWhatTheyHold()
    {
        QFETCH(Page, page);
        QFETCH(QString, current);
        Shown shown;
        QVERIFY(shown.open(page));
        const QList<VelmoComboBox *> combos =
                shown.wizard.currentPage()->findChildren<VelmoComboBox *>();
        QVERIFY(!combos.isEmpty());
        for (VelmoComboBox *combo : combos) {
            if (!combo->isVisible() || combo->count() == 0)
                continue;
            if (!current.isEmpty()) {
                const int index = combo->findText(current);
                QVERIFY(index >= 0);
                combo->setCurrentIndex(index);
            } else {
                combo->setCurrentIndex(combo->count() - 1);
            }
            combo->showPopup();
            QAbstractItemView *list = combo->view();
            QTRY_VERIFY(list->isVisible());
            const QRect viewport = list->viewport()->rect();
            int shownRows = 0;
            for (int row = 0; row < combo->count(); ++row) {
                if (viewport.contains(list->visualRect(list->model()->index(row, 0))))
                    ++shownRows;
            }
            const QString name = combo->accessibleName();
            QVERIFY2(viewport.contains(list->visualRect(list->currentIndex())),
                     qPrintable(name + QStringLiteral(": the current item is not in view")));
            QCOMPARE(list->currentIndex().row(), combo->currentIndex());
            if (shownRows < combo->count())
                QVERIFY2(list->verticalScrollBar()->isVisible(),
                         qPrintable(QStringLiteral("%1: %2 of %3 shown, no scroll bar")
                                            .arg(name)
                                            .arg(shownRows)
                                            .arg(combo->count())));
            combo->hidePopup();
            QTRY_VERIFY(!list->isVisible());
        }
    }
    // Closing the window with markers or rules not saved asks first; Save settings writes the
    // file and closes, Close without saving closes, Cancel keeps the window and its work.
    void closingAsksBeforeLosingWork_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("saveTo");
        QTest::addColumn<bool>("closes");
        QTest::newRow("nothing typed") << false << QString() << false << true;
        QTest::newRow("Cancel") << true << "CancelClose" << false << false;
        QTest::newRow("Close without saving") << true << "CloseWithoutSaving" << false << true;
        QTest::newRow("Save settings") << true << "SaveAndClose" << true << true;
        QTest::newRow("Save settings, file dialog cancelled")
                << true << "SaveAndClose" << false << false;
    }

    void closingAsksBeforeLosingWork()
    {
        QFETCH(bool, typed);
        QFETCH(QString, answer);
        QFETCH(bool, saveTo);
        QFETCH(bool, closes);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("settings.txt"));
        setSaveFileNameChooser([&](QWidget *, const QString &, const QString &, const QString &) {
            return saveTo ? file : QString();
        });
        Window shown;
        QVERIFY(shown.open(WizardFlow::DataDefinition,
                           typed ? stringMarkers("[", "]") : noRules()));
        Answer reply(answer);
        shown.window.close();
        QCOMPARE(reply.seen, typed);
        if (typed)
            QCOMPARE(reply.asked,
                     QStringLiteral("The markers and rules are not saved. Closing loses them."));
        QCOMPARE(shown.window.isVisible(), !closes);
        QCOMPARE(QFile::exists(file), saveTo);
        if (saveTo) {
            QFile saved(file);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            const SettingsFile::Contents contents = SettingsFile::read(saved.readAll());
            QVERIFY(contents.ok);
            QCOMPARE(contents.rule.markers.at(MarkerUsage::Start).text, QStringLiteral("["));
        }
        setSaveFileNameChooser(nullptr);
    }

    // Settings just saved with the data definition page's own button, or just loaded, are not
    // asked about; a change after that is.
    void savedSettingsCloseQuietly()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("settings.txt"));
        setSaveFileNameChooser(
                [&](QWidget *, const QString &, const QString &, const QString &) { return file; });
        WizardSettings::setOpenFileNameChooser([&](QWidget *) { return file; });
        Window shown;
        QVERIFY(shown.open(WizardFlow::DataDefinition, stringMarkers("[", "]")));
        auto *save = shown.wizard->currentPage()->findChild<QPushButton *>(
                QStringLiteral("SaveSettings"));
        QVERIFY(save && save->isVisible());
        QCOMPARE(save->text(), QStringLiteral("Sa&ve settings…"));
        save->click();
        QVERIFY(QFile::exists(file));
        {
            Answer none{ QString() };
            shown.window.close();
            QVERIFY(!none.seen);
            QVERIFY(!shown.window.isVisible());
        }
        shown.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        auto *table = shown.wizard->currentPage()->findChild<FilterRuleTableWidget *>();
        table->setFilterRule(stringMarkers("[", ")"));
        {
            Answer cancel(QStringLiteral("CancelClose"));
            shown.window.close();
            QVERIFY(cancel.seen);
            QVERIFY(shown.window.isVisible());
        }
        // Loaded from a file: in a file already.
        auto *load = shown.wizard->currentPage()->findChild<QPushButton *>(
                QStringLiteral("LoadSettings"));
        load->click();
        QCOMPARE(shown.wizard->model()->filterRule().markers.at(MarkerUsage::End).text,
                 QStringLiteral("]"));
        {
            Answer none{ QString() };
            shown.window.close();
            QVERIFY(!none.seen);
            QVERIFY(!shown.window.isVisible());
        }
        // Finish, after the summary with its Copy and Save, is the user's own end: not asked.
        shown.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        table->setFilterRule(stringMarkers("[", ")"));
        {
            Answer none{ QString() };
            emit shown.wizard->finish();
            QVERIFY(!none.seen);
            QVERIFY(!shown.window.isVisible());
        }
        setSaveFileNameChooser(nullptr);
        WizardSettings::setOpenFileNameChooser(nullptr);
    }

    // A capture being written is asked about too, with nothing typed: closing ends it.
    void closingWhileCapturingAsks()
    {
        QTemporaryDir dir;
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        Window shown;
        QVERIFY(shown.open(WizardFlow::Welcome, noRules()));
        QVERIFY(chooseConnection(*shown.wizard, Connection::Tcp));
        QVERIFY(press(*shown.wizard, WizardButtonBar::Next));
        QVERIFY(fillTcpPage(*shown.wizard, QStringLiteral("127.0.0.1"),
                            QString::number(server.serverPort())));
        QVERIFY(press(*shown.wizard, WizardButtonBar::Next));
        QVERIFY(server.waitForNewConnection(Patience));
        auto *page = qobject_cast<RetrieveDataPage *>(shown.wizard->currentPage());
        QVERIFY(page);
        page->captureFile()->setFolder(dir.path());
        page->findChild<QCheckBox *>(QStringLiteral("KeepCapture"))->click();
        QVERIFY(page->captureFile()->isWriting());
        {
            Answer cancel(QStringLiteral("CancelClose"));
            shown.window.close();
            QVERIFY(cancel.seen);
            QCOMPARE(cancel.asked,
                     QStringLiteral("A capture file is being written. Closing ends the capture."));
            QVERIFY(shown.window.isVisible());
            QVERIFY(page->captureFile()->isWriting());
        }
        Answer close(QStringLiteral("CloseWithoutSaving"));
        shown.window.close();
        QVERIFY(close.seen);
        QVERIFY(!shown.window.isVisible());
    }
    // Every button on a page is reached by Tab or has a key of its own, and one that takes
    // the focus shows it.
    void everyButtonByKeys_data()
    {
        QTest::addColumn<Page>("page");
        for (Page page : allPages())
            QTest::newRow(qPrintable(QString::number(page))) << page;
    }

    void everyButtonByKeys()
    {
        QFETCH(Page, page);
        Shown shown;
        QVERIFY(shown.open(page));
        int checked = 0;
        for (QAbstractButton *button : shown.wizard.findChildren<QAbstractButton *>()) {
            if (!button->isVisible() || shown.wizard.bar()->isAncestorOf(button)
                || qobject_cast<QComboBox *>(button->parentWidget()))
                continue;
            const QString name =
                    button->text().isEmpty() ? button->accessibleName() : button->text();
            bool byTab = button->focusPolicy() & Qt::TabFocus;
            // Of an exclusive group Tab reaches one button, the arrow keys the others.
            if (button->group()) {
                for (QAbstractButton *member : button->group()->buttons())
                    byTab = byTab || (member->focusPolicy() & Qt::TabFocus);
            }
            QVERIFY2(byTab || hasMnemonic(button),
                     qPrintable(QStringLiteral("no key reaches \"%1\"").arg(name)));
            if (!byTab
                || !(qobject_cast<VelmoButton *>(button)
                     || qobject_cast<VelmoIconButton *>(button)))
                continue;
            ++checked;
            shown.wizard.setFocus();
            QTRY_VERIFY(!button->hasFocus());
            const QImage without = button->grab().toImage();
            button->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(button->hasFocus());
            const QImage with = button->grab().toImage();
            QVERIFY2(clearlyDifferent(without, with) >= 12,
                     qPrintable(QStringLiteral("the focus on \"%1\" does not show").arg(name)));
        }
        QVERIFY(checked >= 2); // the help and About icons at least
    }

    // Alt+Page Up and Alt+Page Down step through the transactions from anywhere on the page,
    // as the README and the help say.
    void altPageKeysStep()
    {
        Shown shown;
        QVERIFY(shown.open(WizardFlow::DataDefinition));
        auto *panel = shown.find<FilteredDataPanel>();
        auto *counter = panel->findChild<QLabel *>(QStringLiteral("TransactionCounter"));
        QWidget *table = shown.find<FilterRuleTableWidget>()->findChild<QTableView *>();
        table->setFocus();
        QCOMPARE(counter->text(), QStringLiteral("1/3"));
        QTest::keyClick(table, Qt::Key_PageDown, Qt::AltModifier);
        QCOMPARE(counter->text(), QStringLiteral("2/3"));
        QTest::keyClick(table, Qt::Key_PageDown, Qt::AltModifier);
        QCOMPARE(counter->text(), QStringLiteral("3/3"));
        QTest::keyClick(table, Qt::Key_PageUp, Qt::AltModifier);
        QCOMPARE(counter->text(), QStringLiteral("2/3"));
        QCOMPARE(QApplication::focusWidget(), table);
    }

    // Escape closes the help window; it opens wholly inside the screen, also when the wizard
    // stands near the screen's edge.
    void helpWindowByKeys()
    {
        Shown shown;
        QVERIFY(shown.open(WizardFlow::Welcome));
        const QRect screen = shown.wizard.screen()->availableGeometry();
        shown.wizard.window()->move(screen.right() - 300, screen.bottom() - 200);
        QTest::mouseClick(shown.wizard.findChild<VelmoHelpButton *>(), Qt::LeftButton);
        HelpWindow *help = nullptr;
        QTRY_VERIFY((help = qobject_cast<HelpWindow *>(QApplication::activeWindow())));
        QVERIFY(screen.contains(help->frameGeometry()));
        QTest::keyClick(help, Qt::Key_Escape);
        QTRY_VERIFY(!help->isVisible());
        delete help;
    }
    // A marker that works but finds nothing in what has arrived says so under the table, in
    // the line of a broken pattern; the line goes once it finds something.
    void markerThatFindsNothingSaysSo_data()
    {
        QTest::addColumn<int>("usage");
        QTest::addColumn<QString>("line");
        QTest::newRow("Start") << int(MarkerUsage::Start)
                               << "Start marker found nothing in 12,480 bytes";
        QTest::newRow("End") << int(MarkerUsage::End) << "End marker found nothing in 12,480 bytes";
        QTest::newRow("Canceled") << int(MarkerUsage::Canceled)
                                  << "Canceled marker found nothing in 12,480 bytes";
    }

    void markerThatFindsNothingSaysSo()
    {
        QFETCH(int, usage);
        QFETCH(QString, line);
        Shown shown;
        QVERIFY(shown.open(WizardFlow::DataDefinition, QByteArray("[sale]").repeated(2080)));
        QCOMPARE(shown.wizard.model()->data().size(), 12480);
        auto *table = shown.find<FilterRuleTableWidget>();
        auto *problem = table->findChild<QLabel *>(QStringLiteral("MarkerProblem"));
        QVERIFY(problem);
        FilterRule rule = stringMarkers("[", "]", "sale");
        const QString working = rule.markers.at(usage).text;
        table->setFilterRule(rule);
        QTRY_VERIFY(!problem->isVisible());
        rule.markers[usage].text = QStringLiteral("*** VOID ***");
        table->setFilterRule(rule);
        QTRY_VERIFY(problem->isVisible());
        QCOMPARE(problem->text(), line);
        // The same place as a broken pattern.
        rule.markers[usage].matchType = MatchType::RegularExpression;
        rule.markers[usage].text = QStringLiteral("(");
        table->setFilterRule(rule);
        QTRY_VERIFY(problem->text().startsWith(QString(line).section(QLatin1Char(' '), 0, 0)
                                               + QStringLiteral(" marker: ")));
        rule.markers[usage].matchType = MatchType::String;
        rule.markers[usage].text = working;
        table->setFilterRule(rule);
        QTRY_VERIFY(!problem->isVisible());
    }

    // An empty port list says so in the box, which still takes a typed path.
    void emptyPortListSaysSo()
    {
        if (!qEnvironmentVariableIsSet("TARNWICK_ISOLATED_TTY"))
            QSKIP("not isolated: needs root and unshare, so that no port of the machine is listed");
        Shown shown;
        QVERIFY(shown.open(WizardFlow::SerialInfo));
        auto *port = qobject_cast<VelmoComboBox *>(QApplication::focusWidget());
        QVERIFY(port && port->isEditable());
        QCOMPARE(port->count(), 0);
        QCOMPARE(port->lineEdit()->placeholderText(),
                 QStringLiteral("No serial port found; type its path"));
        // The placeholder fits the box.
        QVERIFY(port->lineEdit()->fontMetrics().horizontalAdvance(
                        port->lineEdit()->placeholderText())
                < port->lineEdit()->width());
        QTest::keyClicks(port->lineEdit(), QStringLiteral("/dev/pts/99"));
        QCOMPARE(port->currentText(), QStringLiteral("/dev/pts/99"));
    }
    // Every grey and blue button of the theme is 28 pixels high, wherever it stands.
    void buttonsAre28PixelsHigh_data()
    {
        QTest::addColumn<Page>("page");
        for (Page page : allPages())
            QTest::newRow(qPrintable(QString::number(page))) << page;
    }

    void buttonsAre28PixelsHigh()
    {
        QFETCH(Page, page);
        Shown shown;
        QVERIFY(shown.open(page));
        for (VelmoButton *button : shown.wizard.currentPage()->findChildren<VelmoButton *>()) {
            QVERIFY2(button->minimumHeight() == 28 && button->maximumHeight() == 28,
                     qPrintable(QStringLiteral("\"%1\" is %2 px high")
                                        .arg(button->text())
                                        .arg(button->maximumHeight())));
            if (button->isVisible())
                QCOMPARE(button->height(), 28);
        }
    }
    // The filtered panel's caption lines up with the raw panel's; its times and counts share
    // their line without running into each other, and a text that does not fit ends in "…"
    // with the whole of it in the tool tip.
    void panelCaptionsAndDetailsFit()
    {
        Shown shown;
        // Complete, without Start, open and empty: a long line of counts.
        QVERIFY(shown.open(WizardFlow::DataDefinition, QByteArray()));
        shown.wizard.model()->setFilterRule(stringMarkers("[", "]", "VOID"));
        emit shown.wizard.dataRead("[sale one][sale two][VOID b][]tail][open");
        QWidget *page = shown.wizard.currentPage();
        auto *rawTitle = shown.find<RawDataPanel>()->findChild<QLabel *>();
        auto *panel = shown.find<FilteredDataPanel>();
        QLabel *filteredTitle = nullptr;
        for (QLabel *label : panel->findChildren<QLabel *>()) {
            if (label->text().startsWith(QStringLiteral("Filtered data")))
                filteredTitle = label;
        }
        QVERIFY(rawTitle && filteredTitle);
        QCOMPARE(rawTitle->text(), QStringLiteral("Raw data"));
        const auto middle = [page](QWidget *widget) {
            return widget->mapTo(page, widget->rect().center()).y();
        };
        QVERIFY2(qAbs(middle(rawTitle) - middle(filteredTitle)) <= 1,
                 qPrintable(QStringLiteral("Raw data at %1, Filtered data at %2")
                                    .arg(middle(rawTitle))
                                    .arg(middle(filteredTitle))));

        auto *times = panel->findChild<ElidedLabel *>(QStringLiteral("TransactionTimes"));
        auto *counts = panel->findChild<ElidedLabel *>(QStringLiteral("TransactionCounts"));
        QVERIFY(times && counts);
        QTRY_VERIFY(!times->text().isEmpty() && !counts->text().isEmpty());
        QVERIFY(counts->text().contains(QStringLiteral("without Start, 1 open, 2 empty")));
        QVERIFY(times->isVisible() && counts->isVisible());
        QCoreApplication::sendPostedEvents(); // the layout follows the new texts
        const QRect timesBox = times->geometry();
        const QRect countsBox = counts->geometry();
        QVERIFY(timesBox.right() < countsBox.left());
        QVERIFY(countsBox.right() < panel->width());
        for (ElidedLabel *label : { times, counts }) {
            const bool fits = label->fontMetrics().horizontalAdvance(label->text())
                    <= label->contentsRect().width();
            QCOMPARE(label->isElided(), !fits);
            if (fits)
                continue;
            QHelpEvent help(QEvent::ToolTip, label->rect().center(),
                            label->mapToGlobal(label->rect().center()));
            QApplication::sendEvent(label, &help);
            QTRY_VERIFY(QToolTip::isVisible());
            QVERIFY(QToolTip::text().startsWith(label->text()));
            QToolTip::hideText();
        }
    }
};

TARNWICK_TEST_MAIN(TestCounterFaults)
#include "tst_counterfaults.moc"
