#include "model/wizardmodel.h"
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
    return TestSupport::stringMarkers(start, end, QString(), {TestSupport::rule(Linebreak, QStringLiteral("\r\n"))});
}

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
    explicit Recorder(WizardModel *model)
    {
        connect(model, &WizardModel::dataChanged, this, [this, model](const QByteArray &data) {
            QCOMPARE(data, model->data());
            events << QStringLiteral("data:") + QString::fromLatin1(data);
        });
        connect(model, &WizardModel::encodingChanged, this, [this](const QByteArray &encoding) {
            events << QStringLiteral("encoding:") + QString::fromLatin1(encoding);
        });
        connect(model, &WizardModel::decodedDataChanged, this, [this, model](const QString &text) {
            QCOMPARE(text, model->decodedData());
            events << QStringLiteral("decoded:") + text;
        });
        connect(model, &WizardModel::transactionListChanged, this,
                [this, model](const QList<TransactionText> &list) {
                    QCOMPARE(bodies(list), bodies(model->transactionList()));
                    events << QStringLiteral("transactions:") + bodies(list).join(QLatin1Char(','));
                });
    }

    QStringList take()
    {
        const QStringList result = events;
        events.clear();
        return result;
    }

    QStringList events;
};

} // namespace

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
    void splitUtf8Character();
    void bytesBeforeEncoding();
    void unknownEncoding();

private:
    Wizard *wizard = nullptr;
    WizardModel *model = nullptr;
};

void TestWizardModel::initTestCase()
{
    qRegisterMetaType<QList<TransactionText>>();
}

void TestWizardModel::init()
{
    wizard = new Wizard(nullptr);
    model = wizard->model();
}

void TestWizardModel::cleanup()
{
    delete wizard;
    wizard = nullptr;
    model = nullptr;
}

void TestWizardModel::startsEmpty()
{
    QVERIFY(model);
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
    wizard->setDevice(pair.client);
    model->setEncoding("UTF-8");
    model->setFilterRule(startEndRule(QStringLiteral("S"), QStringLiteral("E")));
    Recorder recorder(model);

    pair.send("xSaE");
    QTRY_COMPARE(model->data(), QByteArray("xSaE"));
    const QStringList first{QStringLiteral("transactions:a"), QStringLiteral("decoded:xSaE"),
                            QStringLiteral("data:xSaE")};
    QCOMPARE(recorder.take(), first);

    // Each signal carries the whole buffer, not only the new batch.
    pair.send("SbEy");
    QTRY_COMPARE(model->data(), QByteArray("xSaESbEy"));
    const QStringList second{QStringLiteral("transactions:a,b"), QStringLiteral("decoded:xSaESbEy"),
                             QStringLiteral("data:xSaESbEy")};
    QCOMPARE(recorder.take(), second);
    QCOMPARE(model->transactionList().last().trailingText, QStringLiteral("y"));
}

void TestWizardModel::encodingChain()
{
    model->setFilterRule(startEndRule(QStringLiteral("S"), QStringLiteral("E")));
    model->appendData("S\xE9" "E");
    Recorder recorder(model);
    QSignalSpy encodings(model, &WizardModel::encodingChanged);

    model->setEncoding("ISO-8859-1");
    const QString text = QStringLiteral("S\u00E9E");
    QCOMPARE(recorder.take(),
             (QStringList{QStringLiteral("transactions:\u00E9"), QStringLiteral("decoded:") + text,
                          QStringLiteral("encoding:ISO-8859-1")}));
    QCOMPARE(encodings.count(), 1);
    QCOMPARE(encodings.first().first().toByteArray(), QByteArray("ISO-8859-1"));
    QCOMPARE(model->encoding(), QByteArray("ISO-8859-1"));

    // The same bytes read as UTF-8: the lone 0xE9 is no valid sequence.
    model->setEncoding("UTF-8");
    QCOMPARE(model->decodedData(), QStringLiteral("S\uFFFDE"));
    QCOMPARE(model->data(), QByteArray("S\xE9" "E"));
}

void TestWizardModel::sameEncodingTwice()
{
    model->setFilterRule(startEndRule(QStringLiteral("S"), QStringLiteral("E")));
    model->appendData("SaE");
    Recorder recorder(model);
    QSignalSpy lists(model, &WizardModel::transactionListChanged);

    model->setEncoding("UTF-8");
    model->setEncoding("UTF-8");
    const QStringList once{QStringLiteral("transactions:a"), QStringLiteral("decoded:SaE"),
                           QStringLiteral("encoding:UTF-8")};
    QCOMPARE(recorder.take(), once + once);
    QCOMPARE(lists.count(), 2);
}

void TestWizardModel::ruleSetChain()
{
    model->setEncoding("UTF-8");
    model->appendData("SaESbE");
    QVERIFY(model->transactionList().isEmpty());
    Recorder recorder(model);

    const FilterRule rule = startEndRule(QStringLiteral("S"), QStringLiteral("E"));
    model->setFilterRule(rule);
    QCOMPARE(recorder.take(), QStringList{QStringLiteral("transactions:a,b")});

    const FilterRule stored = model->filterRule();
    QCOMPARE(stored.markers.size(), 3);
    QCOMPARE(stored.markers.at(End).text, QStringLiteral("E"));
    QCOMPARE(stored.rules.size(), 1);
    QCOMPARE(stored.rules.first().text, QStringLiteral("\r\n"));

    // The very same rule set again still extracts and announces.
    model->setFilterRule(rule);
    QCOMPARE(recorder.take(), QStringList{QStringLiteral("transactions:a,b")});

    // Markers and rules are replaced together.
    FilterRule other = startEndRule(QStringLiteral("a"), QStringLiteral("b"));
    other.rules.clear();
    model->setFilterRule(other);
    QCOMPARE(recorder.take(), QStringList{QStringLiteral("transactions:ES")});
    QVERIFY(model->filterRule().rules.isEmpty());
    QCOMPARE(model->filterRule().markers.at(Start).text, QStringLiteral("a"));
}

// A new device empties the data; encoding and rule set stay.
void TestWizardModel::newDevice()
{
    model->setEncoding("UTF-8");
    model->setFilterRule(startEndRule(QStringLiteral("S"), QStringLiteral("E")));
    model->appendData("SaE");
    QCOMPARE(model->transactionList().size(), 1);
    Recorder recorder(model);

    LoopbackPair pair;
    QVERIFY(pair.open());
    wizard->setDevice(pair.client);
    const QStringList cleared{QStringLiteral("transactions:"), QStringLiteral("decoded:"),
                              QStringLiteral("data:")};
    QCOMPARE(recorder.take(), cleared);
    QVERIFY(model->data().isEmpty());
    QVERIFY(model->transactionList().isEmpty());
    QCOMPARE(model->encoding(), QByteArray("UTF-8"));
    QCOMPARE(model->filterRule().markers.at(Start).text, QStringLiteral("S"));

    // Data from the new device is cut with the rule set that stayed.
    pair.send("SbE");
    QTRY_COMPARE(bodies(model->transactionList()), QStringList{QStringLiteral("b")});

    // A second device clears again.
    LoopbackPair second;
    QVERIFY(second.open());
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
    pair.send(QByteArray("price ") + euro.left(2));
    QTRY_COMPARE(model->data().size(), 8);
    QVERIFY(!model->decodedData().endsWith(QChar(0x20AC)));

    pair.send(euro.mid(2) + "5");
    QTRY_COMPARE(model->data().size(), 10);
    QCOMPARE(model->decodedData(), QStringLiteral("price \u20AC5"));
}

void TestWizardModel::bytesBeforeEncoding()
{
    QSignalSpy decoded(model, &WizardModel::decodedDataChanged);
    model->appendData("ab");
    model->appendData("c\xC3\xA9");
    QCOMPARE(decoded.count(), 2);
    QVERIFY(model->decodedData().isEmpty());
    QCOMPARE(model->data(), QByteArray("abc\xC3\xA9"));

    model->setEncoding("UTF-8");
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
    QCOMPARE(lists.count(), 1);
    QVERIFY(lists.first().first().value<QList<TransactionText>>().isEmpty());
    QVERIFY(model->decodedData().isEmpty());
    QCOMPARE(model->data(), QByteArray("SaE"));

    // Data keeps arriving; a known name later decodes all of it.
    model->appendData("SbE");
    QVERIFY(model->decodedData().isEmpty());
    model->setEncoding("UTF-8");
    QCOMPARE(bodies(model->transactionList()), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TARNWICK_TEST_MAIN(TestWizardModel)
#include "tst_wizardmodel.moc"
