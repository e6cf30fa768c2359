// SPDX-License-Identifier: Apache-2.0
#include "model/limitedpattern.h"
#include "model/modelcore.h"
#include "support/rulesets.h"
#include "support/testmain.h"

#include <QtTest>

#include <sys/resource.h>

using namespace TestSupport;

namespace {

// The most memory the process has held at once so far, in MiB.
long peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

QString emptyGroups(int count)
{
    QString groups;
    for (int i = 0; i < count; ++i)
        groups += QLatin1String("()");
    return groups;
}

const char *const SettingRefused = "starts with the setting %1, which is not allowed: the "
                                   "program sets the engine's limits itself";
const char *const LineSkipped = "hit the matching limit on 1 line, which is skipped; a match "
                                "would need more than 65536 characters; 1 stretches of that "
                                "size are skipped";
const char *const TooMuchMemory = "needs more memory than one search may take (8 MB)";

} // namespace

class TestLimitedPattern : public QObject
{
    Q_OBJECT

    long baseline = 0;

private slots:
    void initTestCase() { baseline = peakMiB(); }

    // Each hostile pattern, as a Start marker over one 70,000-character line, ends in a named
    // outcome (a skipped line or a refusal) and the process stays far below what the engine
    // would take unbounded (gigabytes for the groups). A search of the refused patterns would
    // match "S" on the two short lines.
    void hostilePatternsStayBounded_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("problem");

        const QString groups = emptyGroups(4000);
        QTest::newRow("nested quantifiers") << "(a+)+$" << LineSkipped;
        QTest::newRow("thousands of empty groups")
                << QStringLiteral("(?:%1a)*$").arg(groups) << TooMuchMemory;
        QTest::newRow("groups nested in a repeat")
                << QStringLiteral("(?:(?:%1a)+)+$").arg(groups) << TooMuchMemory;
        QTest::newRow("own matching limit")
                << "(*LIMIT_MATCH=10000000)(a+)+$"
                << QString::fromLatin1(SettingRefused).arg("(*LIMIT_MATCH=10000000)");
        QTest::newRow("own heap limit")
                << QStringLiteral("(*LIMIT_HEAP=20000000)(?:%1a)*$").arg(groups)
                << QString::fromLatin1(SettingRefused).arg("(*LIMIT_HEAP=20000000)");
        QTest::newRow("own depth limit")
                << "(*LIMIT_DEPTH=10000000)(a+)+$"
                << QString::fromLatin1(SettingRefused).arg("(*LIMIT_DEPTH=10000000)");
        QTest::newRow("old name of the depth limit")
                << "(*LIMIT_RECURSION=10000000)(a+)+$"
                << QString::fromLatin1(SettingRefused).arg("(*LIMIT_RECURSION=10000000)");
        QTest::newRow("limit after another setting")
                << "(*UTF)(*LIMIT_MATCH=10000000)(a+)+$"
                << QString::fromLatin1(SettingRefused).arg("(*UTF)");
        QTest::newRow("no start optimisation")
                << "(*NO_START_OPT)S" << QString::fromLatin1(SettingRefused).arg("(*NO_START_OPT)");
        // A verb is no setting: the pattern works as written.
        QTest::newRow("verb at the start") << "(*FAIL)|S" << QString();
        QTest::newRow("setting later in the pattern")
                << "S|(*LIMIT_MATCH=1)"
                << "(*VERB) not recognized or malformed at offset 15";
    }

    void hostilePatternsStayBounded()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, problem);

        ModelCore core;
        core.setEncoding("UTF-8");
        core.setFilterRule(
                ruleSet({ marker(MarkerUsage::Start, pattern, MatchType::RegularExpression),
                          marker(MarkerUsage::End, QStringLiteral("E")) }));
        core.appendData("S1 coffee E\n" + QByteArray(70000, 'a') + "!\nS2 cake E\n");
        QCOMPARE(core.markerProblem(MarkerUsage::Start), problem);
        // The End marker still cuts, whatever the Start marker does.
        QCOMPARE(core.transactionList().size(), 2);
        QVERIFY2(peakMiB() - baseline < 100,
                 qPrintable(QStringLiteral("peak grew by %1 MiB").arg(peakMiB() - baseline)));
    }

    // The find bar and the markers share the one compile: a refused or broken pattern gives no
    // expression to search with.
    void refusedPatternHasNoExpression_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("usable");
        QTest::newRow("plain") << "VOID|(a+)+b" << true;
        QTest::newRow("own limit") << "(*LIMIT_MATCH=1)VOID" << false;
        QTest::newRow("unclosed") << "(VOID" << false;
        QTest::newRow("lower case is no setting") << "(*limit_match=1)VOID" << false;
    }

    void refusedPatternHasNoExpression()
    {
        QFETCH(QString, pattern);
        QFETCH(bool, usable);
        const LimitedPattern compiled =
                LimitedPattern::compile(pattern, QRegularExpression::CaseInsensitiveOption);
        QCOMPARE(compiled.usable(), usable);
        QCOMPARE(compiled.expression.isValid(), usable);
        QCOMPARE(compiled.problem.isEmpty(), usable);
        if (usable)
            QVERIFY(compiled.expression.match(QStringLiteral("a void b")).hasMatch());
    }
};

TARNWICK_TEST_MAIN(TestLimitedPattern)
#include "tst_limitedpattern.moc"
