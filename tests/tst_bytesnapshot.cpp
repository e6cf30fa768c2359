// SPDX-License-Identifier: Apache-2.0
#include "model/bytesnapshot.h"
#include "model/modelcore.h"
#include "support/modeltesting.h"
#include "support/testmain.h"

#include <QtTest>

namespace {

// Bytes that tell where in the stream they stand: "@00000123 " per ten bytes.
QByteArray stream(qint64 from, qint64 size)
{
    QByteArray bytes;
    bytes.reserve(int(size) + 10);
    for (qint64 at = from - from % 10; at < from + size; at += 10)
        bytes += '@' + QByteArray::number(at / 10).rightJustified(8, '0') + ' ';
    return bytes.mid(int(from % 10), int(size));
}

} // namespace

class TestByteSnapshot : public QObject
{
    Q_OBJECT
private slots:
    void copiesWhatWasKeptAtTheStart_data();
    void copiesWhatWasKeptAtTheStart();
    void clearedDataStartTheCopyOver();
};

void TestByteSnapshot::copiesWhatWasKeptAtTheStart_data()
{
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<qint64>("kept");
    QTest::addColumn<qint64>("arrival"); // bytes arriving between two slices
    QTest::addColumn<bool>("dropped"); // the cap drops bytes before the copy reaches them

    const qint64 slice = ByteSnapshot::SliceBytes;
    QTest::newRow("nothing received") << qint64(1) << qint64(0) << qint64(0) << false;
    QTest::newRow("within one slice") << qint64(0) << slice / 3 << qint64(1000) << false;
    QTest::newRow("several slices, arrivals between")
            << qint64(0) << 3 * slice + 17 << qint64(100000) << false;
    // The cap drops the oldest bytes before the copy reaches them: the copy starts where the
    // model's bytes start then, and holds nothing that arrived after the start.
    QTest::newRow("the cap drops what is not copied yet")
            << 3 * slice << 3 * slice << slice / 2 << true;
}

void TestByteSnapshot::copiesWhatWasKeptAtTheStart()
{
    QFETCH(qint64, cap);
    QFETCH(qint64, kept);
    QFETCH(qint64, arrival);
    QFETCH(bool, dropped);
    ModelCore model;
    model.setEncoding("ISO-8859-1");
    if (cap > 1)
        ModelTestAccess::setDataCap(&model, cap);
    model.appendData(stream(0, kept));
    QCOMPARE(model.bytesReceived(), kept);

    ByteSnapshot snapshot(&model);
    QList<QByteArray> copies;
    connect(&snapshot, &ByteSnapshot::ready, this, [&](const QByteArray &b) { copies << b; });
    snapshot.start();
    qint64 received = kept;
    int turns = 0;
    while (snapshot.isCopying()) {
        model.appendData(stream(received, arrival));
        received += arrival;
        QCoreApplication::processEvents();
        QVERIFY(++turns < 1000);
    }
    QCOMPARE(copies.size(), 1);
    // The bytes kept at the start, their newest part where the cap dropped the rest.
    const QByteArray &copy = copies.first();
    const qint64 from = kept - copy.size();
    QCOMPARE(from > 0, dropped);
    if (dropped)
        QVERIFY(from <= model.bytesDiscarded());
    QVERIFY(copy == stream(from, copy.size()));
    if (kept > ByteSnapshot::SliceBytes)
        QVERIFY(turns > 1);
}

void TestByteSnapshot::clearedDataStartTheCopyOver()
{
    ModelCore model;
    model.setEncoding("ISO-8859-1");
    model.appendData(stream(0, 2 * ByteSnapshot::SliceBytes + 5));
    ByteSnapshot snapshot(&model);
    QList<QByteArray> copies;
    connect(&snapshot, &ByteSnapshot::ready, this, [&](const QByteArray &b) { copies << b; });
    snapshot.start();
    QVERIFY(snapshot.isCopying());
    // Another device: what it sends is what the copy must hold.
    model.clearData();
    model.appendData("new device");
    QTRY_VERIFY(!snapshot.isCopying());
    QCOMPARE(copies, QList<QByteArray>{ QByteArray("new device") });
}

TARNWICK_TEST_MAIN(TestByteSnapshot)
#include "tst_bytesnapshot.moc"
