// SPDX-License-Identifier: Apache-2.0
// Whatever a device sends, in whatever pieces, under whatever encoding and markers: the wizard
// keeps every byte, stays consistent and never crashes.

#include "wizard/wizardmodel.h"
#include "panels/filtereddatapanel.h"
#include "support/rulesets.h"
#include "support/testmain.h"
#include "support/theme.h"
#include "wizard/wizard.h"
#include "wizard/wizardpage.h"

#include <QApplication>
#include <QLabel>
#include <QRandomGenerator>
#include <QtTest>

namespace {

using TestSupport::marker;
using TestSupport::rule;
using TestSupport::unknownActionRule;

// Bytes a device or a broken line might send: runs of text and control codes, stray high
// bytes, NULs, halves of multi-byte characters.
QByteArray noise(QRandomGenerator &random, int size)
{
    // The NUL piece needs its explicit length: built from the bare literal, a QByteArray would
    // stop at the NUL and be empty.
    static const QByteArray pieces[] = {
        "\r\n",
        "\x1b@",
        QByteArray("\x1d"
                   "VA\x03",
                   4),
        QByteArray("\0", 1),
        "\xe8\x8c",
        "\xb6",
        "\xa4\xa4",
        "\x82\xa0",
        "\xff\xfe",
        "\xd8\x3d",
        "SALE",
        "*** VOID ***",
        "<b>",
        "12.50",
        "x",
    };
    QByteArray bytes;
    // Whole pieces are appended until the size is reached, so the result can run past it, by at
    // most 11 bytes when the 12-byte "*** VOID ***" lands on the last free place. About a third of
    // the turns add one random byte instead.
    while (bytes.size() < size) {
        if (random.bounded(3) == 0)
            bytes += char(random.bounded(256));
        else
            bytes += pieces[random.bounded(int(sizeof pieces / sizeof pieces[0]))];
    }
    return bytes;
}

} // namespace

class TestArbitraryBytes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::applyTheme(); }

    // Feeds one wizard 120 random chunks while markers and encoding change under the data already
    // received, and checks model and counter label after each chunk. The display is stepped
    // through at the end, when the list is final.
    void anyBytesAnyMarkers()
    {
        const QList<QByteArray> encodings{
            "UTF-8",     "UTF-16",     "UTF-32", "BIG5",
            "SHIFT-JIS", "ISO-8859-1", "EUC-KR", "no-such-encoding"
        };
        // The sets cover awkward cases: one string as both start and end, an empty pattern,
        // expressions that can match nothing ("x*", "$"), one that does not compile ("("), and a
        // start and an end that overlap on the A of "SALE". The last set has no markers at all.
        const QList<QList<TransactionMarker>> markerSets{
            { marker(MarkerUsage::Start, "\x1b@", MatchType::String),
              marker(MarkerUsage::End, "\x1dVA\x03", MatchType::String),
              marker(MarkerUsage::Canceled, "*** VOID ***", MatchType::String) },
            { marker(MarkerUsage::Start, "\r\n", MatchType::String),
              marker(MarkerUsage::End, "\r\n", MatchType::String),
              marker(MarkerUsage::Canceled, "", MatchType::String) },
            { marker(MarkerUsage::Start, "x*", MatchType::RegularExpression),
              marker(MarkerUsage::End, "\\d+", MatchType::RegularExpression),
              marker(MarkerUsage::Canceled, "(", MatchType::RegularExpression) },
            { marker(MarkerUsage::Start, "(?<=S)A", MatchType::RegularExpression),
              marker(MarkerUsage::End, "ALE", MatchType::String),
              marker(MarkerUsage::Canceled, "\\x{0}|$", MatchType::RegularExpression) },
            {},
        };
        // Besides ordinary rules, the list holds one with an unknown action and one with an empty
        // pattern.
        const QList<RuleEntry> rules{ rule(RuleAction::Linebreak, "\r\n"),
                                      rule(RuleAction::Ignore, "\x1b"),
                                      rule(RuleAction::Text, "<b>", "<i>"),
                                      unknownActionRule("x", ""), rule(RuleAction::Ignore, "") };

        // The fixed seed gives the same chunks and encodings on each run, so a failure can be
        // repeated.
        QRandomGenerator random(20181231);
        Wizard wizard(nullptr);
        wizard.start();
        wizard.pageFlow()->goTo(WizardFlow::RetrieveData);
        wizard.pageFlow()->goTo(WizardFlow::DataDefinition);
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        WizardModel *model = wizard.model();
        auto *panel = wizard.currentPage()->findChild<FilteredDataPanel *>();
        QVERIFY(panel);
        QLabel *counter = nullptr;
        // The counter is recognised by its placeholder text, so this search has to come before the
        // first data arrive and replace it.
        for (QLabel *label : panel->findChildren<QLabel *>()) {
            if (label->text() == QStringLiteral("--/--"))
                counter = label;
        }
        QVERIFY(counter);

        QByteArray sent;
        for (int round = 0; round < 120; ++round) {
            // Every 15 rounds the next marker set is applied, eight times in all: sets 0 to 4,
            // then 0 to 2 again. Round 105, for example, takes 7 % 5 = 2, the set that stays until
            // the end.
            if (round % 15 == 0) {
                FilterRule set;
                set.markers = markerSets.at((round / 15) % markerSets.size());
                set.rules = rules;
                model->setFilterRule(set);
            }
            // Encodings change every 7 rounds, out of step with the markers, so the two change
            // together just in rounds 0 and 105.
            if (round % 7 == 0)
                model->setEncoding(encodings.at(random.bounded(encodings.size())));
            const QByteArray chunk = noise(random, 1 + random.bounded(300));
            sent += chunk;
            emit wizard.dataRead(chunk);

            // Compares the whole stream, not the newest chunk, so a change of markers or encoding
            // that disturbed older bytes would show as well.
            QCOMPARE(model->data(), sent);
            const QString text = model->decodedData();
            const QList<TransactionText> list = model->transactionList();
            // Each occurrence appears at most twice (closing one transaction, opening the next).
            qint64 pieces = 0;
            for (const TransactionText &t : list) {
                pieces += t.leadingText.size() + t.startMarker.size() + t.body.size()
                        + t.endMarker.size() + t.trailingText.size();
                QVERIFY(text.contains(t.body));
            }
            // With 100 decoded characters the pieces may add up to 200 at most; more would mean
            // that text was repeated beyond the shared markers.
            QVERIFY(pieces <= 2 * qint64(text.size()));
            if (list.isEmpty()) {
                QCOMPARE(counter->text(), QStringLiteral("--/--"));
            } else {
                // "3/15", then perhaps " canceled" or a note on newer transactions.
                QVERIFY2(counter->text()
                                 .section(QLatin1Char(' '), 0, 0)
                                 .endsWith(QStringLiteral("/%1").arg(list.size())),
                         qPrintable(counter->text()));
            }
        }
        // Stepping through what came out, past both ends, stays within the list.
        const int total = model->transactionList().size();
        // An empty list would leave the counter without a number, and the qBound() below needs an
        // upper limit of at least 1.
        QVERIFY(total > 0);
        for (int i : { -2, -1, 0, 1, total / 2, total - 2, total - 1, total, total + 1 }) {
            panel->showTransaction(i);
            const int shown = counter->text().section('/', 0, 0).toInt();
            // Indexes count from 0 and the label from 1. With 15 transactions, index -2 must show
            // 1, index 7 must show 8, and index 16 must show 15.
            QCOMPARE(shown, qBound(1, i + 1, total));
        }
    }
};

TARNWICK_TEST_MAIN(TestArbitraryBytes)
#include "tst_arbitrarybytes.moc"
