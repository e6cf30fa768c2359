// SPDX-License-Identifier: Apache-2.0
#include "wizard/wizardmodel.h"
#include "support/loopback.h"
#include "support/testmain.h"
#include "wizard/wizard.h"

#include <QBuffer>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

// Checks how a Wizard takes over a device, relays its bytes through dataRead into its model, and
// lets the device go. Most cases push bytes through a LoopbackPair, writing at the peer while the
// wizard reads the client; the slicing case uses a QBuffer instead. Arrival depends on the event
// loop, so the tests poll with QTRY macros where a result comes later and compare directly where
// it must already hold. Each test builds its own Wizard, so no state passes between them.
class TestDeviceLink : public QObject
{
    Q_OBJECT

private slots:
    void dataArrivesInBatches()
    {
        Wizard wizard(nullptr);
        LoopbackPair pair;
        QVERIFY(pair.open());
        QSignalSpy reads(&wizard, &Wizard::dataRead);
        wizard.setDevice(pair.client);
        // Parenting hands ownership to the wizard, which deviceDiesWithWizard relies on.
        QCOMPARE(pair.client->parent(), &wizard);
        QCOMPARE(wizard.attachedDevice(), pair.client);

        // The explicit length 9 keeps the leading NUL; built from the bare literal, the array
        // would end there and be empty.
        const QList<QByteArray> batches{ "first\r\n", QByteArray("\x00\x1b@second", 9), "third" };
        QByteArray expected;
        for (const QByteArray &batch : batches) {
            pair.peer->write(batch);
            pair.peer->flush();
            expected += batch;
            QTRY_COMPARE(wizard.model()->data(), expected);
        }
        QByteArray relayed;
        // TCP may split or join writes, so the pieces are joined before comparing and only a
        // minimum count is checked.
        for (const QList<QVariant> &args : reads) {
            QVERIFY(!args.at(0).toByteArray().isEmpty());
            relayed += args.at(0).toByteArray();
        }
        QCOMPARE(relayed, expected);
        QVERIFY(reads.count() >= 1);
    }

    // A device that hands over megabytes at once (a dump that filled the socket's buffer) is
    // relayed a slice at a time, with the event loop turning between slices, and intact.
    void bigReadIsRelayedInSlices()
    {
        Wizard wizard(nullptr);
        // Five full slices plus a remainder of 12345 bytes give the six reads expected below.
        QByteArray bytes(5 * int(Wizard::ReadSliceBytes) + 12345, Qt::Uninitialized);
        // The low byte of i * 7 repeats every 256 bytes; i / 4096 shifts the pattern by one per
        // 4096-byte block, so neighbouring blocks that were swapped or repeated would show.
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7 + i / 4096);
        auto *buffer = new QBuffer;
        buffer->setData(bytes);
        QVERIFY(buffer->open(QIODevice::ReadOnly));
        wizard.setDevice(buffer);

        // Work posted while one slice is handled (an input event, a paint) runs before the next.
        QList<int> sizes;
        QList<bool> answeredBefore;
        // Starts true because no slice precedes the first.
        bool answered = true;
        connect(&wizard, &Wizard::dataRead, this, [&](const QByteArray &data) {
            sizes.append(data.size());
            answeredBefore.append(answered);
            answered = false;
            // A queued call runs only when control returns to the event loop, so two slices
            // emitted in the same turn would make the second record false.
            QMetaObject::invokeMethod(
                    this, [&] { answered = true; }, Qt::QueuedConnection);
        });
        // QBuffer emits readyRead by itself only when written to, so the signal is raised by hand.
        emit buffer->readyRead();
        QTRY_COMPARE(wizard.model()->data().size(), bytes.size());
        QCOMPARE(wizard.model()->data(), bytes);
        QCOMPARE(sizes.size(), 6);
        for (int i = 0; i < sizes.size(); ++i) {
            QVERIFY(sizes.at(i) <= Wizard::ReadSliceBytes);
            QVERIFY2(answeredBefore.at(i), "no turn of the event loop between slices");
        }
    }

    void readyReadWithoutBytesEmitsNothing()
    {
        Wizard wizard(nullptr);
        LoopbackPair pair;
        QVERIFY(pair.open());
        wizard.setDevice(pair.client);
        QSignalSpy reads(&wizard, &Wizard::dataRead);
        emit pair.client->readyRead();
        QCOMPARE(reads.count(), 0);
    }

    void secondDeviceReplacesFirst()
    {
        Wizard wizard(nullptr);
        LoopbackPair first;
        LoopbackPair second;
        QVERIFY(first.open());
        QVERIFY(second.open());
        QPointer<QTcpSocket> firstClient = first.client;

        wizard.setDevice(first.client);
        first.peer->write("old bytes");
        QTRY_COMPARE(wizard.model()->data(), QByteArray("old bytes"));

        // Created after the old bytes arrived, so it counts only the change made by the swap.
        QSignalSpy cleared(wizard.model(), &WizardModel::dataChanged);
        wizard.setDevice(second.client);
        QCOMPARE(cleared.count(), 1);
        QVERIFY(cleared.first().at(0).toByteArray().isEmpty());
        QVERIFY(wizard.model()->data().isEmpty());
        QCOMPARE(wizard.attachedDevice(), second.client);
        // The old device is closed at once but destroyed only after events run, hence the plain
        // check here and the polling one below.
        QVERIFY(!firstClient.isNull());
        QVERIFY(!firstClient->isOpen());
        QTRY_VERIFY(firstClient.isNull());

        // Nothing from the released device reaches the model any more.
        second.peer->write("new");
        QTRY_COMPARE(wizard.model()->data(), QByteArray("new"));
        first.peer->write("late");
        // An absence cannot be polled for, so late bytes get a fixed 50 ms to turn up.
        QTest::qWait(50);
        QCOMPARE(wizard.model()->data(), QByteArray("new"));
    }

    void releaseDevice()
    {
        Wizard wizard(nullptr);
        QSignalSpy changes(wizard.model(), &WizardModel::dataChanged);
        wizard.releaseDevice();
        QCOMPARE(changes.count(), 0);
        QVERIFY(!wizard.attachedDevice());

        LoopbackPair pair;
        QVERIFY(pair.open());
        QPointer<QTcpSocket> client = pair.client;
        wizard.setDevice(pair.client);
        pair.peer->write("kept");
        QTRY_COMPARE(wizard.model()->data(), QByteArray("kept"));
        wizard.releaseDevice();
        QVERIFY(!wizard.attachedDevice());
        QTRY_VERIFY(client.isNull());
        // Releasing keeps what was received; only a new device clears it.
        QCOMPARE(wizard.model()->data(), QByteArray("kept"));
        // A repeated release, now with no device attached, must leave the data alone too.
        wizard.releaseDevice();
        QCOMPARE(wizard.model()->data(), QByteArray("kept"));
    }

    void deviceDiesWithWizard()
    {
        LoopbackPair pair;
        QVERIFY(pair.open());
        QPointer<QTcpSocket> client = pair.client;
        {
            Wizard wizard(nullptr);
            wizard.setDevice(pair.client);
        }
        // Checked without running the event loop: the device must be gone as soon as the wizard's
        // scope ends.
        QVERIFY(client.isNull());
    }
};

TARNWICK_TEST_MAIN(TestDeviceLink)
#include "tst_devicelink.moc"
