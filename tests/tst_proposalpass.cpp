// SPDX-License-Identifier: Apache-2.0
#include "model/encodings.h"
#include "model/settingsproposal.h"
#include "model/streamdecoder.h"
#include "support/paths.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <iterator>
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
    void occurrencesAsCounted_data();
    void occurrencesAsCounted();
    void dialectAsCountedByteByByte();
    void commandsAfterTextOfEveryLength();
    void unknownCommandsTalliedByName();
};

using TestSupport::readSample;

namespace {

// File names without their directory, as readSample() takes them, sorted so that the order is the
// same on each run. A missing directory gives an empty list instead of an error, so a test that
// relies on the samples should check the count.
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
        // Brackets around the free texts keep an empty one visible and show where it ends when it
        // contains spaces.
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
        // Marker texts may hold control bytes. In hex they stay readable in a failure message and
        // cannot be mistaken for the separators used here.
        for (const TransactionMarker &t : m.markers)
            s << " {" << int(t.matchType) << ' ' << t.text.toUtf8().toHex() << '}';
        s << '\n';
    }
    for (const SettingsProposal::Rule &r : p.rules)
        s << "rule " << r.name << ' ' << r.occurrences << ' ' << int(r.entry.action) << ' '
          << r.entry.text.toUtf8().toHex() << ' ' << r.entry.replacement << '\n';
    for (const SettingsProposal::Remaining &r : p.remaining)
        s << "remaining " << r.name << ' ' << r.bytes << ' ' << r.occurrences << '\n';
    // The decoded text goes in as size and hash, which keeps the string short. Both sides of a
    // comparison are hashed in the same run, so the hash need not be stable between runs.
    s << "text " << p.text.size() << ' ' << qHash(p.text) << '\n';
    return out;
}

} // namespace

void TestProposalPass::progressRisesToTheEnd_data()
{
    QTest::addColumn<QString>("file");
    for (const QString &name : sampleNames())
        QTest::newRow(qPrintable(name)) << name;
    // An empty file name stands for empty input: progress must run from 0 to 100 even with nothing
    // to read.
    QTest::newRow("no bytes") << QString();
}

void TestProposalPass::progressRisesToTheEnd()
{
    QFETCH(QString, file);
    const QByteArray bytes = file.isEmpty() ? QByteArray() : readSample(file);
    // A sample that could not be read would otherwise pass as the empty case.
    QVERIFY(file.isEmpty() || !bytes.isEmpty());
    QList<int> told;
    // The callback is called with a percentage, and its return value decides whether the work goes
    // on. Returning true each time gives a full run, and the list keeps the calls in order.
    const SettingsProposal p =
            SettingsProposal::propose(bytes, availableEncodings(), QByteArray(), [&](int percent) {
                told.append(percent);
                return true;
            });
    QVERIFY(!p.canceled);
    QVERIFY(told.size() >= 2);
    QCOMPARE(told.first(), 0);
    QCOMPARE(told.last(), 100);
    // Equal neighbours are allowed, falling ones are not. As the first value is 0, this also keeps
    // each value between 0 and 100.
    for (int i = 1; i < told.size(); ++i)
        QVERIFY2(told.at(i) >= told.at(i - 1) && told.at(i) <= 100, qPrintable(QString::number(i)));
    // A callback that lets it run changes nothing.
    QCOMPARE(fieldsOf(p), fieldsOf(SettingsProposal::propose(bytes, availableEncodings())));
}

void TestProposalPass::stopsWhenTold_data()
{
    QTest::addColumn<int>("copies"); // of the sample, one after the other
    QTest::addColumn<int>("answers"); // how many calls are answered with true
    QTest::addColumn<int>("below"); // the last percent told is lower
    // Refused at the very first call, so the last percentage told has to be below 1.
    QTest::newRow("at once") << 1 << 0 << 1;
    // One call is let through and the second is refused; where the second falls is left open,
    // except that it comes before 100.
    QTest::newRow("after the first") << 1 << 1 << 100;
    QTest::newRow("after three") << 1 << 3 << 100;
    // A large capture is told along its scan, and stops there.
    QTest::newRow("in the scan") << 3000 << 1 << 30;
}

void TestProposalPass::stopsWhenTold()
{
    QFETCH(int, copies);
    QFETCH(int, answers);
    QFETCH(int, below);
    const QByteArray bytes =
            readSample(QStringLiteral("printer-bakery-latin1.bin")).repeated(copies);
    QVERIFY(!bytes.isEmpty());
    int calls = 0;
    // Starts outside the range of percentages, so a callback that was never called cannot look
    // like one told 0.
    int lastPercent = -1;
    const SettingsProposal p =
            SettingsProposal::propose(bytes, availableEncodings(), QByteArray(), [&](int percent) {
                lastPercent = percent;
                // The count goes up with each call, the refused one included. With answers = 1 the
                // first call tests 0 < 1 and goes on, the second tests 1 < 1 and stops, leaving
                // calls at 2.
                return calls++ < answers;
            });
    QVERIFY(p.canceled);
    // Not asked again once told to stop, and not finished.
    QCOMPARE(calls, answers + 1);
    // For the large capture the bound is 30: the second call has to come early in the work, so a
    // pass that reported only between its stages, after the whole scan, could fail here.
    QVERIFY2(lastPercent < below, qPrintable(QString::number(lastPercent)));
    // Stopped before any work, the proposal offers no encodings. After a later stop its contents
    // are left unchecked.
    if (answers == 0)
        QVERIFY(p.encodings.isEmpty());
}

void TestProposalPass::workersGiveTheSameProposal()
{
    // Several proposals at once on threads of their own, each on its own copy of the bytes.
    const QStringList names = sampleNames();
    // With three workers, four samples are the least that give one of them a second proposal on
    // the same thread.
    QVERIFY(names.size() >= 4);
    QStringList expected;
    QList<QByteArray> inputs;
    for (const QString &name : names) {
        inputs.append(readSample(name));
        // The expected texts are made on the calling thread before a worker exists, so they cannot
        // be affected by what runs at once later.
        expected.append(fieldsOf(SettingsProposal::propose(inputs.last(), availableEncodings())));
    }
    // Sized before the threads start and not resized afterwards. Each worker writes to elements of
    // its own, so no lock is needed.
    std::vector<QString> got(size_t(names.size()));
    const QList<QByteArray> offered = availableEncodings();
    std::vector<std::unique_ptr<QThread>> threads;
    for (int w = 0; w < 3; ++w) {
        // The locals are captured by reference and must outlive the threads, which the waiting
        // below ensures. The index w is captured by value, because the loop changes it while the
        // threads run.
        threads.emplace_back(QThread::create([&, w]() {
            // Each worker takes every third sample from its own start: with five samples the
            // shares are 0 and 3, 1 and 4, and 2. No index is given to two workers.
            for (int i = w; i < inputs.size(); i += 3) {
                // Copying a QByteArray shares the data under an atomic reference count until one
                // side writes, so the bytes themselves stay shared among threads that only read.
                const QByteArray snapshot = inputs.at(i);
                got[size_t(i)] = fieldsOf(SettingsProposal::propose(snapshot, offered));
            }
        }));
        threads.back()->start();
    }
    // The results may be read once all threads have finished; wait() also makes what they wrote
    // visible to this thread.
    for (auto &t : threads)
        QVERIFY(t->wait());
    for (int i = 0; i < names.size(); ++i)
        QVERIFY2(got.at(size_t(i)) == expected.at(i), qPrintable(names.at(i)));
}

void TestProposalPass::occurrencesAsCounted_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("texts");
    const QString esc = QStringLiteral("\x1b");
    // Overlapping matches count: in ESC ESC ESC a ESC ESC the pair stands at 0, 1 and 4, so three
    // times. The pair is asked for twice, and both places in the answer must hold the full count.
    QTest::newRow("overlapping") << QString(esc + esc + esc + QStringLiteral("a") + esc + esc)
                                 << QStringList{ esc + esc, esc, esc + esc + esc, esc + esc };
    // Matches at the first and the last character are counted, so ESC @ gives 2. The last entry
    // agrees with the text to its end and then wants one character more, which must give 0 without
    // reading past the end.
    QTest::newRow("at the ends") << QString(esc + QStringLiteral("@x") + esc + QStringLiteral("@"))
                                 << QStringList{ esc + QStringLiteral("@"),
                                                 esc + QStringLiteral("@x") + esc,
                                                 esc + QStringLiteral("@x") + esc
                                                         + QStringLiteral("@!") };
    // A character beyond ASCII behind the ESC must be told apart from a plain e: each pair counts
    // once, ESC alone twice.
    QTest::newRow("second character not ASCII")
            << QString(esc + QString::fromUtf8("\xc3\xa9") + esc + QStringLiteral("e"))
            << QStringList{ esc + QString::fromUtf8("\xc3\xa9"), esc + QStringLiteral("e"), esc };
    // Texts that start with a printable character are counted as well: Total three times, the
    // other two once each.
    QTest::newRow("not beginning with a control")
            << QStringLiteral("Total Total\x1d!\x11Total")
            << QStringList{ QStringLiteral("Total"), QStringLiteral("\x1d!\x11"),
                            QStringLiteral("!") };
    // An empty text has to get the same answer as QString::count gives, and a text of two
    // characters cannot occur in one.
    QTest::newRow("empty and longer than the text")
            << QStringLiteral("\x1d") << QStringList{ QString(), QStringLiteral("\x1dV") };
    QTest::newRow("no text") << QString() << QStringList{ esc, QString() };
    // The rule texts of every sample in its own encoding, with their beginnings and with what
    // follows them, where a multi-byte character may have swallowed the next byte.
    for (const QString &name : sampleNames()) {
        const QByteArray bytes = readSample(name);
        const SettingsProposal p = SettingsProposal::propose(bytes, availableEncodings());
        QStringList texts;
        for (const SettingsProposal::Rule &r : p.rules) {
            // Each rule gives four texts, several of which begin alike, so counts for a text and
            // for its own beginning are wanted in the same call. More than 8 texts below therefore
            // means at least three rules.
            texts << r.entry.text << r.entry.text.left(1) << r.entry.text.left(2)
                  << r.entry.text + QLatin1Char('\n');
        }
        QVERIFY2(texts.size() > 8, qPrintable(name));
        // Decoding with encodings that do not fit the sample is intended: the counts have to agree
        // for whatever text comes out.
        for (const QByteArray &encoding :
             { p.encoding(), QByteArray("SHIFT-JIS"), QByteArray("UTF-8"), QByteArray("UTF-16") }) {
            QTest::newRow(qPrintable(name + QLatin1Char(' ') + QString::fromLatin1(encoding)))
                    << StreamDecoder::decodeWhole(encoding, bytes) << texts;
        }
    }
}

void TestProposalPass::occurrencesAsCounted()
{
    QFETCH(QString, text);
    QFETCH(QStringList, texts);
    // All texts are counted in one call and the answers come back by position, duplicates
    // included.
    const QVector<int> counts = SettingsProposal::occurrences(text, texts);
    QCOMPARE(counts.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i)
        QVERIFY2(counts.at(i) == text.count(texts.at(i)),
                 qPrintable(QStringLiteral("%1: %2 against %3")
                                    .arg(QString::fromLatin1(texts.at(i).toUtf8().toHex()))
                                    .arg(counts.at(i))
                                    .arg(text.count(texts.at(i)))));
}

void TestProposalPass::dialectAsCountedByteByByte()
{
    // The command set as a walk byte by byte tells it, on streams of every length up to a few
    // blocks, full of the bytes that count, pairs across every boundary.
    auto byteByByte = [](const QByteArray &b) {
        // The reference for detectDialect(): ESC followed by GS or RS speaks for Star, a GS or FS
        // outside such a pair for ESC/POS. An ESC as the last byte counts for neither.
        qint64 star = 0, escPos = 0;
        for (int i = 0; i < b.size(); ++i) {
            if (b.at(i) == '\x1b' && i + 1 < b.size()
                && (b.at(i + 1) == '\x1d' || b.at(i + 1) == '\x1e')) {
                ++star;
                // Steps over the second byte of the pair. Otherwise the GS of ESC GS would count
                // for ESC/POS too, and such pairs could never win.
                ++i;
            } else if (b.at(i) == '\x1d' || b.at(i) == '\x1c') {
                ++escPos;
            }
        }
        // A tie, no evidence at all included, goes to ESC/POS.
        return star > escPos ? PrinterCommands::StarLine : PrinterCommands::EscPos;
    };
    // A fixed seed gives the same streams on each run, so a failure can be repeated.
    QRandomGenerator random(31);
    // Three of the six pieces are Star pairs and two speak for ESC/POS, which leaves both answers
    // common. The lone ESC can form a pair with a byte already in place.
    const char *const pieces[] = { "\x1b\x1d", "\x1b\x1e", "\x1b\x1d", "\x1d", "\x1c", "\x1b" };
    int stars = 0, escPos = 0;
    for (int round = 0; round < 3000; ++round) {
        // The first 2000 rounds go through the lengths 0 to 69 again and again; the rest take
        // lengths up to 8999.
        const int size = round < 2000 ? round % 70 : int(random.bounded(9000));
        QByteArray b(size, 'x');
        // For sizes 0 and 1 the bound is 1 and the result 0, so the loop below does not run and no
        // position is drawn from an empty range.
        const int marked = int(random.bounded(size / 2 + 1));
        for (int i = 0; i < marked; ++i) {
            const QByteArray piece(pieces[random.bounded(int(std::size(pieces)))]);
            const int at = int(random.bounded(size));
            // A piece that would stick out is cut, so the size stays as drawn: at the last
            // position a pair leaves just its first byte, which tests an ESC at the very end.
            b.replace(at, qMin(piece.size(), size - at), piece.left(size - at));
        }
        const PrinterCommands::Dialect expected = byteByByte(b);
        QVERIFY2(PrinterCommands::detectDialect(b) == expected, b.toHex().constData());
        (expected == PrinterCommands::StarLine ? stars : escPos)++;
    }
    // Both answers were asked for often.
    QVERIFY2(stars > 300 && escPos > 300,
             qPrintable(QStringLiteral("%1 %2").arg(stars).arg(escPos)));
}

void TestProposalPass::commandsAfterTextOfEveryLength()
{
    // Text of every length up to a few blocks between the commands, bytes above ASCII and DEL
    // among them: every command is found where it stands, and the text is passed over.
    QByteArray bytes;
    QVector<qint64> expected;
    for (int length = 0; length < 70; ++length) {
        for (int i = 0; i < length; ++i)
            bytes += i % 7 == 3 ? '\xe9' : char('a' + i % 26);
        // The five entries take turns by length. The last, 0x80, is text to the scan, so 14 of the
        // 70 lengths add no expected offset and make two stretches of text run together.
        const char *const commands[] = { "\x1b@", "\x7f", "\n", "\x1d!\x11", "\x80" };
        const QByteArray command(commands[length % 5]);
        if (command != "\x80")
            expected.append(bytes.size());
        // Appended after its offset was noted, so the offset is that of its first byte. The list
        // begins 0, 3, 6, 10: ESC @ at 0, one letter and DEL at 3, two letters and LF at 6, three
        // letters and GS at 10.
        bytes += command;
    }
    QVector<qint64> found;
    for (const PrinterCommand &c : PrinterCommands::scan(bytes, PrinterCommands::EscPos))
        found.append(c.offset);
    // Comparing the whole lists also catches a command reported in the middle of text.
    QCOMPARE(found, expected);
}

void TestProposalPass::unknownCommandsTalliedByName()
{
    // A Star stream after an ESC/POS one, read as ESC/POS: its commands are unknown there, and
    // the stream ends inside a command. Each name is tallied as every occurrence tells it.
    const QByteArray bytes = readSample(QStringLiteral("printer-bakery-latin1.bin")).repeated(3)
            + readSample(QStringLiteral("printer-deli-star-latin1.bin")) + "\x1b\x1d\x1b(k\x05";
    const SettingsProposal p = SettingsProposal::propose(bytes, availableEncodings());
    // The rest depends on this: read as Star, the commands of the second sample would be known and
    // not tallied as unknown.
    QCOMPARE(p.dialect, PrinterCommands::EscPos);
    QHash<QString, QPair<qint64, int>> expected;
    for (const PrinterCommand &c : PrinterCommands::scan(bytes, p.dialect)) {
        const bool lineEnd = c.kind == PrinterCommand::Control
                && (bytes.at(int(c.offset)) == '\r' || bytes.at(int(c.offset)) == '\n');
        // Line ends are left out, and so are known commands that are complete. A known command the
        // stream ends inside does count, as do the unknown ones.
        if (lineEnd || (c.kind != PrinterCommand::Unknown && c.complete))
            continue;
        // The first access to a name creates a tally of zeros. The key is the description, so
        // occurrences that are described alike share one entry whatever their arguments.
        QPair<qint64, int> &tally = expected[PrinterCommands::describe(c, bytes)];
        tally.first += c.length;
        ++tally.second;
    }
    // Makes sure there are several names to compare; with an empty table the loop below would pass
    // without checking anything.
    QVERIFY2(expected.size() >= 3, qPrintable(QStringList(expected.keys()).join(QLatin1Char('|'))));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const auto found = std::find_if(
                p.remaining.cbegin(), p.remaining.cend(),
                [&](const SettingsProposal::Remaining &r) { return r.name == it.key(); });
        // Leaves the function when the name is absent, so the iterator is not dereferenced at the
        // end of the list.
        QVERIFY2(found != p.remaining.cend(), qPrintable(it.key()));
        QCOMPARE(found->bytes, it.value().first);
        QCOMPARE(found->occurrences, it.value().second);
    }
}

TARNWICK_TEST_MAIN(TestProposalPass)

#include "tst_proposalpass.moc"
