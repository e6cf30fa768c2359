// SPDX-License-Identifier: Apache-2.0
// The memory cap against a model without one, fed the same streams: random streams of a few
// characters that make plain markers overlap themselves (AAA in a run of A), with lead bytes of
// a double-byte encoding between them, in random pieces, some larger than the cap. The kept
// transactions, but for the first, are the whole stream's last ones, and what a whole
// extraction of the kept text gives. The seeds are fixed: each run checks the same streams.

#include "model/modelcore.h"
#include "model/transactionextraction.h"
#include "support/modeltesting.h"
#include "support/rulesets.h"
#include "support/testmain.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace TestSupport;

namespace {

QString shown(const TransactionText &t)
{
    return QStringList{ t.leadingText, t.startMarker, t.body, t.endMarker, t.trailingText }.join(
            QLatin1Char('|'));
}

} // namespace

class TestCapFindings : public QObject
{
    Q_OBJECT

private slots:
    void keptTransactionsAreTheWholeStreamsLast_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("cap");
        QTest::addColumn<QByteArray>("alphabet");
        QTest::addColumn<quint32>("seed");
        const QByteArray pairs("AA?\xa4"
                               "A\xfe");
        QTest::newRow("End AAA, BIG5, cap 17")
                << QByteArray("BIG5") << QString() << "AAA" << 17 << pairs << 1u;
        QTest::newRow("Start and End AAA, BIG5, cap 17") << QByteArray("BIG5") << "AAA"
                                                         << "AAA" << 17 << pairs << 2u;
        QTest::newRow("Start AAA, BIG5, cap 17")
                << QByteArray("BIG5") << "AAA" << QString() << 17 << pairs << 3u;
        QTest::newRow("End AAA, BIG5-HKSCS, cap 23")
                << QByteArray("BIG5-HKSCS") << QString() << "AAA" << 23 << pairs << 4u;
        QTest::newRow("Start A, End AA, BIG5, cap 19") << QByteArray("BIG5") << "A"
                                                       << "AA" << 19 << pairs << 5u;
    }

    void keptTransactionsAreTheWholeStreamsLast()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(int, cap);
        QFETCH(QByteArray, alphabet);
        QFETCH(quint32, seed);
        const FilterRule rule = stringMarkers(start, end);
        QRandomGenerator random(seed);
        ModelCore capped;
        ModelCore whole;
        for (int run = 0; run < 3000; ++run) {
            QByteArray stream;
            for (int i = 0, n = random.bounded(10, 120); i < n; ++i)
                stream += alphabet.at(random.bounded(alphabet.size()));
            capped.clearData();
            ModelTestAccess::setDataCap(&capped, cap);
            capped.setEncoding(encoding);
            capped.setFilterRule(rule);
            for (int at = 0; at < stream.size();) {
                const int n = random.bounded(0, 2 * cap + 1);
                capped.appendData(stream.mid(at, n));
                at += n;
            }
            whole.clearData();
            whole.setEncoding(encoding);
            whole.setFilterRule(rule);
            whole.appendData(stream);

            const QList<TransactionText> kept = capped.transactionList();
            const QList<TransactionText> all = whole.transactionList();
            const QList<TransactionText> fresh =
                    extractTransactions(capped.decodedData(), rule.markers).transactions;
            const QByteArray context = "stream " + stream.toPercentEncoding() + ", kept "
                    + capped.data().toPercentEncoding();
            QVERIFY2(kept.size() == fresh.size(), context.constData());
            for (int i = 0; i < kept.size(); ++i)
                QVERIFY2(shown(kept.at(i)) == shown(fresh.at(i)), context.constData());
            QVERIFY2(kept.size() <= all.size() + 1, context.constData());
            for (int i = 1; i < kept.size(); ++i) {
                const TransactionText &same = all.at(all.size() - kept.size() + i);
                QVERIFY2(shown(kept.at(i)) == shown(same),
                         (context + ": " + shown(kept.at(i)).toUtf8() + " against "
                          + shown(same).toUtf8())
                                 .constData());
            }
        }
    }
};

TARNWICK_TEST_MAIN(TestCapFindings)
#include "tst_capfindings.moc"
