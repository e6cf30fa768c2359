// SPDX-License-Identifier: Apache-2.0
#include "model/encodings.h"
#include "model/settingsproposal.h"
#include "support/paths.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

// The proposal as a worker runs it: told how far it has come, stopped on request, and the same
// on any thread as on the caller's.
class TestProposalPass : public QObject
{
    Q_OBJECT
private slots:
    void progressRisesToTheEnd_data();
    void progressRisesToTheEnd();
    void stopsWhenTold_data();
    void stopsWhenTold();
    void workersGiveTheSameProposal();
};

namespace {

QByteArray readSample(const QString &name)
{
    QFile file(TestSupport::sourcePath(QStringLiteral("samples/") + name));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QStringList sampleNames()
{
    return QDir(TestSupport::sourcePath(QStringLiteral("samples")))
            .entryList({ QStringLiteral("printer-*.bin") }, QDir::Files, QDir::Name);
}

// Every field of a proposal, as text: two proposals are the same when these are.
QString fieldsOf(const SettingsProposal &p)
{
    QString out;
    QTextStream s(&out);
    s << "dialect " << p.dialect << " canceled " << p.canceled << '\n';
    for (const SettingsProposal::Encoding &e : p.encodings) {
        s << "encoding " << e.name << ' ' << e.score << ' ' << e.validUtf8 << ' ' << e.tied << " ["
          << e.sample << "] [" << e.evidence << "] [" << e.warnings.join(QLatin1Char('|')) << "]";
        for (const QByteArray &same : e.sameText)
            s << ' ' << same;
        s << '\n';
    }
    s << "codepages " << p.codePages.summary() << '\n'
      << "warning " << p.codePageWarning << "\nhint " << p.doubleEncodingHint << '\n';
    for (const SettingsProposal::Markers &m : p.markerChoices) {
        s << "markers " << m.description << ' ' << m.counts.details();
        for (const TransactionMarker &t : m.markers)
            s << " {" << int(t.matchType) << ' ' << t.text.toUtf8().toHex() << '}';
        s << '\n';
    }
    for (const SettingsProposal::Rule &r : p.rules)
        s << "rule " << r.name << ' ' << r.occurrences << ' ' << int(r.entry.action) << ' '
          << r.entry.text.toUtf8().toHex() << ' ' << r.entry.replacement << '\n';
    for (const SettingsProposal::Remaining &r : p.remaining)
        s << "remaining " << r.name << ' ' << r.bytes << ' ' << r.occurrences << '\n';
    s << "text " << p.text.size() << ' ' << qHash(p.text) << '\n';
    return out;
}

} // namespace

void TestProposalPass::progressRisesToTheEnd_data()
{
    QTest::addColumn<QString>("file");
    for (const QString &name : sampleNames())
        QTest::newRow(qPrintable(name)) << name;
    QTest::newRow("no bytes") << QString();
}

void TestProposalPass::progressRisesToTheEnd()
{
    QFETCH(QString, file);
    const QByteArray bytes = file.isEmpty() ? QByteArray() : readSample(file);
    QVERIFY(file.isEmpty() || !bytes.isEmpty());
    QList<int> told;
    const SettingsProposal p =
            SettingsProposal::propose(bytes, availableEncodings(), QByteArray(), [&](int percent) {
                told.append(percent);
                return true;
            });
    QVERIFY(!p.canceled);
    QVERIFY(told.size() >= 2);
    QCOMPARE(told.first(), 0);
    QCOMPARE(told.last(), 100);
    for (int i = 1; i < told.size(); ++i)
        QVERIFY2(told.at(i) >= told.at(i - 1) && told.at(i) <= 100, qPrintable(QString::number(i)));
    // A callback that lets it run changes nothing.
    QCOMPARE(fieldsOf(p), fieldsOf(SettingsProposal::propose(bytes, availableEncodings())));
}

void TestProposalPass::stopsWhenTold_data()
{
    QTest::addColumn<int>("answers"); // how many calls are answered with true
    QTest::newRow("at once") << 0;
    QTest::newRow("after the first") << 1;
    QTest::newRow("after three") << 3;
}

void TestProposalPass::stopsWhenTold()
{
    QFETCH(int, answers);
    const QByteArray bytes = readSample(QStringLiteral("printer-bakery-latin1.bin"));
    QVERIFY(!bytes.isEmpty());
    int calls = 0;
    int lastPercent = -1;
    const SettingsProposal p =
            SettingsProposal::propose(bytes, availableEncodings(), QByteArray(), [&](int percent) {
                lastPercent = percent;
                return calls++ < answers;
            });
    QVERIFY(p.canceled);
    // Not asked again once told to stop, and not finished.
    QCOMPARE(calls, answers + 1);
    QVERIFY(lastPercent < 100);
    if (answers == 0)
        QVERIFY(p.encodings.isEmpty());
}

void TestProposalPass::workersGiveTheSameProposal()
{
    // Several proposals at once on threads of their own, each on its own copy of the bytes.
    const QStringList names = sampleNames();
    QVERIFY(names.size() >= 4);
    QStringList expected;
    QList<QByteArray> inputs;
    for (const QString &name : names) {
        inputs.append(readSample(name));
        expected.append(fieldsOf(SettingsProposal::propose(inputs.last(), availableEncodings())));
    }
    std::vector<QString> got(size_t(names.size()));
    const QList<QByteArray> offered = availableEncodings();
    std::vector<std::unique_ptr<QThread>> threads;
    for (int w = 0; w < 3; ++w) {
        threads.emplace_back(QThread::create([&, w]() {
            for (int i = w; i < inputs.size(); i += 3) {
                const QByteArray snapshot = inputs.at(i);
                got[size_t(i)] = fieldsOf(SettingsProposal::propose(snapshot, offered));
            }
        }));
        threads.back()->start();
    }
    for (auto &t : threads)
        QVERIFY(t->wait());
    for (int i = 0; i < names.size(); ++i)
        QVERIFY2(got.at(size_t(i)) == expected.at(i), qPrintable(names.at(i)));
}

TARNWICK_TEST_MAIN(TestProposalPass)

#include "tst_proposalpass.moc"
