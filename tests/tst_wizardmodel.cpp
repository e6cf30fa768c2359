// SPDX-License-Identifier: Apache-2.0
#include "wizard/wizardmodel.h"
#include "support/loopback.h"
#include "support/rulesets.h"
#include "support/testmain.h"
#include "wizard/wizard.h"

#include <QSignalSpy>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

// Lets the signal spies keep the list that transactionListChanged carries.
Q_DECLARE_METATYPE(TransactionText)

namespace {

// Start and End markers as plain strings, CR LF as line break.
FilterRule startEndRule(const QString &start, const QString &end)
{
    // The rule set built here holds three markers and one rule, the counts ruleSetChain checks
    // after it has been stored.
    return TestSupport::stringMarkers(
            start, end, QString(),
            { TestSupport::rule(RuleAction::Linebreak, QStringLiteral("\r\n")) });
}

// Keeps the order of the list and drops every field but the body, so two lists can be compared
// with QCOMPARE and printed readably when they differ.
QStringList bodies(const QList<TransactionText> &list)
{
    QStringList result;
    for (const TransactionText &t : list)
        result << t.body;
    return result;
}

// Records every model signal as it reaches a receiver connected after the model's own ones,
// together with what the model holds at that moment.
class Recorder : public QObject
{
public:
    // Passing this as the context object ends the connections with the recorder. A recorder that
    // is a local of a test is therefore gone before cleanup deletes the model.
    explicit Recorder(WizardModel *model)
    {
        connect(model, &WizardModel::dataChanged, this, [this, model](const QByteArray &data) {
            // A failed QCOMPARE returns from this lambda, not from the test, so the event is not
            // recorded. The next comparison of take() then fails as well.
            QCOMPARE(data, model->data());
            events << QStringLiteral("data:") + QString::fromLatin1(data);
        });
        // Records the name without comparing it to the model. encodingChain checks the stored
        // encoding separately.
        connect(model, &WizardModel::encodingChanged, this, [this](const QByteArray &encoding) {
            events << QStringLiteral("encoding:") + QString::fromLatin1(encoding);
        });
        connect(model, &WizardModel::decodedDataChanged, this, [this, model](const QString &text) {
            QCOMPARE(text, model->decodedData());
            events << QStringLiteral("decoded:") + text;
        });
        connect(model, &WizardModel::transactionListChanged, this,
                [this, model](const QList<TransactionText> &list) {
                    // Compares bodies only, so a difference in another field, such as the trailing
                    // text, goes unnoticed here.
                    QCOMPARE(bodies(list), bodies(model->transactionList()));
                    // An empty list becomes the bare "transactions:", which newDevice expects
                    // after clearing. Bodies "a" and "b" become "transactions:a,b".
                    events << QStringLiteral("transactions:") + bodies(list).join(QLatin1Char(','));
                });
    }

    // Hands over the events and empties the record, so each comparison covers only what was
    // emitted since the previous call.
    QStringList take()
    {
        const QStringList result = events;
        events.clear();
        return result;
    }

    QStringList events;
};

} // namespace

// Drives a WizardModel through its setters, through the wizard's dataRead signal and through real
// loopback sockets, and checks both the state it ends in and the order of its signals. Qt Test
// calls init and cleanup around each test function and each data row, so every case begins with a
// fresh wizard and an empty model.
class TestWizardModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsEmpty();
    void bytesChain();
    void encodingChain();
    void sameEncodingTwice();
    void ruleSetChain();
    void newDevice();
    void recordComesFirst();
    void splitUtf8Character();
    void bytesBeforeEncoding();
    void unknownEncoding();
    void unpairedSurrogates_data();
    void unpairedSurrogates();
    void markersAfterDamagedReceipt_data();
    void markersAfterDamagedReceipt();

private:
    // Owned by the test: created in init and deleted in cleanup.
    Wizard *wizard = nullptr;
    // Borrowed from the wizard, which is its QObject parent; it must not be deleted separately.
    WizardModel *model = nullptr;
};

void TestWizardModel::initTestCase()
{
    // QSignalSpy stores signal arguments as QVariant and looks their types up at run time, so the
    // list type has to be registered before the first spy on transactionListChanged is made.
    qRegisterMetaType<QList<TransactionText>>();
}

void TestWizardModel::init()
{
    wizard = new Wizard(nullptr);
    model = wizard->model();
}

void TestWizardModel::cleanup()
{
    // Takes the model with it, since the model is a child of the wizard. The test's own locals,
    // recorders and spies included, have already been destroyed at this point.
    delete wizard;
    wizard = nullptr;
    model = nullptr;
}

void TestWizardModel::startsEmpty()
{
    // Comes first because every later line dereferences the pointer.
    QVERIFY(model);
    // cleanup relies on this parent: it deletes the wizard alone.
    QCOMPARE(model->parent(), wizard);
    QVERIFY(model->data().isEmpty());
    QVERIFY(model->encoding().isEmpty());
    QVERIFY(model->decodedData().isEmpty());
    QVERIFY(model->filterRule().markers.isEmpty());
    QVERIFY(model->filterRule().rules.isEmpty());
    QVERIFY(model->transactionList().isEmpty());
}

// Bytes from the device: the model has decoded and extracted before any outside receiver of
// the signal that started the chain runs, so outside receivers see the innermost signal first.
void TestWizardModel::bytesChain()
{
    LoopbackPair pair;
    QVERIFY(pair.open());
    // Attaching a device clears the model and emits signals, as newDevice shows. The recorder is
    // therefore created after this call and after both setters, or the first comparison would hold
    // setup events too.
    wizard->setDevice(pair.client);
    model->setEncoding("UTF-8");
    model->setFilterRule(startEndRule(QStringLiteral("S"), QStringLiteral("E")));
    Recorder recorder(model);

    pair.send("xSaE");
    // The bytes cross a socket, so the event loop has to run until they are in. The exact record
    // checked next also needs the four bytes to arrive as one batch, as two batches would give two
    // rounds of signals.
    QTRY_COMPARE(model->data(), QByteArray("xSaE"));
    // In "xSaE" the x stands before the start marker and belongs to no body; what lies between S
    // and E is "a".
    const QStringList first{ QStringLiteral("transactions:a"), QStringLiteral("decoded:xSaE"),
                             QStringLiteral("data:xSaE") };
    QCOMPARE(recorder.take(), first);

    // Each signal carries the whole buffer, not only the new batch.
    pair.send("SbEy");
    QTRY_COMPARE(model->data(), QByteArray("xSaESbEy"));
    const QStringList second{ QStringLiteral("transactions:a,b"),
                              QStringLiteral("decoded:xSaESbEy"), QStringLiteral("data:xSaESbEy") };
    QCOMPARE(recorder.take(), second);
    // The y follows the last E and no further S comes, so it is kept with the transaction for b
    // instead of starting a third one.
    QCOMPARE(model->transactionList().last().trailingText, QStringLiteral("y"));
}

void TestWizardModel::encodingChain()
{
    model->setFilterRule(startEndRule(QStringLiteral("S"), QStringLiteral("E")));
    // The literal is split because a hex escape takes in every hex digit that follows, and E is
    // one: unsplit, it would read as \xE9E.
    model->appendData("S\xE9"
                      "E");
    // Created after the bytes were appended, so the record holds the encoding change alone.
    Recorder recorder(model);
    QSignalSpy encodings(model, &WizardModel::encodingChanged);

    model->setEncoding("ISO-8859-1");
    const QString text = QStringLiteral("S\u00E9E");
    // There is no "data:" entry, as a new encoding leaves the bytes alone. In ISO-8859-1 the byte
    // 0xE9 is U+00E9, which becomes the body between S and E.
    QCOMPARE(recorder.take(),
             (QStringList{ QStringLiteral("transactions:\u00E9"), QStringLiteral("decoded:") + text,
                           QStringLiteral("encoding:ISO-8859-1") }));
    QCOMPARE(encodings.count(), 1);
    QCOMPARE(encodings.first().first().toByteArray(), QByteArray("ISO-8859-1"));
    QCOMPARE(model->encoding(), QByteArray("ISO-8859-1"));

    // The same bytes read as UTF-8: the lone 0xE9 is no valid sequence.
    model->setEncoding("UTF-8");
    // 0xE9 opens a three byte sequence in UTF-8, but E is no continuation byte. Only the 0xE9 is
    // replaced and E survives as a marker.
    QCOMPARE(model->decodedData(), QStringLiteral("S\uFFFDE"));
    // The raw bytes outlive both decodings, which is what lets the encoding be changed back and
    // forth without loss.
    QCOMPARE(model->data(),
             QByteArray("S\xE9"
                        "E"));
}

void TestWizardModel::sameEncodingTwice()
{
    model->setFilterRule(startEndRule(QStringLiteral("S"), QStringLiteral("E")));
    model->appendData("SaE");
    Recorder recorder(model);
    QSignalSpy lists(model, &WizardModel::transactionListChanged);

    model->setEncoding("UTF-8");
    model->setEncoding("UTF-8");
    const QStringList once{ QStringLiteral("transactions:a"), QStringLiteral("decoded:SaE"),
                            QStringLiteral("encoding:UTF-8") };
    // Setting an equal value is not skipped: the second call decodes, extracts and emits the same
    // three signals again.
    QCOMPARE(recorder.take(), once + once);
    QCOMPARE(lists.count(), 2);
}

void TestWizardModel::ruleSetChain()
{
    model->setEncoding("UTF-8");
    model->appendData("SaESbE");
    // The text is decoded by now, but without markers nothing is cut from it.
    QVERIFY(model->transactionList().isEmpty());
    Recorder recorder(model);

    const FilterRule rule = startEndRule(QStringLiteral("S"), QStringLiteral("E"));
    model->setFilterRule(rule);
    // A new rule set affects extraction only, so neither the decoded text nor the data is
    // announced again.
    QCOMPARE(recorder.take(), QStringList{ QStringLiteral("transactions:a,b") });

    const FilterRule stored = model->filterRule();
    QCOMPARE(stored.markers.size(), 3);
    QCOMPARE(stored.markers.at(MarkerUsage::End).text, QStringLiteral("E"));
    QCOMPARE(stored.rules.size(), 1);
    QCOMPARE(stored.rules.first().text, QStringLiteral("\r\n"));

    // The very same rule set again still extracts and announces.
    model->setFilterRule(rule);
    QCOMPARE(recorder.take(), QStringList{ QStringLiteral("transactions:a,b") });

    // Markers and rules are replaced together.
    FilterRule other = startEndRule(QStringLiteral("a"), QStringLiteral("b"));
    // With the rules emptied, a line break rule left over from the earlier set would show up in
    // the check below.
    other.rules.clear();
    model->setFilterRule(other);
    // In "SaESbE" the new start marker a is the second character and the new end marker b the
    // fifth, which leaves "ES" between them.
    QCOMPARE(recorder.take(), QStringList{ QStringLiteral("transactions:ES") });
    QVERIFY(model->filterRule().rules.isEmpty());
    QCOMPARE(model->filterRule().markers.at(MarkerUsage::Start).text, QStringLiteral("a"));
}

// A new device empties the data; encoding and rule set stay.
// The change record reaches the views before any step signal of the same change, with what the
// model holds then.
void TestWizardModel::recordComesFirst()
{
    // Set before the connections are made, so its signals do not enter the events.
    model->setEncoding("UTF-8");
    QStringList events;
    connect(model, &WizardModel::changed, this, [&](const ModelChange &change) {
        // Each arrival is two characters, appended to what was there.
        if (change.cause == ModelChange::Cause::Data)
            QCOMPARE(change.appendedFrom, int(model->decodedData().size()) - 2);
        // The number of transactions shows whether extraction was already done when the record
        // arrived.
        events << QStringLiteral("record:%1").arg(model->transactionList().size());
    });
    connect(model, &WizardModel::transactionListChanged, this,
            [&] { events << QStringLiteral("transactions"); });
    connect(model, &WizardModel::decodedDataChanged, this,
            [&] { events << QStringLiteral("decoded"); });
    connect(model, &WizardModel::dataChanged, this, [&] { events << QStringLiteral("data"); });
    connect(model, &WizardModel::encodingChanged, this,
            [&] { events << QStringLiteral("encoding"); });

    model->setFilterRule(startEndRule(QStringLiteral("S"), QStringLiteral("E")));
    QCOMPARE(events, QStringList({ QStringLiteral("record:0"), QStringLiteral("transactions") }));
    events.clear();
    // Emitting the wizard's signal directly fixes the batch boundaries and runs the chain at once,
    // so no waiting is needed before the comparison.
    emit wizard->dataRead("Sa");
    emit wizard->dataRead("Eb");
    // "Sa" has no end marker yet, hence record:0. The E at the start of the second batch closes
    // the transaction, so that record already counts 1.
    QCOMPARE(events,
             QStringList({ QStringLiteral("record:0"), QStringLiteral("transactions"),
                           QStringLiteral("decoded"), QStringLiteral("data"),
                           QStringLiteral("record:1"), QStringLiteral("transactions"),
                           QStringLiteral("decoded"), QStringLiteral("data") }));
    events.clear();
    model->setEncoding("ISO-8859-1");
    QCOMPARE(events,
             QStringList({ QStringLiteral("record:1"), QStringLiteral("transactions"),
                           QStringLiteral("decoded"), QStringLiteral("encoding") }));
}

void TestWizardModel::newDevice()
{
    model->setEncoding("UTF-8");
    model->setFilterRule(startEndRule(QStringLiteral("S"), QStringLiteral("E")));
    // Fills the model before any device is attached, so that there is something for setDevice to
    // clear.
    model->appendData("SaE");
    QCOMPARE(model->transactionList().size(), 1);
    Recorder recorder(model);

    LoopbackPair pair;
    QVERIFY(pair.open());
    wizard->setDevice(pair.client);
    const QStringList cleared{ QStringLiteral("transactions:"), QStringLiteral("decoded:"),
                               QStringLiteral("data:") };
    // Compared without waiting: the clearing and its signals happen inside setDevice, in the same
    // inner to outer order as for arriving bytes.
    QCOMPARE(recorder.take(), cleared);
    QVERIFY(model->data().isEmpty());
    QVERIFY(model->transactionList().isEmpty());
    QCOMPARE(model->encoding(), QByteArray("UTF-8"));
    QCOMPARE(model->filterRule().markers.at(MarkerUsage::Start).text, QStringLiteral("S"));

    // Data from the new device is cut with the rule set that stayed.
    pair.send("SbE");
    // Only "b" may appear; an "a" here would mean that bytes from before the change had survived
    // it.
    QTRY_COMPARE(bodies(model->transactionList()), QStringList{ QStringLiteral("b") });

    // A second device clears again.
    LoopbackPair second;
    QVERIFY(second.open());
    // Drops the events caused by the arrival of "SbE", leaving only those of the second clearing
    // for the comparison.
    recorder.take();
    wizard->setDevice(second.client);
    QCOMPARE(recorder.take(), cleared);
    QCOMPARE(wizard->attachedDevice(), second.client);
}

// The decoding is redone from the first byte, so a character split across two batches comes
// out whole once its last byte is there.
void TestWizardModel::splitUtf8Character()
{
    LoopbackPair pair;
    QVERIFY(pair.open());
    wizard->setDevice(pair.client);
    model->setEncoding("UTF-8");

    const QByteArray euro("\xE2\x82\xAC");
    // Six bytes of "price " and the first two of the three bytes of the euro sign make the 8
    // awaited next.
    pair.send(QByteArray("price ") + euro.left(2));
    QTRY_COMPARE(model->data().size(), 8);
    QVERIFY(!model->decodedData().endsWith(QChar(0x20AC)));

    pair.send(euro.mid(2) + "5");
    // The missing third byte and the "5" bring the 8 bytes to 10.
    QTRY_COMPARE(model->data().size(), 10);
    QCOMPARE(model->decodedData(), QStringLiteral("price \u20AC5"));
}

void TestWizardModel::bytesBeforeEncoding()
{
    QSignalSpy decoded(model, &WizardModel::decodedDataChanged);
    model->appendData("ab");
    model->appendData("c\xC3\xA9");
    // Each append announces the decoded text even though it stays empty while no encoding is set.
    QCOMPARE(decoded.count(), 2);
    QVERIFY(model->decodedData().isEmpty());
    QCOMPARE(model->data(), QByteArray("abc\xC3\xA9"));

    model->setEncoding("UTF-8");
    // The third signal comes from setEncoding and carries the text of both batches, including the
    // two byte character that ended the second one.
    QCOMPARE(decoded.count(), 3);
    QCOMPARE(decoded.last().first().toString(), QStringLiteral("abc\u00E9"));
}

void TestWizardModel::unknownEncoding()
{
    model->setFilterRule(startEndRule(QStringLiteral("S"), QStringLiteral("E")));
    model->setEncoding("UTF-8");
    model->appendData("SaE");
    QCOMPARE(model->transactionList().size(), 1);
    QSignalSpy lists(model, &WizardModel::transactionListChanged);

    model->setEncoding("no-such-encoding");
    // An unknown name is not ignored: the text decoded before is dropped and the now empty list is
    // announced once.
    QCOMPARE(lists.count(), 1);
    QVERIFY(lists.first().first().value<QList<TransactionText>>().isEmpty());
    QVERIFY(model->decodedData().isEmpty());
    // The bytes must survive an unknown name, since the later return to UTF-8 decodes them again
    // from the start.
    QCOMPARE(model->data(), QByteArray("SaE"));

    // Data keeps arriving; a known name later decodes all of it.
    model->appendData("SbE");
    QVERIFY(model->decodedData().isEmpty());
    model->setEncoding("UTF-8");
    QCOMPARE(bodies(model->transactionList()),
             (QStringList{ QStringLiteral("a"), QStringLiteral("b") }));
}

void TestWizardModel::unpairedSurrogates_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    // U+FFFD, expected wherever a decoder meets something that cannot stand in well formed UTF-16.
    const QString bad(QChar(QChar::ReplacementCharacter));
    // UTF-16 and UTF-32 without a byte order mark are read in this machine's order here, so
    // the byte order marks make the rows the same everywhere.
    QTest::newRow("UTF-16 lone high surrogate") << QByteArray("UTF-16")
                                                << QByteArray("\xff\xfe"
                                                              "a\0\x00\xd8"
                                                              "b\0",
                                                              8)
                                                << "a" + bad + "b";
    // The explicit length of 8 keeps the NUL bytes, at which a plain C string would end. After the
    // byte order mark the units are 0x0061, 0xDC00 and 0x0062.
    QTest::newRow("UTF-16 lone low surrogate") << QByteArray("UTF-16")
                                               << QByteArray("\xff\xfe"
                                                             "a\0\x00\xdc"
                                                             "b\0",
                                                             8)
                                               << "a" + bad + "b";
    // Both halves are present but in the wrong order, 0xDC00 before 0xD83D, so each is replaced on
    // its own.
    QTest::newRow("UTF-16 low before high") << QByteArray("UTF-16")
                                            << QByteArray("\xff\xfe\x00\xdc\x3d\xd8"
                                                          "c\0",
                                                          8)
                                            << bad + bad + "c";
    // A high surrogate at the end waits for the next piece, which may bring its pair.
    QTest::newRow("UTF-16 big endian, high surrogate at the end")
            << QByteArray("UTF-16") << QByteArray("\xfe\xff\0a\xd8\x3d", 6) << QStringLiteral("a");
    // The same six bytes as in the row before, followed by a b: now it is certain that no pair
    // will come, and the half is replaced.
    QTest::newRow("UTF-16 big endian, high surrogate before another character")
            << QByteArray("UTF-16") << QByteArray("\xfe\xff\0a\xd8\x3d\0b", 8) << "a" + bad + "b";
    // Guards against replacing too much: 0xD83D followed by 0xDE00 is the valid pair for U+1F600
    // and must come through unchanged.
    QTest::newRow("UTF-16 pair kept") << QByteArray("UTF-16")
                                      << QByteArray("\xff\xfe\x3d\xd8\x00\xde"
                                                    "d\0",
                                                    8)
                                      << QString::fromUtf8("\xF0\x9F\x98\x80"
                                                           "d");
    QTest::newRow("UTF-32 surrogate code point") << QByteArray("UTF-32")
                                                 << QByteArray("\xff\xfe\0\0"
                                                               "a\0\0\0\x00\xd8\0\0"
                                                               "b\0\0\0",
                                                               16)
                                                 << "a" + bad + "b";
    // The unit 0x00110000 is one past U+10FFFF, the last code point. This single four byte unit is
    // expected to give two replacement characters.
    QTest::newRow("UTF-32 beyond the last code point")
            << QByteArray("UTF-32") << QByteArray("\0\0\xfe\xff\0\x11\0\0\0\0\0e", 12)
            << bad + bad + "e";
    // The bytes ED A0 80 would encode U+D800, which UTF-8 does not allow. Each of the three bytes
    // yields its own replacement character.
    QTest::newRow("UTF-8 encoded surrogate") << QByteArray("UTF-8")
                                             << QByteArray("a\xed\xa0\x80"
                                                           "b")
                                             << "a" + bad + bad + bad + "b";
}

// Every decoder gives the model a text without unpaired surrogates.
void TestWizardModel::unpairedSurrogates()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);

    QSignalSpy decoded(model, &WizardModel::decodedDataChanged);
    model->setEncoding(encoding);
    model->appendData(bytes);
    QCOMPARE(model->decodedData(), expected);
    // The setEncoding call has already emitted once with an empty text, so the last signal is the
    // one that belongs to the bytes.
    QCOMPARE(decoded.last().first().toString(), expected);
}

void TestWizardModel::markersAfterDamagedReceipt_data()
{
    // The enum travels as an int, a type Qt Test already knows, and is cast back to MatchType in
    // the test.
    QTest::addColumn<int>("matchType");
    QTest::newRow("plain strings") << int(MatchType::String);
    QTest::newRow("regular expressions") << int(MatchType::RegularExpression);
}

// One damaged character among a hundred receipts costs no marker its occurrences.
void TestWizardModel::markersAfterDamagedReceipt()
{
    QFETCH(int, matchType);

    // UTF-16 little endian with its byte order mark; receipt 50 holds half of a character.
    QByteArray bytes("\xff\xfe");
    // Receipts 0 to 100 put the damaged one in the middle, with 50 intact ones on either side.
    for (int i = 0; i < 101; ++i) {
        const QString receipt = QStringLiteral("SALE %1\r\nCOFFEE 2.50\r\nEND\r\n").arg(i);
        for (int k = 0; k < receipt.size(); ++k) {
            // In "SALE 50\r\nCOFFEE" index 9 is the C of COFFEE. It becomes the high surrogate
            // 0xD83D, and the O after it is no low surrogate, so the half stays unpaired while
            // both markers remain intact.
            const ushort unit = i == 50 && k == 9 ? 0xD83D : receipt.at(k).unicode();
            // Low byte first, to match the FF FE mark at the start of the buffer.
            bytes += char(unit & 0xFF);
            bytes += char(unit >> 8);
        }
    }
    FilterRule rule = startEndRule(QStringLiteral("SALE"), QStringLiteral("END"));
    // SALE and END contain no special characters of regular expressions, so both match types must
    // find the same places and one expected result serves both rows.
    rule.markers[MarkerUsage::Start].matchType = MatchType(matchType);
    rule.markers[MarkerUsage::End].matchType = MatchType(matchType);
    model->setFilterRule(rule);
    model->setEncoding("UTF-16");
    model->appendData(bytes);

    const QList<TransactionText> list = model->transactionList();
    // Counts the receipts after the damaged one as well; a search that gave up at the bad
    // character would find fewer.
    QCOMPARE(list.size(), 101);
    // Shows that the damage really reached the extracted text and stayed within its own receipt's
    // position, so the count above was not reached with clean input.
    QVERIFY(list.at(50).body.contains(QChar(QChar::ReplacementCharacter)));
}

TARNWICK_TEST_MAIN(TestWizardModel)
#include "tst_wizardmodel.moc"
