// SPDX-License-Identifier: Apache-2.0
// tarnwick-check as a user runs it: its exit codes, its messages, the keys of its JSON, and a
// round trip: the proposal put into the wizard, saved by the congratulation page's Save…, and
// read back by tarnwick-check --settings, which cuts the same transactions.

#include "model/notation.h"
#include "model/settingsfile.h"
#include "model/settingsproposal.h"
#include "wizard/wizardmodel.h"
#include "pages/congratspage.h"
#include "panels/filtereddatapanel.h"
#include "panels/livetextview.h"
#include "model/encodings.h"
#include "support/paths.h"
#include "support/rulesets.h"
#include "support/testmain.h"
#include "widgets/savetofile.h"
#include "widgets/velmobutton.h"
#include "wizard/wizard.h"
#include "wizard/wizardflow.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs the checker as a separate process and compares its exit codes, stderr, text and JSON with
// what the proposal and the wizard yield in this process. Runs go through check(), which takes the
// arguments and the reading sizes and hands back a Run for the tests to pick apart. Input comes
// from the sample captures or from files written into one temporary directory that the tests
// share. That directory makes the order of the slots matter: exitCodes expects none.txt to be
// missing, while settingsSavedByTheWizard writes a file of that name, so exitCodes has to run
// first, as it is declared.
class TestTarnwickCheck : public QObject
{
    Q_OBJECT
private slots:
    void exitCodes_data();
    void exitCodes();
    void suggestJson();
    void suggestText();
    void settingsSavedByTheWizard();
    void printsWhatTheWizardShows_data();
    void printsWhatTheWizardShows();
    void readsAnySizeInPieces_data();
    void readsAnySizeInPieces();
    void transactionLongerThanTheWindow();
    void suggestsFromTheLeadingPart();

private:
    // Lives as long as the test object, so files of earlier rows and tests stay there. Rows of one
    // test reuse names such as pieces.bin and need the new contents to replace the old.
    QTemporaryDir dir;
};

using TestSupport::writeFile;

namespace {

struct Run
{
    // -1 means the program did not start or ran over the time limit, -2 that it crashed. The codes
    // expected of the program here are 0, 1 and 2, so neither can pass for one of them.
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// The sizes the checker reads with, set small: pieces of a few bytes, a window of a few KB, the
// proposal from the first bytes; empty for its own.
struct Sizes
{
    // In bytes, like the two below. Zero leaves the choice to the program, because check() then
    // takes the variable out of the environment instead of setting it to 0.
    qint64 piece = 0;
    qint64 window = 0;
    qint64 proposal = 0;
};

// Starts the program and waits up to 60 seconds for it to end. The sizes travel as environment
// variables of the child process alone, so one run cannot change the sizes of the next, nor the
// environment of the test itself.
Run check(const QStringList &arguments, const Sizes &sizes = Sizes())
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removing matters as much as setting: the child gets a copy of the test's own environment,
    // and a size exported in the shell would otherwise reach runs that are meant to use the
    // program's own.
    const auto set = [&](const char *name, qint64 value) {
        if (value > 0)
            environment.insert(QLatin1String(name), QString::number(value));
        else
            environment.remove(QLatin1String(name));
    };
    set("TARNWICK_CHECK_PIECE_BYTES", sizes.piece);
    set("TARNWICK_CHECK_WINDOW_BYTES", sizes.window);
    set("TARNWICK_CHECK_PROPOSAL_BYTES", sizes.proposal);
    // Has to come before start(), which hands the environment to the new process; a later change
    // would not reach it.
    process.setProcessEnvironment(environment);
    process.start(TestSupport::checkProgram(), arguments);
    Run run;
    // False both when the program could not be started and when the time ran out. The Run goes
    // back with code -1 and no output, and the QProcess destructor kills a program that is still
    // running.
    if (!process.waitForFinished(60000))
        return run;
    // exitCode() means nothing after a crash, so -2 takes its place and a crash cannot look like
    // an ordinary 0 or an expected 1.
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QString sample(const char *name)
{
    return TestSupport::sourcePath(QStringLiteral("samples/") + QLatin1String(name));
}

} // namespace

void TestTarnwickCheck::exitCodes_data()
{
    QVERIFY(dir.isValid());
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message"); // on stderr

    // Readable, but with nothing to cut. The rows about wrong arguments use it too, so that their
    // code 1 comes from the arguments and not from a capture that cannot be opened.
    const QString plain = writeFile(dir, QStringLiteral("plain.bin"), "no markers here\r\n");
    // Reads like settings to a person but is none to the checker. The file exists, so the refusal
    // is about its contents and not about reading it.
    const QString summaryOnly =
            writeFile(dir, QStringLiteral("summary.txt"), "Encoding: UTF-8\nRule 1: x\n");
    QTest::newRow("cuts transactions")
            << QStringList{ sample("printer-bakery-latin1.bin"), QStringLiteral("--suggest") } << 0
            << QString();
    // Finding nothing is a result and not an error: code 2 comes with an empty stderr, whereas
    // each row with code 1 expects a message.
    QTest::newRow("nothing to cut")
            << QStringList{ plain, QStringLiteral("--suggest") } << 2 << QString();
    QTest::newRow("missing capture")
            << QStringList{ dir.filePath(QStringLiteral("none.bin")), QStringLiteral("--suggest") }
            << 1 << QStringLiteral("cannot read");
    QTest::newRow("no mode") << QStringList{ plain } << 1 << QStringLiteral("--suggest");
    // summary.txt would be refused as well, so looking for "either" shows that the clash of the
    // two modes is what gets reported.
    QTest::newRow("both modes") << QStringList{ plain, QStringLiteral("--suggest"),
                                                QStringLiteral("--settings"), summaryOnly }
                                << 1 << QStringLiteral("either");
    QTest::newRow("no capture") << QStringList{ QStringLiteral("--suggest") } << 1
                                << QStringLiteral("exactly one capture");
    QTest::newRow("unknown option")
            << QStringList{ plain, QStringLiteral("--suggest"), QStringLiteral("--fast") } << 1
            << QStringLiteral("fast");
    QTest::newRow("unknown encoding")
            << QStringList{ plain, QStringLiteral("--suggest"), QStringLiteral("--encoding"),
                            QStringLiteral("EBCDIC-XYZ") }
            << 1 << QStringLiteral("unknown encoding");
    QTest::newRow("not a settings file")
            << QStringList{ plain, QStringLiteral("--settings"), summaryOnly } << 1
            << QStringLiteral("not a Tarnwick settings file");
    QTest::newRow("missing settings file")
            << QStringList{ plain, QStringLiteral("--settings"),
                            dir.filePath(QStringLiteral("none.txt")) }
            << 1 << QStringLiteral("cannot read");
}

void TestTarnwickCheck::exitCodes()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, message);
    const Run run = check(arguments);
    QCOMPARE(run.code, code);
    // An empty message in the table is a check too: such a run must leave stderr empty. Other
    // messages are matched as a part of the text, so the words around them may change.
    if (!message.isEmpty())
        QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
    else
        QVERIFY2(run.err.isEmpty(), run.err.constData());
}

void TestTarnwickCheck::suggestJson()
{
    const Run run = check({ sample("printer-kiosk-utf8.bin"), QStringLiteral("--suggest"),
                            QStringLiteral("--json") });
    QCOMPARE(run.code, 0);
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(run.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);

    const QJsonArray encodings = o.value(QStringLiteral("encodings")).toArray();
    QVERIFY(encodings.size() >= 3);
    QCOMPARE(encodings.at(0).toObject().value(QStringLiteral("name")).toString(),
             QStringLiteral("UTF-8"));
    QVERIFY(encodings.at(0).toObject().value(QStringLiteral("score")).isDouble());
    QVERIFY(encodings.at(0).toObject().value(QStringLiteral("sameText")).isArray());
    QCOMPARE(encodings.at(0).toObject().value(QStringLiteral("evidence")).toString(),
             QStringLiteral("valid UTF-8"));
    QCOMPARE(encodings.at(0).toObject().value(QStringLiteral("tied")).toBool(), false);
    // The kiosk's printer is told nothing about code tables.
    const QJsonObject tables = o.value(QStringLiteral("codeTables")).toObject();
    QVERIFY(tables.value(QStringLiteral("tables")).toArray().isEmpty());
    QCOMPARE(tables.value(QStringLiteral("switches")).toInt(), 0);

    const QJsonObject markers = o.value(QStringLiteral("markers")).toObject();
    QCOMPARE(markers.value(QStringLiteral("start"))
                     .toObject()
                     .value(QStringLiteral("text"))
                     .toString(),
             QStringLiteral("<ESC>@"));
    QCOMPARE(markers.value(QStringLiteral("start"))
                     .toObject()
                     .value(QStringLiteral("type"))
                     .toString(),
             QStringLiteral("string"));
    QCOMPARE(markers.value(QStringLiteral("end"))
                     .toObject()
                     .value(QStringLiteral("text"))
                     .toString(),
             QStringLiteral("<GS>VA"));
    // The key has to be there with a JSON null when no such marker is proposed. A key that is
    // absent would read as undefined, which isNull() does not accept.
    QVERIFY(markers.contains(QStringLiteral("canceled")));
    QVERIFY(markers.value(QStringLiteral("canceled")).isNull());

    const QJsonArray rules = o.value(QStringLiteral("rules")).toArray();
    QVERIFY(rules.size() > 5);
    QStringList actions;
    for (const QJsonValue &v : rules) {
        const QJsonObject r = v.toObject();
        QVERIFY(r.contains(QStringLiteral("text")) && r.contains(QStringLiteral("replacement")));
        actions << r.value(QStringLiteral("action")).toString();
    }
    QVERIFY(actions.contains(QStringLiteral("ignore")));
    QVERIFY(actions.contains(QStringLiteral("linebreak")));

    const QJsonArray remaining = o.value(QStringLiteral("remaining")).toArray();
    QVERIFY(!remaining.isEmpty());
    QVERIFY(remaining.at(0).toObject().value(QStringLiteral("bytes")).toDouble() > 0);
    QVERIFY(!remaining.at(0).toObject().value(QStringLiteral("name")).toString().isEmpty());

    const QJsonObject counts = o.value(QStringLiteral("counts")).toObject();
    QCOMPARE(counts.value(QStringLiteral("complete")).toInt(), 6);
    // isDouble() and not toInt(): a missing key would read as 0 and pass for a count, while its
    // undefined value is not a number.
    for (const char *key : { "canceled", "withoutStart", "open", "empty" })
        QVERIFY2(counts.value(QLatin1String(key)).isDouble(), key);
    QVERIFY(!o.contains(QStringLiteral("transactions")));

    // --encoding holds the proposal to that encoding.
    const Run latin = check({ sample("printer-kiosk-utf8.bin"), QStringLiteral("--suggest"),
                              QStringLiteral("--json"), QStringLiteral("--encoding"),
                              QStringLiteral("ISO-8859-1") });
    const QJsonArray forced = QJsonDocument::fromJson(latin.out)
                                      .object()
                                      .value(QStringLiteral("encodings"))
                                      .toArray();
    // Left to choose, the checker offers at least three encodings for this capture, as checked
    // above. A given one leaves exactly one entry, even though the bytes are valid UTF-8.
    QCOMPARE(forced.size(), 1);
    QCOMPARE(forced.at(0).toObject().value(QStringLiteral("name")).toString(),
             QStringLiteral("ISO-8859-1"));
}

void TestTarnwickCheck::suggestText()
{
    const Run run = check({ sample("printer-deli-star-latin1.bin"), QStringLiteral("--suggest") });
    QCOMPARE(run.code, 0);
    const QString out = QString::fromUtf8(run.out);
    // The line break and the indent inside the string tie the encoding to the first place under
    // the heading; the name alone could stand anywhere in the list.
    QVERIFY(out.contains(QStringLiteral("Encodings, best first:\n  ISO-8859-1")));
    QVERIFY(out.contains(QStringLiteral("End: \"<ESC>d<ETX>\" (string)")));
    QVERIFY(out.contains(
            QStringLiteral("complete 4, canceled 0, without Start 0, open 0, empty 0")));
    QVERIFY(out.contains(QStringLiteral("ESC GS a n \u2014 alignment")));
    QVERIFY(out.contains(QStringLiteral("What the rules cannot clean:")));
    QVERIFY(out.contains(QStringLiteral("QR code data")));
    // The café's stream selects its code table with every slip, one the offered encodings lack.
    const Run cafe = check({ sample("printer-cafe-star-cp437.bin"), QStringLiteral("--suggest") });
    const QString said = QString::fromUtf8(cafe.out);
    QVERIFY2(said.contains(QStringLiteral("Code tables: The stream selects the code tables CP437 "
                                          "(ESC GS t 1) 4 times.")),
             qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("Warning: The printer is told to use CP437")),
             qPrintable(said));
}

void TestTarnwickCheck::settingsSavedByTheWizard()
{
    const QString capture = sample("printer-bakery-latin1.bin");
    const QByteArray bytes = TestSupport::readAllOf(capture);
    // Computed in this process from the same bytes the checker will read. Its counts and the
    // number of its rules are the expected values further down.
    const SettingsProposal proposal = SettingsProposal::propose(bytes, availableEncodings());

    // The wizard holds the proposal; its congratulation page saves it.
    const QString saved = dir.filePath(QStringLiteral("saved-settings.txt"));
    // Takes the place of the file dialog, which would wait for a user; whatever is asked, the
    // answer is the path in saved.
    setSaveFileNameChooser([&saved](QWidget *, const QString &, const QString &, const QString &) {
        return saved;
    });
    {
        // The block ends the wizard before the checker runs, so the settings can reach the checker
        // through the saved file alone.
        Wizard w(nullptr);
        w.start();
        w.model()->setEncoding(proposal.encoding());
        w.model()->setFilterRule(proposal.filterRule());
        // The file keeps the connection too; the checker has no use for it.
        w.model()->setConnection(ConnectionSettings::tcp(QStringLiteral("192.168.1.20"), 9100));
        w.pageFlow()->goTo(WizardFlow::Congrats);
        auto *page = qobject_cast<CongratsPage *>(w.currentPage());
        QVERIFY(page);
        VelmoButton *save = nullptr;
        // The button is found by its caption, written with the single ellipsis character and not
        // three dots. Another caption would leave save null and fail the check after the loop.
        for (VelmoButton *b : page->findChildren<VelmoButton *>()) {
            if (b->text() == QStringLiteral("Save…"))
                save = b;
        }
        QVERIFY(save);
        QTest::mouseClick(save, Qt::LeftButton);
    }
    // An empty function takes the chooser out again. It refers to the local variable saved and
    // must not be called after this function has returned.
    setSaveFileNameChooser({});
    QVERIFY(QFile::exists(saved));

    const Run run =
            check({ capture, QStringLiteral("--settings"), saved, QStringLiteral("--json") });
    QCOMPARE(run.code, 0);
    const QJsonObject o = QJsonDocument::fromJson(run.out).object();
    QCOMPARE(o.value(QStringLiteral("encoding")).toString(), QStringLiteral("ISO-8859-1"));
    const QJsonObject counts = o.value(QStringLiteral("counts")).toObject();
    // The count is compared with the proposal here and the array with a plain 5 below, so a wrong
    // number on which both sides agree would still show.
    QCOMPARE(counts.value(QStringLiteral("complete")).toInt(), proposal.counts().complete);
    QCOMPARE(counts.value(QStringLiteral("withoutStart")).toInt(), 0);
    QCOMPARE(counts.value(QStringLiteral("empty")).toInt(), 0);
    const QJsonArray transactions = o.value(QStringLiteral("transactions")).toArray();
    QCOMPARE(transactions.size(), 5);
    for (const QJsonValue &v : transactions) {
        const QJsonObject t = v.toObject();
        QCOMPARE(t.value(QStringLiteral("canceled")).toBool(), false);
        const QString text = t.value(QStringLiteral("text")).toString();
        // The letters outside ASCII show that the encoding was applied, and the missing ESC in the
        // next check shows that the rules were.
        QVERIFY(text.contains(QStringLiteral("Bageriet \u00c6r\u00f8\n")));
        QVERIFY(!text.contains(QChar(0x1b)));
        QVERIFY(!text.contains(QStringLiteral("\x1b!")));
    }
    QCOMPARE(o.value(QStringLiteral("rules")).toArray().size(), proposal.rules.size());

    // Without the connection, or with one it cannot read, the checker prints the same.
    QByteArray withoutConnection = TestSupport::readAllOf(saved);
    const QByteArray connection = "\"connection\":{\"address\":\"192.168.1.20\",\"port\":9100,"
                                  "\"type\":\"tcp\"}";
    // Guards the replacements below: replace() changes nothing when the text is absent, and both
    // variants would then be mere copies of the saved file.
    QVERIFY(withoutConnection.contains(connection));
    // Copied before the member is cut out, as the damaged variant needs it in its place.
    QByteArray damaged = withoutConnection;
    damaged.replace(connection, "\"connection\":{\"type\":\"carrier pigeon\"}");
    // The comma goes with the member, since JSON allows no stray comma between members or at the
    // front of an object.
    withoutConnection.replace(connection + ',', QByteArray());
    for (const QByteArray &variant : { withoutConnection, damaged }) {
        const QString variantFile = writeFile(dir, QStringLiteral("variant.txt"), variant);
        const Run same = check(
                { capture, QStringLiteral("--settings"), variantFile, QStringLiteral("--json") });
        QCOMPARE(same.code, 0);
        QCOMPARE(same.out, run.out);
    }

    // The same settings with another encoding: the letters change, the cutting does not.
    const Run other = check({ capture, QStringLiteral("--settings"), saved,
                              QStringLiteral("--encoding"), QStringLiteral("ISO-8859-2") });
    QCOMPARE(other.code, 0);
    // The bytes stay the same and only their reading changes: C6 is Æ in ISO-8859-1 and Ć in
    // ISO-8859-2, and F8 turns from ø into ř. The option thus wins over the encoding stored in the
    // file.
    QVERIFY(QString::fromUtf8(other.out).contains(QStringLiteral("Bageriet \u0106r\u0159")));

    // A settings file whose End marker finds nothing cuts nothing: exit code 2.
    QByteArray none = TestSupport::readAllOf(saved);
    // The marker is searched for as the file spells it, with each control byte as a JSON escape of
    // six characters, hence the doubled backslashes. The Start marker is left alone, so the End is
    // all that is missing.
    none.replace("\"end\":{\"text\":\"\\u001dVB\\u0003\"", "\"end\":{\"text\":\"nowhere\"");
    const QString noneFile = writeFile(dir, QStringLiteral("none.txt"), none);
    QCOMPARE(check({ capture, QStringLiteral("--settings"), noneFile }).code, 2);
}

void TestTarnwickCheck::printsWhatTheWizardShows_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("settings"); // 0 proposed, 1 proposed for the second encoding, 2 typed
    // Three rows for each of the eight samples make 24, each named after its sample and its kind
    // of settings.
    for (const char *name :
         { "printer-bakery-latin1.bin", "printer-kiosk-utf8.bin", "printer-deli-star-latin1.bin",
           "printer-ramen-shift_jis.bin", "receipts-big5.txt", "receipts-shift_jis.txt",
           "receipts-latin1.txt", "receipts-utf8.txt" }) {
        QTest::addRow("%s proposed", name) << QString::fromLatin1(name) << 0;
        QTest::addRow("%s second encoding", name) << QString::fromLatin1(name) << 1;
        QTest::addRow("%s typed", name) << QString::fromLatin1(name) << 2;
    }
}

// On every sample the filtered panel shows each transaction as tarnwick-check prints it
// with the same settings: proposed, proposed after choosing another encoding, or typed by hand
// (with <FS> and <DEL>, which a codec that moves control bytes would mix up).
void TestTarnwickCheck::printsWhatTheWizardShows()
{
    QFETCH(QString, file);
    QFETCH(int, settings);
    const QString capture = sample(file.toLatin1().constData());
    const QByteArray bytes = TestSupport::readAllOf(capture);
    SettingsProposal proposal = SettingsProposal::propose(bytes, availableEncodings());
    QByteArray encoding = proposal.encoding();
    if (settings == 1) {
        // Index 1 is the runner-up, so each sample must offer at least two encodings. The proposal
        // is then made anew for it, so that markers and rules belong to the encoding they are
        // saved with.
        encoding = proposal.encodings.at(1).name;
        proposal = SettingsProposal::propose(bytes, availableEncodings(), encoding);
    }
    FilterRule rule = proposal.filterRule();
    if (settings == 2) {
        // Only the rules are emptied. The markers stay those of the proposal, so there is still
        // something to cut.
        rule.rules.clear();
        RuleEntry fs;
        fs.text = fromNotation(QStringLiteral("<FS>"));
        fs.action = RuleAction::Text;
        fs.replacement = QStringLiteral("[FS]");
        // FS becomes visible text while DEL, in the loop below, vanishes, so a mix-up of the two
        // changes what is shown.
        rule.rules << fs;
        for (const char *typed : { "<DEL>", "<ESC>", "<GS>" }) {
            RuleEntry entry;
            entry.text = fromNotation(QLatin1String(typed));
            entry.action = RuleAction::Ignore;
            rule.rules << entry;
        }
        RuleEntry lineEnd;
        lineEnd.text = fromNotation(QStringLiteral("<CR><LF>"));
        lineEnd.action = RuleAction::Linebreak;
        rule.rules << lineEnd;
    }
    const QString saved = writeFile(dir, QStringLiteral("shown-settings.txt"),
                                    SettingsFile::write(QString(), encoding, rule));
    const Run run = check({ capture, QStringLiteral("--settings"), saved });
    // Code 2 passes here because the run itself worked; a result without transactions is caught
    // below, where printed must not be empty.
    QVERIFY2(run.code == 0 || run.code == 2, run.err.constData());
    // Each transaction's block: its heading, then its lines, two spaces in.
    QList<QStringList> printed;
    for (const QString &line : QString::fromUtf8(run.out).split(QLatin1Char('\n'))) {
        // The space after the word keeps the line of counts, which starts with "Transactions:",
        // from opening a block. Printed text is indented, so a slip whose own text looks like a
        // heading does not open one either.
        if (line.startsWith(QStringLiteral("Transaction ")) && line.endsWith(QLatin1Char(':')))
            printed.append(QStringList());
        else if (!printed.isEmpty() && line.startsWith(QStringLiteral("  ")))
            printed.last() << line.mid(2);
    }

    Wizard w(nullptr);
    w.start();
    w.model()->setEncoding(encoding);
    w.model()->setFilterRule(rule);
    // The data comes in pieces, as from a device. 333 is odd, so a piece of double-byte text can
    // end in the middle of a character; mid() returns a shorter last piece.
    for (int at = 0; at < bytes.size(); at += 333)
        emit w.dataRead(bytes.mid(at, 333));
    w.pageFlow()->goTo(WizardFlow::DataDefinition);
    auto *panel = w.currentPage()->findChild<FilteredDataPanel *>();
    QVERIFY(panel);
    auto *view = panel->findChild<LiveTextView *>();
    // Compared before the loop, which walks printed alone: a transaction that only the wizard has
    // would otherwise go unnoticed.
    QCOMPARE(w.model()->transactionList().size(), printed.size());
    QVERIFY(!printed.isEmpty());
    for (int i = 0; i < printed.size(); ++i) {
        panel->showTransaction(i);
        view->selectAll();
        QCOMPARE(view->selectedText(), printed.at(i).join(QLatin1Char('\n')));
    }
}

void TestTarnwickCheck::readsAnySizeInPieces_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("piece");
    for (const char *name : { "printer-bakery-latin1.bin", "printer-kiosk-utf8.bin",
                              "printer-brasserie-voids-latin1.bin", "printer-ramen-shift_jis.bin",
                              "receipts-big5.txt", "receipts-utf8.txt" }) {
        // Pieces of 1 byte split every marker and character longer than that, 7 moves the breaks
        // to changing places, and 1000 leaves many whole. All three are smaller than the window of
        // 4096.
        for (qint64 piece : { 1, 7, 1000 })
            QTest::addRow("%s in pieces of %lld", name, piece)
                    << QString::fromLatin1(name) << piece;
    }
}

// A capture read in pieces of a few bytes through a window a fraction of its size prints what
// the capture read whole prints: every transaction, its text, the counts; the JSON as well.
void TestTarnwickCheck::readsAnySizeInPieces()
{
    QFETCH(QString, file);
    QFETCH(qint64, piece);
    const QByteArray bytes = TestSupport::readAllOf(sample(file.toLatin1().constData()));
    QVERIFY(!bytes.isEmpty());
    const SettingsProposal proposal = SettingsProposal::propose(bytes, availableEncodings());
    const QString settings =
            writeFile(dir, QStringLiteral("pieces-settings.txt"),
                      SettingsFile::write(QString(), proposal.encoding(), proposal.filterRule()));
    // Eight times the sample, through a window of 4 KB: crossed again and again.
    QByteArray eight;
    // The copies are joined without a gap, so the last byte of one meets the first of the next,
    // and no slip may be lost or merged there.
    for (int i = 0; i < 8; ++i)
        eight += bytes;
    const QString capture = writeFile(dir, QStringLiteral("pieces.bin"), eight);
    const Sizes small{ piece, 4096, 0 };

    const Run whole = check({ capture, QStringLiteral("--settings"), settings });
    const Run pieces = check({ capture, QStringLiteral("--settings"), settings }, small);
    QCOMPARE(whole.code, 0);
    QCOMPARE(pieces.code, 0);
    QVERIFY2(pieces.err.isEmpty(), pieces.err.constData());
    QCOMPARE(QString::fromUtf8(pieces.out), QString::fromUtf8(whole.out));
    // Holds the output to the proposal as well: if both runs cut wrongly in the same way, the
    // comparison above would still pass.
    const QString counts =
            QStringLiteral("Transactions: complete %1, ").arg(proposal.counts().complete * 8);
    QVERIFY2(whole.out.contains(counts.toUtf8()), whole.out.right(200).constData());

    const Run wholeJson =
            check({ capture, QStringLiteral("--settings"), settings, QStringLiteral("--json") });
    const Run piecesJson = check(
            { capture, QStringLiteral("--settings"), settings, QStringLiteral("--json") }, small);
    QJsonParseError error;
    QJsonObject a = QJsonDocument::fromJson(wholeJson.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QJsonObject b = QJsonDocument::fromJson(piecesJson.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(a.value(QStringLiteral("transactions")).toArray().size(),
             proposal.counts().total() * 8);
    QCOMPARE(b.value(QStringLiteral("window")).toObject().value(QStringLiteral("bytes")).toInt(),
             4096);
    // toInt() would give 0 for a missing key too, but the size checked just before shows that the
    // window object is there.
    QCOMPARE(b.value(QStringLiteral("window"))
                     .toObject()
                     .value(QStringLiteral("charactersLost"))
                     .toInt(),
             0);
    // The size of the window differs between the two runs by design of the test; with that member
    // gone, everything else must be equal.
    a.remove(QStringLiteral("window"));
    b.remove(QStringLiteral("window"));
    QCOMPARE(b, a);
}

// A transaction longer than the window loses its oldest text, as in the wizard beyond its cap;
// the output says so, and the transactions before and after it are whole.
void TestTarnwickCheck::transactionLongerThanTheWindow()
{
    const QString settings =
            writeFile(dir, QStringLiteral("long-settings.txt"),
                      SettingsFile::write(QString(), "UTF-8",
                                          TestSupport::stringMarkers(QStringLiteral("<S>"),
                                                                     QStringLiteral("<E>"))));
    // The first and third slips fit the window of 2048 bytes and the second does not: its 400
    // lines of 29 bytes are 11600 bytes.
    QByteArray bytes = "<S>first<E>\n<S>";
    for (int i = 0; i < 400; ++i)
        bytes += "a long line of the long slip\n";
    bytes += "last line<E>\n<S>after<E>\n";
    const QString capture = writeFile(dir, QStringLiteral("long.bin"), bytes);
    const Run run =
            check({ capture, QStringLiteral("--settings"), settings }, Sizes{ 64, 2048, 0 });
    QCOMPARE(run.code, 0);
    const QString out = QString::fromUtf8(run.out);
    QVERIFY2(out.contains(QStringLiteral("Transaction 1:\n  <S>first<E>\n")), qPrintable(out));
    // Only the tail of the long slip is looked for, since its beginning has left the window.
    QVERIFY2(out.contains(QStringLiteral("a long line of the long slip\n  last line<E>\n")),
             qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("Transaction 3:\n  <S>after<E>\n")), qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("Warning: text left the window of 0.002 MB before its "
                                         "transaction was complete (")),
             qPrintable(out));
    // The long slip lost its Start along with its oldest text, so when its End arrives it counts
    // as one without Start and not as complete.
    QVERIFY2(out.contains(QStringLiteral(
                     "Transactions: complete 2, canceled 0, without Start 1, open 0, empty 0")),
             qPrintable(out));
    const Run json =
            check({ capture, QStringLiteral("--settings"), settings, QStringLiteral("--json") },
                  Sizes{ 64, 2048, 0 });
    const QJsonObject o = QJsonDocument::fromJson(json.out).object();
    // About 11600 - 2048 = 9552 characters have to go; the bound of 8000 leaves room for where
    // exactly the window is cut.
    QVERIFY(o.value(QStringLiteral("window"))
                    .toObject()
                    .value(QStringLiteral("charactersLost"))
                    .toInt()
            > 8000);
    // A Start that nothing closes, longer than the window: open, and said to have lost text.
    QByteArray open = "<S>first<E>\n<S>";
    for (int i = 0; i < 400; ++i)
        open += "a long line of a slip never closed\n";
    const Run unclosed = check({ writeFile(dir, QStringLiteral("open.bin"), open),
                                 QStringLiteral("--settings"), settings },
                               Sizes{ 64, 2048, 0 });
    QCOMPARE(unclosed.code, 0);
    // This Start has left the window too, pushed out by 400 lines of 35 bytes, or 14000. It still
    // has to count as open, so the count cannot rest on the text that is left.
    QVERIFY2(unclosed.out.contains("Transactions: complete 1, canceled 0, without Start 0, open 1, "
                                   "empty 0"),
             unclosed.out.right(400).constData());
    QVERIFY2(unclosed.out.contains("left the window"), unclosed.out.right(400).constData());

    // Read whole in a window of its own size, nothing is lost.
    const Run whole = check({ capture, QStringLiteral("--settings"), settings });
    // Capture and settings are the same as in the first run, so the window alone turns 2 complete
    // and 1 without Start into 3 and 0.
    QVERIFY2(whole.out.contains("Transactions: complete 3, canceled 0, without Start 0"),
             whole.out.right(200).constData());
    QVERIFY(!whole.out.contains("left the window"));
}

// --suggest proposes from the capture's leading part, says so, and counts the proposal over the
// whole capture.
void TestTarnwickCheck::suggestsFromTheLeadingPart()
{
    const QByteArray bytes = TestSupport::readAllOf(sample("printer-bakery-latin1.bin"));
    QByteArray eight;
    for (int i = 0; i < 8; ++i)
        eight += bytes;
    const QString capture = writeFile(dir, QStringLiteral("leading.bin"), eight);
    // Pieces of 100 bytes, a window of 8192, and a proposal from two copies of the sample. That
    // part ends exactly where the second copy does, so its edge cuts no slip in half.
    const Sizes part{ 100, 8192, qint64(bytes.size()) * 2 };
    const Run json =
            check({ capture, QStringLiteral("--suggest"), QStringLiteral("--json") }, part);
    QCOMPARE(json.code, 0);
    const QJsonObject o = QJsonDocument::fromJson(json.out).object();
    const QJsonObject from = o.value(QStringLiteral("proposedFrom")).toObject();
    QCOMPARE(from.value(QStringLiteral("bytes")).toDouble(), double(bytes.size() * 2));
    QCOMPARE(from.value(QStringLiteral("captureBytes")).toDouble(), double(eight.size()));
    // The proposal of the first two copies, five slips each, counted over all eight.
    QCOMPARE(o.value(QStringLiteral("counts")).toObject().value(QStringLiteral("complete")).toInt(),
             40);

    const Run text = check({ capture, QStringLiteral("--suggest") }, part);
    QCOMPARE(text.code, 0);
    const QString out = QString::fromUtf8(text.out);
    // The notice has to come ahead of the proposal itself. Two copies out of eight are a quarter,
    // which rounds to 0.006 of 0.025 MB.
    QVERIFY2(out.startsWith(
                     QStringLiteral("Proposed from the first 0.006 MB of the capture's 0.025 MB; "
                                    "the transactions are counted over the whole capture.\n")),
             qPrintable(out.left(300)));
    QVERIFY2(out.contains(QStringLiteral("  Transactions: complete 40, canceled 0")),
             qPrintable(out));

    // A capture within the leading part is proposed from whole, and says nothing of a part.
    const Run small = check({ capture, QStringLiteral("--suggest"), QStringLiteral("--json") });
    // The JSON names the bytes used even when nothing was left out, here all eight copies; only
    // the text output drops its notice.
    const QJsonObject all = QJsonDocument::fromJson(small.out)
                                    .object()
                                    .value(QStringLiteral("proposedFrom"))
                                    .toObject();
    QCOMPARE(all.value(QStringLiteral("bytes")).toDouble(), double(eight.size()));
    QVERIFY(!check({ capture, QStringLiteral("--suggest") })
                     .out.contains("Proposed from the first"));
}

TARNWICK_TEST_MAIN(TestTarnwickCheck)

#include "tst_tarnwickcheck.moc"
