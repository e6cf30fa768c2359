// SPDX-License-Identifier: Apache-2.0
#include "model/modelcore.h"
#include "support/rulesets.h"
#include "support/testmain.h"

#include <QSignalSpy>
#include <QtTest>

using TestSupport::marker;
using TestSupport::ruleSet;
using TestSupport::stringMarkers;

// Every operation of the core announces itself in exactly one change record, which says what
// it did to the text and the list.
class TestModelCore : public QObject
{
    Q_OBJECT
private slots:
    void oneRecordPerOperation();
    void markerProblemsTravelInTheRecord();
    void settingsAsAWholeInOneRecord();

private:
    // Takes the one record that the last operation must have announced and leaves the spy empty,
    // so that the next call counts the next operation alone. Each operation checked this way needs
    // its own call before the next one runs. It sits under plain private, since QtTest would run a
    // private slot as a test.
    static ModelChange only(QSignalSpy &spy)
    {
        // QCOMPARE leaves its function with a bare return, which does not compile in a function
        // that returns a ModelChange, so it runs in a lambda of its own. A mismatch fails the test
        // but does not stop this function.
        [&] { QCOMPARE(spy.count(), 1); }();
        // With no record at all, takeFirst() would run on an empty list, so a default record
        // stands in and the caller's checks go on.
        const ModelChange change =
                spy.isEmpty() ? ModelChange() : spy.takeFirst().at(0).value<ModelChange>();
        // Surplus records are dropped too, so one operation's failure is not counted against the
        // next.
        spy.clear();
        return change;
    }
};

void TestModelCore::oneRecordPerOperation()
{
    ModelCore core;
    // The spy is attached before the first operation, so the record of the very first append is
    // counted as well.
    QSignalSpy spy(&core, &ModelCore::changed);

    // No encoding yet: nothing is decoded, and the text counts as new.
    core.appendData("xSa");
    ModelChange change = only(spy);
    QCOMPARE(change.cause, ModelChange::Cause::Data);
    QVERIFY(change.textReset);
    QVERIFY(core.decodedData().isEmpty());

    core.setEncoding("UTF-8");
    change = only(spy);
    QCOMPARE(change.cause, ModelChange::Cause::Encoding);
    QVERIFY(change.textReset);
    QCOMPARE(change.firstChangedTransaction, 0);
    // The three bytes kept since the first append become text only now.
    QCOMPARE(core.decodedData(), QStringLiteral("xSa"));

    core.setFilterRule(stringMarkers(QStringLiteral("S"), QStringLiteral("E")));
    change = only(spy);
    QCOMPARE(change.cause, ModelChange::Cause::Rules);
    QVERIFY(!change.textChanged());
    QVERIFY(!change.textReset);
    // With nothing appended, appendedFrom is the length of the text, here the 3 characters of
    // "xSa".
    QCOMPARE(change.appendedFrom, 3);
    QCOMPARE(change.removedFront, 0);
    QCOMPARE(change.firstChangedTransaction, 0);

    // Appended text: from where it begins; the transactions before the last settled one stay.
    core.appendData("EySbEzScE");
    change = only(spy);
    QCOMPARE(change.cause, ModelChange::Cause::Data);
    QVERIFY(change.textChanged());
    QVERIFY(!change.textReset);
    QCOMPARE(change.appendedFrom, 3);
    QCOMPARE(change.removedFront, 0);
    // The text is now "xSaEySbEzScE", cut after each E into three transactions.
    QCOMPARE(core.transactionList().size(), 3);
    core.appendData("wSdE");
    change = only(spy);
    // 3 characters and then 9 more make 12, where "wSdE" begins.
    QCOMPARE(change.appendedFrom, 12);
    QVERIFY(change.firstChangedTransaction > 0);
    QCOMPARE(core.transactionList().size(), 4);

    core.decode();
    change = only(spy);
    // Decoding again under the same encoding has a cause of its own and counts as a reset,
    // although the bytes did not change.
    QCOMPARE(change.cause, ModelChange::Cause::Redecoded);
    QVERIFY(change.textReset);

    core.clearData();
    change = only(spy);
    QCOMPARE(change.cause, ModelChange::Cause::Data);
    QVERIFY(change.textReset);
    QVERIFY(core.decodedData().isEmpty());
    QVERIFY(core.transactionList().isEmpty());
}

void TestModelCore::settingsAsAWholeInOneRecord()
{
    ModelCore core;
    core.setEncoding("UTF-8");
    // The literal is split before each E because E is a hex digit and would otherwise be read as
    // part of the escape.
    core.appendData("xS\xc3\xa4"
                    "E yS\xc3\xb6"
                    "E");
    // Attached after the setup, so the records of the encoding and the data are not counted.
    QSignalSpy spy(&core, &ModelCore::changed);

    // Encoding, markers and connection at once: decoded and cut again in one change.
    Settings settings;
    settings.encoding = "ISO-8859-1";
    settings.rule = stringMarkers(QStringLiteral("S"), QStringLiteral("E"));
    settings.connection = ConnectionSettings::tcp(QStringLiteral("127.0.0.1"), 9100);
    core.setSettings(settings);
    ModelChange change = only(spy);
    QCOMPARE(change.cause, ModelChange::Cause::Settings);
    QVERIFY(change.textReset);
    QVERIFY(change.textChanged());
    QCOMPARE(change.firstChangedTransaction, 0);
    QVERIFY(core.settings() == settings);
    QCOMPARE(core.encoding(), QByteArray("ISO-8859-1"));
    // ISO-8859-1 makes one character of each byte, so the two bytes C3 A4, one letter in UTF-8,
    // show as two characters.
    QCOMPARE(core.decodedData(), QStringLiteral("xS\u00c3\u00a4E yS\u00c3\u00b6E"));
    QCOMPARE(core.transactionList().size(), 2);
    QCOMPARE(core.transactionList().at(0).body, QStringLiteral("\u00c3\u00a4"));

    // The same encoding: the text stays, the list is cut again with the new markers.
    settings.rule = stringMarkers(QStringLiteral("y"), QStringLiteral("E"));
    core.setSettings(settings);
    change = only(spy);
    QCOMPARE(change.cause, ModelChange::Cause::Settings);
    QVERIFY(!change.textReset);
    QVERIFY(!change.textChanged());
    QCOMPARE(change.appendedFrom, core.decodedData().size());
    QCOMPARE(core.transactionList().last().startMarker, QStringLiteral("y"));
    QCOMPARE(core.filterRule().markers.at(0).text, QStringLiteral("y"));

    // A new connection alone changes neither the text nor any transaction.
    const ConnectionSettings serial = ConnectionSettings::serial(QStringLiteral("/dev/pts/9"));
    core.setConnection(serial);
    change = only(spy);
    QCOMPARE(change.cause, ModelChange::Cause::Settings);
    QVERIFY(!change.textChanged());
    // An index equal to the list's size lies past the last transaction, which says that none
    // changed.
    QCOMPARE(change.firstChangedTransaction, core.transactionList().size());
    QVERIFY(core.settings().connection == serial);
    QCOMPARE(core.settings().encoding, QByteArray("ISO-8859-1"));

    // The separate operations write into the same value.
    core.setEncoding("UTF-8");
    core.setFilterRule(stringMarkers(QStringLiteral("x"), QStringLiteral("E")));
    QCOMPARE(core.settings().encoding, QByteArray("UTF-8"));
    QCOMPARE(core.settings().rule.markers.at(0).text, QStringLiteral("x"));
    QVERIFY(core.settings().connection == serial);
}

void TestModelCore::markerProblemsTravelInTheRecord()
{
    ModelCore core;
    core.setEncoding("UTF-8");
    core.appendData("aSbEc");
    QSignalSpy spy(&core, &ModelCore::changed);

    // The Start pattern has an unclosed parenthesis and cannot compile. The empty Canceled marker
    // still takes its place in the list, so three problems are expected, one per usage.
    core.setFilterRule(ruleSet(
            { marker(MarkerUsage::Start, QStringLiteral("(S"), MatchType::RegularExpression),
              marker(MarkerUsage::End, QStringLiteral("E")),
              marker(MarkerUsage::Canceled, QString()) }));
    ModelChange change = only(spy);
    QCOMPARE(change.markerProblems.size(), 3);
    QVERIFY(!change.markerProblems.at(MarkerUsage::Start).isEmpty());
    QCOMPARE(change.markerProblems.at(MarkerUsage::Start), core.markerProblem(MarkerUsage::Start));
    QVERIFY(change.markerProblems.at(MarkerUsage::End).isEmpty());

    // Valid markers must also clear the earlier problem in the record, not only in the core.
    core.setFilterRule(stringMarkers(QStringLiteral("S"), QStringLiteral("E")));
    change = only(spy);
    for (const QString &problem : change.markerProblems)
        QVERIFY(problem.isEmpty());
}

// The class with Q_OBJECT is declared in this source file, so moc's output has to be included
// here, after the class.
TARNWICK_TEST_MAIN(TestModelCore)
#include "tst_modelcore.moc"
