// SPDX-License-Identifier: Apache-2.0
// The "Suggest settings…" dialog and "Load settings…" in the real wizard: reached by mouse and
// by keys, following the data as they arrive, and Use or Load putting the encoding, markers
// and rules into the model, the encoding box and the rule table, where they stay editable.

#include "model/capturecheck.h"
#include "model/displaytext.h"
#include "model/settingsfile.h"
#include "model/settingsproposal.h"
#include "wizard/wizardmodel.h"
#include "pages/datadefinitionpage.h"
#include "model/encodings.h"
#include "pages/retrievedatapage.h"
#include "pages/proposalworker.h"
#include "pages/suggestsettingsdialog.h"
#include "pages/wizardsettings.h"
#include "panels/filtereddatapanel.h"
#include "panels/livetextview.h"
#include "support/paths.h"
#include "support/testmain.h"
#include "support/wizarddriver.h"
#include "widgets/velmobutton.h"
#include "widgets/velmocombobox.h"
#include "wizard/wizard.h"
#include "wizard/wizardflow.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QTableView>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTimer>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QtTest>

class TestSuggestSettings : public QObject
{
    Q_OBJECT
private slots:
    void useFromTheRetrievePage();
    void opensBeforeTheProposal();
    void followsArrivingData();
    void arrivalsDoNotQueueProposals();
    void useAppliesWhatIsShown();
    void closingWhileProposing_data();
    void closingWhileProposing();
    void choicesShapeWhatIsUsed();
    void anotherEncodingShowsItsOwnWarnings();
    void canceledMarkerShownAndUsed();
    void openedByKeysOnTheDataDefinitionPage();
    void loadOnTheWelcomePage();
    void loadRefusesABadFile();
    void readsAsTheTableTheViewAndTheChecker_data();
    void readsAsTheTableTheViewAndTheChecker();

private:
    QTemporaryDir dir;
};

namespace {

QByteArray sample(const char *name)
{
    return TestSupport::readAllOf(
            TestSupport::sourcePath(QStringLiteral("samples/") + QLatin1String(name)));
}

// Whether the dialog's proposal came in and none is being made.
bool settled(SuggestSettingsDialog *dialog)
{
    return QTest::qWaitFor([dialog] { return dialog->isReady() && !dialog->isProposing(); }, 20000);
}

// Whether the dialog came to show the proposal of everything received.
bool caughtUp(SuggestSettingsDialog *dialog, Wizard &w)
{
    return QTest::qWaitFor(
            [dialog, &w] {
                return dialog->isReady() && !dialog->isProposing()
                        && dialog->proposedBytes() == w.model()->data();
            },
            20000);
}

SuggestSettingsDialog *openDialog(Wizard &w)
{
    QElapsedTimer clock;
    clock.start();
    SuggestSettingsDialog *dialog = nullptr;
    while (!(dialog = w.window()->findChild<SuggestSettingsDialog *>()) && clock.elapsed() < 5000)
        QTest::qWait(10);
    return dialog && settled(dialog) ? dialog : nullptr;
}

SuggestSettingsDialog *openSettled(Wizard &w)
{
    SuggestSettingsDialog *dialog = SuggestSettingsDialog::open(&w, w.currentPage());
    return settled(dialog) ? dialog : nullptr;
}

VelmoButton *button(QWidget *page, const char *name)
{
    return page->findChild<VelmoButton *>(QLatin1String(name));
}

QStringList tableTexts(DataDefinitionPage *page)
{
    QStringList texts;
    auto *view = page->findChild<QTableView *>();
    if (!view)
        return texts;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        texts << view->model()->index(row, 0).data(Qt::EditRole).toString();
    return texts;
}

QString countsOn(QWidget *page)
{
    auto *label = page->findChild<QLabel *>(QStringLiteral("TransactionCounts"));
    return label ? label->text() : QStringLiteral("(no counts)");
}

// Closes the next message box that opens and hands back its text.
void closeNextMessageBox(QString *text)
{
    QTimer::singleShot(0, [text] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
                *text = box->text();
                box->accept();
                return;
            }
        }
        closeNextMessageBox(text); // not open yet
    });
}

} // namespace

void TestSuggestSettings::useFromTheRetrievePage()
{
    Wizard w(nullptr);
    QVERIFY(TestSupport::openWizard(w));
    w.pageFlow()->goTo(WizardFlow::RetrieveData);
    auto *retrieve = qobject_cast<RetrieveDataPage *>(w.page(WizardFlow::RetrieveData));
    QVERIFY(retrieve);
    const QByteArray bytes = sample("printer-kiosk-utf8.bin");
    emit w.dataRead(bytes);
    // The box says ISO-8859-1 before: Use must change it.
    retrieve->showEncoding("ISO-8859-1");
    QCOMPARE(w.model()->encoding(), QByteArray("ISO-8859-1"));

    QVERIFY(button(retrieve, "SuggestSettings"));
    QTest::mouseClick(button(retrieve, "SuggestSettings"), Qt::LeftButton);
    SuggestSettingsDialog *dialog = openDialog(w);
    QVERIFY(dialog);
    auto *encodings = dialog->findChild<QListWidget *>(QStringLiteral("SuggestedEncodings"));
    auto *markers = dialog->findChild<QListWidget *>(QStringLiteral("SuggestedMarkers"));
    auto *rules = dialog->findChild<QTreeWidget *>(QStringLiteral("SuggestedRules"));
    auto *remaining = dialog->findChild<QListWidget *>(QStringLiteral("RemainingPayloads"));
    QVERIFY(encodings && markers && rules && remaining);
    QCOMPARE(encodings->count(), 3);
    QVERIFY(encodings->item(0)->text().startsWith(QStringLiteral("UTF-8")));
    QVERIFY(encodings->item(0)->text().contains(QStringLiteral("€")));
    QVERIFY2(markers->item(0)->text().contains(QStringLiteral("6 complete")),
             qPrintable(markers->item(0)->text()));
    QVERIFY(rules->topLevelItemCount() > 5);
    QVERIFY(remaining->item(0)->text().contains(QStringLiteral("bar code")));

    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("UseSuggestion")),
                      Qt::LeftButton);
    QTRY_VERIFY(!w.window()->findChild<SuggestSettingsDialog *>());
    QCOMPARE(w.model()->encoding(), QByteArray("UTF-8"));
    QCOMPARE(retrieve->findChild<VelmoComboBox *>()->currentText(), QStringLiteral("UTF-8"));
    const SettingsProposal expected = SettingsProposal::propose(bytes, availableEncodings());
    QCOMPARE(w.model()->filterRule().rules, expected.filterRule().rules);

    // The data definition page, built afterwards, shows them in its table and counts them.
    w.pageFlow()->goTo(WizardFlow::DataDefinition);
    auto *definition = qobject_cast<DataDefinitionPage *>(w.page(WizardFlow::DataDefinition));
    QVERIFY(definition);
    const QStringList texts = tableTexts(definition);
    QCOMPARE(texts.value(0), QStringLiteral("<ESC>@"));
    QCOMPARE(texts.value(1), QStringLiteral("<GS>VA"));
    QCOMPARE(texts.size(), 3 + expected.rules.size());
    QCOMPARE(w.model()->filterRule().rules, expected.filterRule().rules);
    QCOMPARE(countsOn(definition), QStringLiteral("6 complete"));
    w.pageFlow()->goTo(WizardFlow::Confirm);
    QCOMPARE(countsOn(w.page(WizardFlow::Confirm)), QStringLiteral("6 complete"));
}

// The dialog is up before the proposal: it says what it reads, and what needs the proposal
// waits and says so. The result is the one a direct proposal of the same bytes gives.
void TestSuggestSettings::opensBeforeTheProposal()
{
    Wizard w(nullptr);
    QVERIFY(TestSupport::openWizard(w));
    w.pageFlow()->goTo(WizardFlow::RetrieveData);
    const QByteArray bytes =
            TestSupport::repeatedSample(QStringLiteral("printer-kiosk-utf8.bin"), 1024 * 1024);
    emit w.dataRead(bytes);

    // The result comes through the event loop, which has not run yet.
    SuggestSettingsDialog *dialog = SuggestSettingsDialog::open(&w, w.currentPage());
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isReady());
    QVERIFY(dialog->isProposing());
    const QString status = dialog->findChild<QLabel *>()->text();
    QVERIFY2(status.startsWith(QStringLiteral("Reading the %1 bytes received so far")
                                       .arg(QLocale().toString(qlonglong(bytes.size())))),
             qPrintable(status));
    auto *use = dialog->findChild<QPushButton *>(QStringLiteral("UseSuggestion"));
    auto *encodings = dialog->findChild<QListWidget *>(QStringLiteral("SuggestedEncodings"));
    auto *rules = dialog->findChild<QTreeWidget *>(QStringLiteral("SuggestedRules"));
    QVERIFY(use && encodings && rules);
    for (QWidget *waiting : { static_cast<QWidget *>(use), static_cast<QWidget *>(encodings),
                              static_cast<QWidget *>(rules) }) {
        QVERIFY(!waiting->isEnabled());
        QVERIFY2(waiting->accessibleDescription().contains(QStringLiteral("proposal")),
                 qPrintable(waiting->accessibleDescription()));
    }
    // Use by its mnemonic does nothing yet.
    const QByteArray before = w.model()->encoding();
    QApplication::setActiveWindow(dialog);
    QTest::keyClick(dialog, Qt::Key_U, Qt::AltModifier);
    QCOMPARE(w.model()->encoding(), before);

    auto *worker = dialog->findChild<ProposalWorker *>();
    QVERIFY(worker);
    QSignalSpy progress(worker, &ProposalWorker::progressed);
    QVERIFY(settled(dialog));
    // How far it came, told on the way, never falling, to the end.
    QVERIFY(progress.count() >= 2);
    for (int i = 1; i < progress.count(); ++i)
        QVERIFY(progress.at(i).at(0).toInt() >= progress.at(i - 1).at(0).toInt());
    QCOMPARE(progress.last().at(0).toInt(), 100);
    QVERIFY(use->isEnabled() && encodings->isEnabled() && rules->isEnabled());
    QVERIFY(use->accessibleDescription().isEmpty());
    QVERIFY(dialog->findChild<QLabel *>()->text().startsWith(QStringLiteral("Proposed from")));
    // Enter is Use once the proposal is in: the lists have the focus, not Close.
    QCOMPARE(dialog->focusWidget(), encodings);

    const SettingsProposal direct = SettingsProposal::propose(bytes, availableEncodings());
    QCOMPARE(dialog->proposal().encoding(), direct.encoding());
    QCOMPARE(dialog->proposal().filterRule().rules, direct.filterRule().rules);
    QCOMPARE(dialog->chosenRule().rules, direct.filterRule().rules);
    QCOMPARE(dialog->chosenRule().markers, direct.filterRule().markers);
    QCOMPARE(rules->topLevelItemCount(), direct.rules.size());
    for (int i = 0; i < direct.rules.size(); ++i)
        QCOMPARE(rules->topLevelItem(i)->text(3),
                 QLocale().toString(direct.rules.at(i).occurrences));
    QCOMPARE(encodings->count(), qMin(3, direct.encodings.size()));
    for (int i = 0; i < encodings->count(); ++i)
        QCOMPARE(encodings->item(i)->data(Qt::UserRole).toByteArray(), direct.encodings.at(i).name);
}

void TestSuggestSettings::followsArrivingData()
{
    Wizard w(nullptr);
    QVERIFY(TestSupport::openWizard(w));
    w.pageFlow()->goTo(WizardFlow::RetrieveData);
    SuggestSettingsDialog *dialog = SuggestSettingsDialog::open(&w, w.currentPage());
    auto *markers = dialog->findChild<QListWidget *>(QStringLiteral("SuggestedMarkers"));
    QVERIFY(dialog->findChild<QLabel *>()->text().contains(
            QStringLiteral("Nothing has been received")));
    QCOMPARE(dialog->proposal().counts().complete, 0);
    // Opening it again brings the same one forward.
    QCOMPARE(SuggestSettingsDialog::open(&w, w.currentPage()), dialog);

    const QByteArray bytes = sample("printer-deli-star-latin1.bin");
    emit w.dataRead(bytes.left(bytes.size() / 2));
    QTRY_VERIFY_WITH_TIMEOUT(dialog->proposal().counts().complete > 0, 3000);
    const int half = dialog->proposal().counts().complete;
    emit w.dataRead(bytes.mid(bytes.size() / 2));
    QTRY_COMPARE_WITH_TIMEOUT(dialog->proposal().counts().complete, 4, 3000);
    QVERIFY(half < 4);
    QVERIFY(markers->item(0)->text().contains(QStringLiteral("<ESC>d<ETX>")));
    QCOMPARE(dialog->proposal().dialect, PrinterCommands::StarLine);
    dialog->close();
}

// Arrivals ask for a proposal; while one is being made they wait for it instead of queueing,
// and a new one starts at most once a second. The last one takes in every byte.
void TestSuggestSettings::arrivalsDoNotQueueProposals()
{
    Wizard w(nullptr);
    QVERIFY(TestSupport::openWizard(w));
    w.pageFlow()->goTo(WizardFlow::RetrieveData);
    const QByteArray bytes = sample("printer-bakery-latin1.bin");
    emit w.dataRead(bytes);
    SuggestSettingsDialog *dialog = openSettled(w);
    QVERIFY(dialog);
    auto *worker = dialog->findChild<ProposalWorker *>();
    QVERIFY(worker);
    QSignalSpy finished(worker, &ProposalWorker::finished);
    const int atStart = dialog->proposalsStarted();

    // Forty arrivals at once: one proposal takes them all in.
    for (int i = 0; i < 40; ++i)
        emit w.dataRead(bytes);
    QVERIFY(dialog->proposalsStarted() <= atStart + 1);
    QVERIFY(caughtUp(dialog, w));
    QCOMPARE(dialog->proposalsStarted(), atStart + 1);
    QCOMPARE(dialog->proposal().counts().complete,
             SettingsProposal::propose(w.model()->data(), availableEncodings()).counts().complete);

    // Arrivals as they come, the loop turning between them: never two proposals at a time, and
    // no more started than one a second.
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 60; ++i) {
        emit w.dataRead(bytes.left(bytes.size() / 3));
        QTest::qWait(20);
        QVERIFY(dialog->proposalsStarted() - atStart <= finished.count() + 1);
    }
    QVERIFY(caughtUp(dialog, w));
    const int started = dialog->proposalsStarted() - atStart;
    QVERIFY2(started >= 2, "arrivals while open refresh it");
    QVERIFY2(started <= 3 + int(clock.elapsed() / 1000), qPrintable(QString::number(started)));
    QCOMPARE(finished.count(), started);
    // The shown proposal is of every byte received.
    QCOMPARE(dialog->proposal().counts().complete,
             SettingsProposal::propose(w.model()->data(), availableEncodings()).counts().complete);
    QVERIFY(dialog->findChild<QLabel *>()->text().contains(
            QLocale().toString(qlonglong(w.model()->data().size()))));
}

// Use takes the lists as shown: while another encoding's choices are made it does nothing, and
// while a refresh runs it applies the proposal on show, not the coming one.
void TestSuggestSettings::useAppliesWhatIsShown()
{
    Wizard w(nullptr);
    QVERIFY(TestSupport::openWizard(w));
    w.pageFlow()->goTo(WizardFlow::RetrieveData);
    const QByteArray bytes = sample("printer-deli-star-latin1.bin");
    emit w.dataRead(bytes.left(bytes.size() / 2));
    SuggestSettingsDialog *dialog = openSettled(w);
    QVERIFY(dialog);
    auto *encodings = dialog->findChild<QListWidget *>(QStringLiteral("SuggestedEncodings"));
    auto *use = dialog->findChild<QPushButton *>(QStringLiteral("UseSuggestion"));
    const QByteArray first = dialog->chosenEncoding();
    const QByteArray modelEncoding = w.model()->encoding();

    encodings->setCurrentRow(1);
    QVERIFY(!dialog->isReady());
    QVERIFY(!use->isEnabled());
    QVERIFY(dialog->findChild<QLabel *>()->text().contains(
            QStringLiteral("Making the markers and rules for ")
            + QString::fromLatin1(dialog->chosenEncoding())));
    dialog->use();
    QVERIFY(dialog->isVisible());
    QCOMPARE(w.model()->encoding(), modelEncoding);
    // Back to the first before the second's are in: it is made already.
    encodings->setCurrentRow(0);
    QVERIFY(dialog->isReady());
    QVERIFY(use->isEnabled());
    QVERIFY(settled(dialog));
    QCOMPARE(dialog->chosenEncoding(), first);

    const FilterRule shown = dialog->chosenRule();
    const int shownComplete = dialog->proposal().counts().complete;
    emit w.dataRead(bytes.mid(bytes.size() / 2));
    dialog->refresh();
    // Its result comes through the event loop, which has not turned since.
    QVERIFY(dialog->isProposing());
    QCOMPARE(dialog->proposal().counts().complete, shownComplete);
    dialog->use();
    QCOMPARE(w.model()->encoding(), first);
    QCOMPARE(w.model()->filterRule().rules, shown.rules);
    QCOMPARE(w.model()->filterRule().markers, shown.markers);
}

void TestSuggestSettings::closingWhileProposing_data()
{
    QTest::addColumn<bool>("anotherEncoding");
    QTest::newRow("the proposal") << false;
    QTest::newRow("another encoding's choices") << true;
}

// Closing while a proposal is made neither waits for it nor lets it reach the closed dialog;
// a dialog opened afterwards proposes as ever.
void TestSuggestSettings::closingWhileProposing()
{
    QFETCH(bool, anotherEncoding);
    Wizard w(nullptr);
    QVERIFY(TestSupport::openWizard(w));
    w.pageFlow()->goTo(WizardFlow::RetrieveData);
    emit w.dataRead(TestSupport::repeatedSample(QStringLiteral("printer-bakery-latin1.bin"),
                                                2 * 1024 * 1024));
    QPointer<SuggestSettingsDialog> dialog = SuggestSettingsDialog::open(&w, w.currentPage());
    if (anotherEncoding) {
        QVERIFY(settled(dialog));
        dialog->findChild<QListWidget *>(QStringLiteral("SuggestedEncodings"))->setCurrentRow(1);
    }
    QVERIFY(dialog->isProposing());
    const FilterRule before = w.model()->filterRule();
    const QByteArray encoding = w.model()->encoding();
    dialog->close();
    QTRY_VERIFY(!dialog);
    // The abandoned proposal ends; its result has nowhere to go.
    ProposalWorker::waitForAll();
    QApplication::processEvents();
    QCOMPARE(w.model()->filterRule().rules, before.rules);
    QCOMPARE(w.model()->encoding(), encoding);

    SuggestSettingsDialog *again = openSettled(w);
    QVERIFY(again);
    QVERIFY(again->isReady());
    QVERIFY(again->proposal().counts().complete > 0);
    again->close();
}

void TestSuggestSettings::choicesShapeWhatIsUsed()
{
    Wizard w(nullptr);
    QVERIFY(TestSupport::openWizard(w));
    w.pageFlow()->goTo(WizardFlow::RetrieveData);
    emit w.dataRead(sample("printer-bakery-latin1.bin"));
    SuggestSettingsDialog *dialog = openSettled(w);
    QVERIFY(dialog);
    auto *rules = dialog->findChild<QTreeWidget *>(QStringLiteral("SuggestedRules"));
    auto *encodings = dialog->findChild<QListWidget *>(QStringLiteral("SuggestedEncodings"));
    auto *markers = dialog->findChild<QListWidget *>(QStringLiteral("SuggestedMarkers"));
    // Leave out the first rule (the logo), take the second marker choice (End only) and the
    // second encoding.
    const RuleEntry logo = dialog->proposal().rules.at(0).entry;
    rules->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    markers->setCurrentRow(1);
    QVERIFY(dialog->chosenRule().markers.at(MarkerUsage::Start).text.isEmpty());
    QVERIFY(!dialog->chosenRule().rules.contains(logo));
    encodings->setCurrentRow(1);
    QVERIFY(settled(dialog));
    const QByteArray second = dialog->chosenEncoding();
    QVERIFY(second != "ISO-8859-1");
    // A refresh keeps the choices.
    dialog->refresh();
    QVERIFY(dialog->isProposing());
    QVERIFY(settled(dialog));
    QCOMPARE(rules->topLevelItem(0)->checkState(0), Qt::Unchecked);
    QCOMPARE(markers->currentRow(), 1);
    QCOMPARE(dialog->chosenEncoding(), second);

    dialog->use();
    QCOMPARE(w.model()->encoding(), second);
    QVERIFY(w.model()->filterRule().markers.at(MarkerUsage::Start).text.isEmpty());
    QVERIFY(!w.model()->filterRule().markers.at(MarkerUsage::End).text.isEmpty());
}

void TestSuggestSettings::anotherEncodingShowsItsOwnWarnings()
{
    // Greek receipts that select the ISO-8859-7 table themselves.
    QTextCodec *greek = QTextCodec::codecForName("ISO-8859-7");
    QByteArray bytes;
    for (int i = 0; i < 3; ++i) {
        bytes += QByteArrayLiteral("\x1b@\x1bt\x0f\x1b!\x30");
        bytes += greek->fromUnicode(QStringLiteral("Φούρνος Η Γωνιά\r\n"));
        bytes += QByteArrayLiteral("\x1b!\x00");
        bytes +=
                greek->fromUnicode(QStringLiteral("Ψωμί χωριάτικο 1,80\r\nΕυχαριστούμε πολύ!\r\n"));
        bytes += QByteArrayLiteral("\x1dVA\x03");
    }
    Wizard w(nullptr);
    QVERIFY(TestSupport::openWizard(w));
    w.pageFlow()->goTo(WizardFlow::RetrieveData);
    emit w.dataRead(bytes);
    SuggestSettingsDialog *dialog = openSettled(w);
    QVERIFY(dialog);
    auto *encodings = dialog->findChild<QListWidget *>(QStringLiteral("SuggestedEncodings"));
    auto *rules = dialog->findChild<QTreeWidget *>(QStringLiteral("SuggestedRules"));
    auto *warning = dialog->findChild<QLabel *>(QStringLiteral("EncodingWarning"));
    QVERIFY(encodings && rules && warning);
    // The first row says why it leads; the table the stream selects raises no warning for it.
    QVERIFY2(encodings->item(0)->text().startsWith(QStringLiteral("ISO-8859-7 (100%)")),
             qPrintable(encodings->item(0)->text()));
    QVERIFY(encodings->item(0)->text().contains(QStringLiteral("ESC t 15")));
    QVERIFY(encodings->item(0)->text().contains(QStringLiteral("Ευχαριστούμε")));
    QVERIFY(warning->isHidden());

    // A rule left out stays out when another encoding is chosen; its warning shows.
    const int ruleCount = rules->topLevelItemCount();
    QVERIFY(ruleCount >= 3);
    const QString leftOut = rules->topLevelItem(1)->text(0);
    rules->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    encodings->setCurrentRow(1);
    QVERIFY(settled(dialog));
    QVERIFY(dialog->chosenEncoding() != "ISO-8859-7");
    QVERIFY(!warning->isHidden());
    QVERIFY2(warning->text().contains(QStringLiteral("ESC t 15")), qPrintable(warning->text()));
    QVERIFY(warning->text().contains(QStringLiteral("ISO-8859-7 shows it")));
    QCOMPARE(rules->topLevelItemCount(), ruleCount);
    for (int i = 0; i < rules->topLevelItemCount(); ++i) {
        QCOMPARE(rules->topLevelItem(i)->checkState(0),
                 rules->topLevelItem(i)->text(0) == leftOut ? Qt::Unchecked : Qt::Checked);
    }
    QCOMPARE(dialog->chosenRule().rules.size(), ruleCount - 1);
    // Back to the first: its warnings again, the rule still out.
    encodings->setCurrentRow(0);
    QVERIFY(settled(dialog));
    QVERIFY(warning->isHidden());
    QCOMPARE(dialog->chosenRule().rules.size(), ruleCount - 1);
    encodings->setCurrentRow(1);
    QVERIFY(settled(dialog));
    const QByteArray second = dialog->chosenEncoding();
    const FilterRule shown = dialog->chosenRule();
    dialog->use();
    QCOMPARE(w.model()->encoding(), second);
    QCOMPARE(w.model()->filterRule().rules, shown.rules);
}

void TestSuggestSettings::canceledMarkerShownAndUsed()
{
    Wizard w(nullptr);
    QVERIFY(TestSupport::openWizard(w));
    w.pageFlow()->goTo(WizardFlow::RetrieveData);
    emit w.dataRead(sample("printer-brasserie-voids-latin1.bin"));
    SuggestSettingsDialog *dialog = openSettled(w);
    QVERIFY(dialog);
    auto *markers = dialog->findChild<QListWidget *>(QStringLiteral("SuggestedMarkers"));
    // Two of the six tickets are canceled whole; the row says by which line, and Use sets it.
    const QString voiding = QString::fromUtf8("*** TICKET ANNUL\u00c9 ***");
    QVERIFY2(markers->item(0)->text().contains(voiding), qPrintable(markers->item(0)->text()));
    QVERIFY2(markers->item(0)->text().contains(QStringLiteral("2 canceled")),
             qPrintable(markers->item(0)->text()));
    dialog->use();
    QCOMPARE(w.model()->filterRule().markers.at(MarkerUsage::Canceled).text, voiding);
}

void TestSuggestSettings::openedByKeysOnTheDataDefinitionPage()
{
    Wizard w(nullptr);
    QVERIFY(TestSupport::openWizard(w));
    w.pageFlow()->goTo(WizardFlow::RetrieveData);
    emit w.dataRead(sample("printer-ramen-shift_jis.bin"));
    w.pageFlow()->goTo(WizardFlow::DataDefinition);
    auto *definition = qobject_cast<DataDefinitionPage *>(w.currentPage());
    QVERIFY(definition);
    QVERIFY(button(definition, "SuggestSettings") && button(definition, "LoadSettings"));
    w.window()->activateWindow();
    QTest::keyClick(w.window(), Qt::Key_S, Qt::AltModifier);
    SuggestSettingsDialog *dialog = openDialog(w);
    QVERIFY(dialog);
    QCOMPARE(dialog->chosenEncoding(), QByteArray("SHIFT-JIS"));
    // Its mnemonics answer while it is the active window; offscreen, the wizard's own earlier
    // activation can arrive after the dialog's on a slow machine, so it is made active here.
    QApplication::setActiveWindow(dialog);
    QTRY_COMPARE(QApplication::activeWindow(), dialog);
    QTest::keyClick(dialog, Qt::Key_U, Qt::AltModifier);
    QTRY_VERIFY(!w.window()->findChild<SuggestSettingsDialog *>());
    QCOMPARE(w.model()->encoding(), QByteArray("SHIFT-JIS"));
    // The page that was already built shows the rules in its table at once.
    QCOMPARE(tableTexts(definition).size(), 3 + w.model()->filterRule().rules.size());
    QCOMPARE(countsOn(definition), QStringLiteral("5 complete"));
}

void TestSuggestSettings::loadOnTheWelcomePage()
{
    QVERIFY(dir.isValid());
    FilterRule rule;
    TransactionMarker start, end, canceled;
    start.usage = MarkerUsage::Start;
    start.text = QStringLiteral("\x1b@");
    end.usage = MarkerUsage::End;
    end.matchType = MatchType::RegularExpression;
    end.text = QStringLiteral("\x1b"
                              "d[\\x00-\\x03]");
    canceled.usage = MarkerUsage::Canceled;
    rule.markers = { start, end, canceled };
    RuleEntry crlf;
    crlf.text = QStringLiteral("\r\n");
    RuleEntry quoted;
    quoted.text = QStringLiteral("\"\u00e4\"");
    quoted.action = RuleAction::Text;
    quoted.replacement = QStringLiteral("<ä>\n");
    rule.rules = { crlf, quoted };
    const QString path = dir.filePath(QStringLiteral("loaded.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(SettingsFile::write(QStringLiteral("Encoding: ISO-8859-1"), "ISO-8859-1", rule));
    file.close();

    WizardSettings::setOpenFileNameChooser([path](QWidget *) { return path; });
    Wizard w(nullptr);
    QVERIFY(TestSupport::openWizard(w));
    QWidget *welcome = w.currentPage();
    QVERIFY(button(welcome, "LoadSettings"));
    QTest::mouseClick(button(welcome, "LoadSettings"), Qt::LeftButton);
    WizardSettings::setOpenFileNameChooser({});
    QVERIFY(welcome->findChild<QLabel *>(QStringLiteral("SettingsLoaded"))
                    ->text()
                    .contains(QStringLiteral("Settings loaded")));
    QCOMPARE(w.model()->encoding(), QByteArray("ISO-8859-1"));
    QCOMPARE(w.model()->filterRule().rules, rule.rules);

    // The pages built later start from what was loaded.
    w.pageFlow()->goTo(WizardFlow::RetrieveData);
    QCOMPARE(w.page(WizardFlow::RetrieveData)->findChild<VelmoComboBox *>()->currentText(),
             QStringLiteral("ISO-8859-1"));
    QCOMPARE(w.model()->encoding(), QByteArray("ISO-8859-1"));
    w.pageFlow()->goTo(WizardFlow::DataDefinition);
    auto *definition = qobject_cast<DataDefinitionPage *>(w.currentPage());
    QCOMPARE(tableTexts(definition),
             (QStringList{ QStringLiteral("<ESC>@"), QStringLiteral("<ESC>d[\\x00-\\x03]"),
                           QString(), QStringLiteral("<CR><LF>"), QStringLiteral("\"\u00e4\"") }));
    QCOMPARE(w.model()->filterRule().rules, rule.rules);
    QCOMPARE(w.model()->filterRule().markers.at(MarkerUsage::End).matchType,
             int(MatchType::RegularExpression));
}

void TestSuggestSettings::loadRefusesABadFile()
{
    const QString path = dir.filePath(QStringLiteral("summary-only.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Encoding: UTF-8\n");
    file.close();
    WizardSettings::setOpenFileNameChooser([path](QWidget *) { return path; });
    Wizard w(nullptr);
    QVERIFY(TestSupport::openWizard(w));
    const FilterRule before = w.model()->filterRule();
    QString message;
    closeNextMessageBox(&message);
    QTest::mouseClick(button(w.currentPage(), "LoadSettings"), Qt::LeftButton);
    WizardSettings::setOpenFileNameChooser({});
    QVERIFY2(message.contains(QStringLiteral("not a Tarnwick settings file")), qPrintable(message));
    QVERIFY(w.model()->filterRule().rules == before.rules);
    QVERIFY(w.currentPage()
                    ->findChild<QLabel *>(QStringLiteral("SettingsLoaded"))
                    ->text()
                    .isEmpty());
}

void TestSuggestSettings::readsAsTheTableTheViewAndTheChecker_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("encodingRow"); // the best encoding, or the one after it
    for (const char *name : { "printer-bakery-latin1.bin", "printer-kiosk-utf8.bin",
                              "printer-deli-star-latin1.bin", "printer-ramen-shift_jis.bin" }) {
        QTest::addRow("%s best", name) << QString::fromLatin1(name) << 0;
        QTest::addRow("%s second", name) << QString::fromLatin1(name) << 1;
    }
}

// What the dialog promises is what the wizard shows and tarnwick-check prints: its rule rows read
// as the rule table shows them after Use, and every transaction on the filtered panel reads as
// the checker's lines for the same settings.
void TestSuggestSettings::readsAsTheTableTheViewAndTheChecker()
{
    QFETCH(QString, file);
    QFETCH(int, encodingRow);
    Wizard w(nullptr);
    QVERIFY(TestSupport::openWizard(w));
    w.pageFlow()->goTo(WizardFlow::RetrieveData);
    const QByteArray bytes = sample(file.toLatin1().constData());
    emit w.dataRead(bytes);
    SuggestSettingsDialog *dialog = openSettled(w);
    QVERIFY(dialog);
    auto *rules = dialog->findChild<QTreeWidget *>(QStringLiteral("SuggestedRules"));
    auto *encodings = dialog->findChild<QListWidget *>(QStringLiteral("SuggestedEncodings"));
    encodings->setCurrentRow(encodingRow);
    QVERIFY(settled(dialog));
    const QByteArray chosen = dialog->chosenEncoding();
    QVERIFY(rules->topLevelItemCount() > 0);
    QStringList promised;
    for (int i = 0; i < rules->topLevelItemCount(); ++i)
        promised << rules->topLevelItem(i)->text(1) + QLatin1Char('|')
                        + rules->topLevelItem(i)->text(2);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("UseSuggestion")),
                      Qt::LeftButton);
    QTRY_VERIFY(!w.window()->findChild<SuggestSettingsDialog *>());
    QCOMPARE(w.model()->encoding(), chosen);

    w.pageFlow()->goTo(WizardFlow::DataDefinition);
    QWidget *definition = w.page(WizardFlow::DataDefinition);
    auto *view = definition->findChild<QTableView *>();
    auto *delegate = qobject_cast<QStyledItemDelegate *>(view->itemDelegate());
    QVERIFY(delegate);
    QStringList shown;
    const QAbstractItemModel *table = view->model();
    for (int row = 3; row < table->rowCount(); ++row) {
        const auto cell = [&](int column) {
            return delegate->displayText(table->index(row, column).data(Qt::DisplayRole),
                                         QLocale());
        };
        shown << cell(0) + QLatin1Char('|') + cell(1);
    }
    QCOMPARE(shown, promised);

    const CaptureCheck checked =
            CaptureCheck::of(bytes, w.model()->encoding(), w.model()->filterRule());
    QVERIFY(!checked.filtered.isEmpty());
    auto *panel = definition->findChild<FilteredDataPanel *>();
    QVERIFY(panel);
    auto *text = panel->findChild<LiveTextView *>();
    for (int i = 0; i < checked.filtered.size(); ++i) {
        panel->showTransaction(i);
        text->selectAll();
        QCOMPARE(text->selectedText(),
                 displayLines(checked.filtered.at(i)).join(QLatin1Char('\n')));
    }
}

TARNWICK_TEST_MAIN(TestSuggestSettings)

#include "tst_suggestsettings.moc"
