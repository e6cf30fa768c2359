// SPDX-License-Identifier: Apache-2.0
#include "model/capcut.h"
#include "support/testmain.h"

#include <QtTest>

// Where the memory cap cuts the oldest data, from the text, the transactions' starts and the
// bytes to drop, with a byte map given by the table: each character takes `width` bytes, and
// from `uncertainFrom` on the bytes of a character are not known.
class TestCapCut : public QObject
{
    Q_OBJECT
private slots:
    void cut_data();
    void cut();
    void neverInsideAnOccurrence_data();
    void neverInsideAnOccurrence();
};

void TestCapCut::cut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVector<int>>("starts");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("uncertainFrom");
    QTest::addColumn<qint64>("needed");
    QTest::addColumn<qint64>("wanted");
    QTest::addColumn<int>("least");
    QTest::addColumn<int>("enough");
    QTest::addColumn<int>("fallback"); // a known character at or after the needed bytes, or -1
    QTest::addColumn<int>("character");
    QTest::addColumn<qint64>("byte");

    const QString lines = QStringLiteral("aaaa\nbbbb\ncccc\ndddd\n");
    // The first transaction start at or past the wanted bytes, not one between.
    QTest::newRow("start past wanted")
            << lines << QVector<int>{ 5, 10, 15 } << 1 << 100 << qint64(3) << qint64(6) << 3 << 6
            << -1 << 10 << qint64(10);
    // None begins late enough for the wanted bytes: the last one past the needed ones.
    QTest::newRow("start past needed only")
            << lines << QVector<int>{ 1, 5 } << 1 << 100 << qint64(3) << qint64(12) << 3 << 12 << -1
            << 5 << qint64(5);
    // No transaction begins after the needed bytes: the next line.
    QTest::newRow("line after needed") << lines << QVector<int>{ 1 } << 1 << 100 << qint64(7)
                                       << qint64(12) << 7 << 12 << -1 << 10 << qint64(10);
    QTest::newRow("no starts, line") << lines << QVector<int>{} << 1 << 100 << qint64(0)
                                     << qint64(3) << 0 << 3 << -1 << 5 << qint64(5);
    // No line ends after the needed bytes: cut right there.
    QTest::newRow("one long line") << QStringLiteral("abcdefghij") << QVector<int>{} << 1 << 100
                                   << qint64(4) << qint64(6) << 4 << 6 << -1 << 4 << qint64(4);
    // The character was estimated too early for two-byte characters: the next line that frees
    // enough bytes.
    QTest::newRow("estimate too early") << lines << QVector<int>{} << 2 << 100 << qint64(11)
                                        << qint64(12) << 0 << 0 << -1 << 10 << qint64(20);
    QTest::newRow("estimate too early, next start")
            << lines << QVector<int>{ 5, 15 } << 2 << 100 << qint64(11) << qint64(11) << 5 << 5
            << -1 << 15 << qint64(30);
    // Where the bytes of the chosen character are not certain: the known place after them.
    QTest::newRow("uncertain bytes, fallback") << lines << QVector<int>{ 10 } << 1 << 0 << qint64(3)
                                               << qint64(6) << 3 << 6 << 12 << 12 << qint64(12);
    QTest::newRow("uncertain bytes, no fallback")
            << lines << QVector<int>{ 10 } << 1 << 0 << qint64(3) << qint64(6) << 3 << 6 << -1 << -1
            << qint64(-1);
    // Certain bytes only before the transaction: the first character from the needed bytes on.
    QTest::newRow("uncertain at the transaction")
            << lines << QVector<int>{ 10 } << 1 << 8 << qint64(3) << qint64(6) << 3 << 6 << 12 << 3
            << qint64(3);
    // A cut at the very end keeps nothing, unless a known place lies before it.
    QTest::newRow("cut at the end") << QStringLiteral("abcdef") << QVector<int>{} << 1 << 100
                                    << qint64(5) << qint64(6) << 6 << 6 << -1 << -1 << qint64(-1);
    QTest::newRow("all needed") << lines << QVector<int>{ 5 } << 1 << 100 << qint64(20)
                                << qint64(20) << 20 << 20 << -1 << -1 << qint64(-1);
    QTest::newRow("no text") << QString() << QVector<int>{} << 1 << 100 << qint64(0) << qint64(0)
                             << 0 << 0 << -1 << -1 << qint64(-1);
}

void TestCapCut::cut()
{
    QFETCH(QString, text);
    QFETCH(QVector<int>, starts);
    QFETCH(int, width);
    QFETCH(int, uncertainFrom);
    QFETCH(qint64, needed);
    QFETCH(qint64, wanted);
    QFETCH(int, least);
    QFETCH(int, enough);
    QFETCH(int, fallback);
    QFETCH(int, character);
    QFETCH(qint64, byte);

    CapCutInput input;
    input.text = text;
    input.transactionStarts = starts;
    input.keptBytes = qint64(text.size()) * width;
    input.neededBytes = needed;
    input.wantedBytes = wanted;
    input.leastCharacter = least;
    input.enoughCharacter = enough;
    input.bytesBefore = [&](int c) { return c < uncertainFrom ? qint64(c) * width : -1; };
    input.canCutAt = [](int) { return true; };
    if (fallback >= 0)
        input.knownPlaces = { { qint64(fallback) * width, fallback } };

    const CapCut cut = chooseCapCut(input);
    QCOMPARE(cut.character, character);
    QCOMPARE(cut.byte, byte);
    QCOMPARE(cut.keepsNothing(), character < 0);
    // A cut always frees the needed bytes.
    if (!cut.keepsNothing())
        QVERIFY(cut.byte >= needed);
}

// Where a cut would go inside a marker's occurrence (the characters in `blocked` may not start
// what is kept), the next place that is not is taken.
void TestCapCut::neverInsideAnOccurrence_data()
{
    QTest::addColumn<QVector<int>>("starts");
    QTest::addColumn<QVector<int>>("blocked");
    QTest::addColumn<int>("character");

    QTest::newRow("free") << QVector<int>{ 5, 10 } << QVector<int>{} << 10;
    QTest::newRow("start blocked") << QVector<int>{ 5, 10 } << QVector<int>{ 10 } << 5;
    QTest::newRow("starts blocked, a line") << QVector<int>{ 5, 10 } << QVector<int>{ 5, 10 } << 15;
    QTest::newRow("lines blocked") << QVector<int>{} << QVector<int>{ 5, 10 } << 15;
    QTest::newRow("every line blocked, a character")
            << QVector<int>{} << QVector<int>{ 5, 10, 15, 20 } << 4;
}

void TestCapCut::neverInsideAnOccurrence()
{
    QFETCH(QVector<int>, starts);
    QFETCH(QVector<int>, blocked);
    QFETCH(int, character);

    CapCutInput input;
    input.text = QStringLiteral("aaaa\nbbbb\ncccc\ndddd\n");
    input.transactionStarts = starts;
    input.keptBytes = input.text.size();
    input.neededBytes = 3;
    input.wantedBytes = 6;
    input.leastCharacter = 3;
    input.enoughCharacter = 6;
    // Without a line end after the needed bytes that is free, the first character from the
    // estimate on whose bytes are certain (those of the estimate itself are not here).
    input.bytesBefore = [](int c) { return c == 3 ? qint64(-1) : qint64(c); };
    input.canCutAt = [&](int c) { return !blocked.contains(c); };
    input.knownPlaces = { { 3, 3 }, { 10, 10 } };
    QCOMPARE(chooseCapCut(input).character, character);
}

TARNWICK_TEST_MAIN(TestCapCut)
#include "tst_capcut.moc"
