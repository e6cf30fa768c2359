// SPDX-License-Identifier: Apache-2.0
#pragma once

// The one main() of every test program: QTEST_MAIN's, with the offscreen platform as default
// so that a test started by hand needs no display. An explicit QT_QPA_PLATFORM still wins.
// Tests of the core, which link no widgets, run in a QCoreApplication.

#include <QtTest>
#include <QFile>
#include <QTemporaryDir>
#ifdef QT_WIDGETS_LIB
#  include <QApplication>
#else
#  include <QCoreApplication>
#endif

namespace TestSupport {

// How long a wait for something that should happen may last. A wait ends as soon as its
// condition holds, so this only has to outlast the slowest step on two loaded cores under the
// sanitizers; the QTRY macros without a timeout of their own use it too.
constexpr int Patience = 30000;

inline void preferOffscreenPlatform()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

template<typename TestObject>
int runTests(int argc, char *argv[])
{
    // What the program keeps in the user's configuration folder (the recent settings files)
    // goes to a folder of this run, also for the programs it starts.
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
#ifdef QT_WIDGETS_LIB
    preferOffscreenPlatform();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
#else
    QCoreApplication app(argc, argv);
#endif
    TestObject test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace TestSupport

#undef QTRY_VERIFY
#undef QTRY_VERIFY2
#undef QTRY_COMPARE
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, TestSupport::Patience)
#define QTRY_VERIFY2(expr, messageExpression)                                                      \
  QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, TestSupport::Patience)
#define QTRY_COMPARE(expr, expected)                                                               \
  QTRY_COMPARE_WITH_TIMEOUT(expr, expected, TestSupport::Patience)

#define TARNWICK_TEST_MAIN(TestObject)                                                             \
  int main(int argc, char *argv[])                                                                 \
  {                                                                                                \
    QTEST_SET_MAIN_SOURCE_PATH                                                                     \
    return TestSupport::runTests<TestObject>(argc, argv);                                          \
  }
