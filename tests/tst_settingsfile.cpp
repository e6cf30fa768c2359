// SPDX-License-Identifier: Apache-2.0
#include "model/settingsfile.h"
#include "support/testmain.h"

#include <QtTest>

// The settings file gives back exactly what was written, whatever the texts hold, and says why
// when it cannot be read.
class TestSettingsFile : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void unreadableFiles_data();
    void unreadableFiles();
};

namespace {

TransactionMarker marker(int usage, const QString &text, int type = MatchType::String)
{
    TransactionMarker m;
    m.usage = MarkerUsage(usage);
    m.matchType = MatchType(type);
    m.text = text;
    return m;
}

RuleEntry rule(int action, const QString &text, const QString &replacement = QString())
{
    RuleEntry r;
    r.action = RuleAction(action);
    r.text = text;
    r.replacement = replacement;
    return r;
}

} // namespace

void TestSettingsFile::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("TOTAL");
    QTest::newRow("quotes and backslashes") << QStringLiteral("\"a\" \\\" \\\\n '");
    QTest::newRow("line breaks") << QStringLiteral("a\r\nb\nc\r");
    QTest::newRow("every control character") << [] {
        QString s;
        for (int c = 0; c < 32; ++c)
            s += QChar(c);
        return s + QChar(127) + QChar(0x85) + QChar(0x9f);
    }();
    QTest::newRow("NUL alone") << QString(QChar(0));
    QTest::newRow("any Unicode") << QStringLiteral("€ 茶 ラーメン \U0001F9FE \u202e\u05d0 \ufeff");
    // A UTF-8 byte order mark read as text, where a receipt begins with one.
    QTest::newRow("a byte order mark first") << QStringLiteral("\ufeff<ESC>@ \ufeff");
    QTest::newRow("the introduction line itself")
            << QString::fromLatin1(SettingsFile::Introduction) + QStringLiteral("\n{");
    QTest::newRow("notation-like") << QStringLiteral("<ESC>@ <esc> <CR");
}

void TestSettingsFile::roundTrip()
{
    QFETCH(QString, text);
    FilterRule written;
    written.markers = { marker(MarkerUsage::Start, text),
                        marker(MarkerUsage::End, text + QStringLiteral("x"),
                               MatchType::RegularExpression),
                        marker(MarkerUsage::Canceled, QString()) };
    written.rules = { rule(RuleAction::Linebreak, text),
                      rule(RuleAction::Ignore, text + QStringLiteral("1")),
                      rule(RuleAction::Text, QStringLiteral("y") + text, text) };
    const QString summary = QStringLiteral("Encoding: SHIFT-JIS\nStart marker: ") + text;
    const QByteArray file = SettingsFile::write(summary, "SHIFT-JIS", written);
    QVERIFY(file.startsWith(summary.toUtf8()));

    const SettingsFile::Contents read = SettingsFile::read(file);
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(read.encoding, QByteArray("SHIFT-JIS"));
    QCOMPARE(read.rule.rules, written.rules);
    QCOMPARE(read.rule.markers.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(read.rule.markers.at(i).usage, i);
        QCOMPARE(read.rule.markers.at(i).matchType, written.markers.at(i).matchType);
        QCOMPARE(read.rule.markers.at(i).text, written.markers.at(i).text);
    }
    // The JSON alone reads the same.
    const QByteArray json = file.mid(file.lastIndexOf('\n', file.size() - 2) + 1);
    QVERIFY(json.startsWith('{'));
    QCOMPARE(SettingsFile::read(json).rule.rules, written.rules);
}

void TestSettingsFile::unreadableFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::newRow("a summary only") << QByteArray("Encoding: UTF-8\nStart marker: not used\n")
                                    << "not a Tarnwick settings file";
    QTest::newRow("empty") << QByteArray() << "not a Tarnwick settings file";
    QTest::newRow("cut short") << QByteArray(SettingsFile::Introduction) + "\n{\"encoding\": \"UT"
                               << "damaged";
    QTest::newRow("unknown action") << QByteArray(
            "{\"encoding\":\"UTF-8\",\"rules\":[{\"text\":\"a\",\"action\":\"drop\"}]}")
                                    << "unknown action \"drop\"";
    QTest::newRow("unknown marker type")
            << QByteArray("{\"markers\":{\"start\":{\"text\":\"a\",\"type\":\"glob\"}}}")
            << "unknown type \"glob\"";
    QTest::newRow("marker neither object nor null")
            << QByteArray("{\"markers\":{\"end\":7}}") << "neither a marker nor null";
}

void TestSettingsFile::unreadableFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const SettingsFile::Contents read = SettingsFile::read(bytes);
    QVERIFY(!read.ok);
    QVERIFY2(read.error.contains(error), qPrintable(read.error));
}

TARNWICK_TEST_MAIN(TestSettingsFile)

#include "tst_settingsfile.moc"
