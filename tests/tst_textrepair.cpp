// SPDX-License-Identifier: Apache-2.0
#include "model/textrepair.h"
#include "support/testmain.h"

#include <QtTest>

namespace {

// D83D lies in the high surrogate range and DE00 in the low one, so High directly followed by Low
// is a valid pair, while either alone, or the two in reverse order, is not.
const QChar High(0xD83D);
const QChar Low(0xDE00);

// `length` plain characters with the given ones put at the given places.
QString text(int length, const QList<QPair<int, QChar>> &put)
{
    // Characters are replaced in place, so the length stays as asked as long as each place is
    // below it.
    QString result(length, QLatin1Char('a'));
    for (const auto &p : put)
        result[p.first] = p.second;
    return result;
}

} // namespace

// The one scanner for unpaired surrogates, at and across the blocks it skips.
class TestTextRepair : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds the rows for scanner() by the _data suffix, so the two names must change
    // together.
    void scanner_data();
    void scanner();
    void repair();
};

void TestTextRepair::scanner_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    // The index of the first unpaired surrogate, counted from the start of the text and not from
    // `from`; -1 when there is none.
    QTest::addColumn<int>("found");

    QTest::newRow("empty") << QString() << 0 << -1;
    QTest::newRow("plain, several blocks") << text(70, {}) << 0 << -1;
    QTest::newRow("pairs only") << text(70, { { 3, High }, { 4, Low }, { 40, High }, { 41, Low } })
                                << 0 << -1;
    // Both pairs straddle a multiple of 16. A scan judging each block by itself would report 15 or
    // 31.
    QTest::newRow("pair across a block boundary")
            << text(40, { { 15, High }, { 16, Low }, { 31, High }, { 32, Low } }) << 0 << -1;
    QTest::newRow("lone high in a later block") << text(70, { { 37, High } }) << 0 << 37;
    QTest::newRow("lone low in a later block") << text(70, { { 50, Low } }) << 0 << 50;
    // The low at 21 uses up the high at 20, so the one at 22 has no partner left.
    QTest::newRow("lone low after a pair")
            << text(70, { { 20, High }, { 21, Low }, { 22, Low } }) << 0 << 22;
    // Index 32 is the last of 33 characters: the high has no successor to read and counts as
    // unpaired.
    QTest::newRow("high at the very end") << text(33, { { 32, High } }) << 0 << 32;
    QTest::newRow("low first") << text(20, { { 0, Low } }) << 0 << 0;
    // The scanner looks one character back from its start: the high at 16 excuses the low at 17.
    // In the next row 16 is a plain character, and 17 is reported.
    QTest::newRow("from the second half of a pair")
            << text(40, { { 16, High }, { 17, Low } }) << 17 << -1;
    QTest::newRow("from a low after a plain one") << text(40, { { 17, Low } }) << 17 << 17;
    QTest::newRow("before from not looked at") << text(40, { { 2, High } }) << 3 << -1;
    // A negative start counts as 0.
    QTest::newRow("negative from") << text(40, { { 0, Low } }) << -1 << 0;
}

void TestTextRepair::scanner()
{
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, found);
    QCOMPARE(findUnpairedSurrogate(text.constData(), text.size(), from), found);
}

void TestTextRepair::repair()
{
    const QChar fffd(QChar::ReplacementCharacter);
    const QString damaged = text(40, { { 1, Low }, { 18, High }, { 19, Low }, { 39, High } });
    const QString repaired = replaceUnpairedSurrogates(damaged);
    // Each lone half is replaced one for one, so the length and all other positions stay the same.
    QCOMPARE(repaired, text(40, { { 1, fffd }, { 18, High }, { 19, Low }, { 39, fffd } }));
    const QString valid = text(40, { { 18, High }, { 19, Low } });
    // Valid text comes back sharing its data with the argument, without a copy.
    QVERIFY(replaceUnpairedSurrogates(valid).isSharedWith(valid));

    // Appending from the second half of a pair looks not back: it stands alone there.
    QString appended = QStringLiteral("x");
    // 40 - 19 leaves 21 characters: the low from 19 lands at 0 and the lone high from 39 at 20,
    // both replaced. The "x" already there stays in front.
    appendRepaired(appended, damaged, 19);
    QCOMPARE(appended, QLatin1Char('x') + text(21, { { 0, fffd }, { 20, fffd } }));
    appended.clear();
    // From 0 no pair is split, so the result must equal that of replaceUnpairedSurrogates().
    appendRepaired(appended, damaged, 0);
    QCOMPARE(appended, repaired);
}

TARNWICK_TEST_MAIN(TestTextRepair)
#include "tst_textrepair.moc"
