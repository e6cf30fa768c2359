// SPDX-License-Identifier: Apache-2.0
#include "app/aboutbox.h"
#include "app/helplanguage.h"
#include "app/helpwindow.h"
#include "support/paths.h"
#include "support/testmain.h"
#include "support/theme.h"
#include "widgets/velmohelpbutton.h"
#include "widgets/velmoinfobutton.h"
#include "wizard/wizard.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTimer>
#include <QtTest>

#include <cstdio>

#ifdef TARNWICK_HAVE_WEBKIT
#  include <QWebFrame>
#  include <QWebView>
#else
#  include <QTextBrowser>
#endif

namespace {

const char printLanguageArgument[] = "--print-help-language";

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

// The text the window's view shows, whichever view this build uses.
QString shownText(HelpWindow *window)
{
#ifdef TARNWICK_HAVE_WEBKIT
    auto *view = window->findChild<QWebView *>();
    return view ? view->page()->mainFrame()->toPlainText() : QStringLiteral("(no web view)");
#else
    auto *view = window->findChild<QTextBrowser *>();
    return view ? view->toPlainText() : QStringLiteral("(no text browser)");
#endif
}

QList<HelpWindow *> helpWindows()
{
    QList<HelpWindow *> found;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *help = qobject_cast<HelpWindow *>(w))
            found.append(help);
    }
    return found;
}

struct AboutBoxSeen
{
    bool found = false;
    QString title;
    QString text;
    qreal boxPointSize = -1;
    qreal labelPointSize = -1; // the label that shows the text
};

// Reads the About box once it is up and closes it; the box runs its own event loop.
void closeAboutBoxSoon(AboutBoxSeen *seen, int triesLeft = 50)
{
    QTimer::singleShot(0, [seen, triesLeft]() {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                box = qobject_cast<QMessageBox *>(w);
                if (box && box->isVisible())
                    break;
                box = nullptr;
            }
        }
        if (!box) {
            if (triesLeft > 0)
                closeAboutBoxSoon(seen, triesLeft - 1);
            return;
        }
        seen->found = true;
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->boxPointSize = box->font().pointSizeF();
        for (QLabel *label : box->findChildren<QLabel *>()) {
            if (label->text() == box->text())
                seen->labelPointSize = label->font().pointSizeF();
        }
        box->accept();
    });
}

} // namespace

class TestHelpWindow : public QObject
{
    Q_OBJECT

private:
    // Where the wizard looks for help in this process; created for a test and removed after.
    QString besideProgramFolder() const
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/help/")
                + helpLanguageFolder();
    }

    void removeBesideProgramHelp()
    {
        QFile::remove(besideProgramFolder() + QStringLiteral("/tarnwick.html"));
        QDir().rmdir(besideProgramFolder());
        QDir().rmdir(QCoreApplication::applicationDirPath() + QStringLiteral("/help"));
    }

private slots:
    void initTestCase() { TestSupport::applyTheme(); }

    void cleanup() { qDeleteAll(helpWindows()); }

    void cleanupTestCase() { removeBesideProgramHelp(); }

    void languageFolderForLocaleName_data()
    {
        QTest::addColumn<QString>("localeName");
        QTest::addColumn<QString>("folder");
        QTest::newRow("zh_TW") << "zh_TW"
                               << "cht";
        QTest::newRow("en_US") << "en_US"
                               << "enu";
        QTest::newRow("en_GB") << "en_GB"
                               << "enu";
        QTest::newRow("zh_CN") << "zh_CN"
                               << "enu";
        QTest::newRow("de_DE") << "de_DE"
                               << "enu";
        QTest::newRow("fr_FR") << "fr_FR"
                               << "enu";
        QTest::newRow("ja_JP") << "ja_JP"
                               << "enu";
        QTest::newRow("C locale") << "C"
                                  << "enu";
        QTest::newRow("lower-case country") << "zh_tw"
                                            << "enu";
    }

    void languageFolderForLocaleName()
    {
        QFETCH(QString, localeName);
        QFETCH(QString, folder);
        QCOMPARE(helpLanguageFolderFor(localeName), folder);
    }

    void languageFolderFollowsEnvironment_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("folder");
        QTest::newRow("zh_TW") << "zh_TW.UTF-8"
                               << "cht";
        QTest::newRow("fr_FR") << "fr_FR.UTF-8"
                               << "enu";
    }

    void languageFolderFollowsEnvironment()
    {
        // The system locale is read from the environment at start-up, so ask a fresh process.
        QFETCH(QString, locale);
        QFETCH(QString, folder);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LANG"), locale);
        env.insert(QStringLiteral("LC_ALL"), locale);
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    { QString::fromLatin1(printLanguageArgument) });
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), folder);
    }

    void windowShowsFileFromFolder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray page =
                "<html><head><meta charset=\"utf-8\"><style>h1 { color: #0079BC; }</style>"
                "</head><body><h1>Tarnwick \xe8\xaa\xaa\xe6\x98\x8e</h1><p>First page</p>"
                "</body></html>";
        QVERIFY(writeFile(dir.filePath(QStringLiteral("tarnwick.html")), page));

        HelpWindow window(QStringLiteral("Help"), dir.path(), QStringLiteral("tarnwick.html"));
        QVERIFY(window.parent() == nullptr);
        QVERIFY(window.isWindow());
        QCOMPARE(window.windowTitle(), QStringLiteral("Help"));
        QCOMPARE(window.size(), QSize(700, 500));
        const QString text = shownText(&window);
        QVERIFY2(text.contains(QStringLiteral("Tarnwick \u8aaa\u660e")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("First page")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("color")), qPrintable(text));

        // The window is not fixed to its first size.
        window.resize(900, 650);
        QCOMPARE(window.size(), QSize(900, 650));
    }

    void windowUsesTheBuildsView()
    {
        QTemporaryDir dir;
        HelpWindow window(QStringLiteral("Help"), dir.path(), QStringLiteral("tarnwick.html"));
#ifdef TARNWICK_HAVE_WEBKIT
        QVERIFY(window.findChild<QWebView *>());
#else
        QVERIFY(window.findChild<QTextBrowser *>());
#endif
    }

    void textStopsAtFirstNulByte()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(writeFile(dir.filePath(QStringLiteral("tarnwick.html")),
                          QByteArray("<p>before</p>\0<p>after</p>", 26)));
        HelpWindow window(QStringLiteral("Help"), dir.path(), QStringLiteral("tarnwick.html"));
        const QString text = shownText(&window);
        QVERIFY2(text.contains(QStringLiteral("before")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("after")), qPrintable(text));
    }

    void missingFileGivesBlankPage_data()
    {
        QTest::addColumn<QString>("subFolder");
        QTest::newRow("file missing") << "";
        QTest::newRow("language folder missing") << "cht";
    }

    void missingFileGivesBlankPage()
    {
        QFETCH(QString, subFolder);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = subFolder.isEmpty() ? dir.path() : dir.filePath(subFolder);
        HelpWindow window(QStringLiteral("Help"), folder, QStringLiteral("tarnwick.html"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(shownText(&window).trimmed(), QString());
    }

    void shippedPagesAreSelfContained_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("heading");
        QTest::newRow("enu") << "enu" << QStringLiteral("Tarnwick Help");
        QTest::newRow("cht") << "cht" << QStringLiteral("Tarnwick \u8aaa\u660e");
    }

    void shippedPagesAreSelfContained()
    {
        // The page is loaded without a base URL, so anything it referred to would be missing.
        QFETCH(QString, language);
        QFETCH(QString, heading);
        const QString folder = TestSupport::sourcePath(QStringLiteral("help/") + language);
        QFile file(folder + QStringLiteral("/tarnwick.html"));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QByteArray bytes = file.readAll();
        QTextCodec::ConverterState state;
        const QString source = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(),
                                                                            bytes.size(), &state);
        QCOMPARE(state.invalidChars, 0);
        QVERIFY(source.contains(QStringLiteral("<meta charset=\"utf-8\">")));
        const QRegularExpression external(
                QStringLiteral("<link|<img|<script|\\bsrc\\s*=|\\bhref\\s*=|url\\(|@import"),
                QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch found = external.match(source);
        QVERIFY2(!found.hasMatch(), qPrintable(found.captured(0)));

        HelpWindow window(QStringLiteral("Help"), folder, QStringLiteral("tarnwick.html"));
        const QString text = shownText(&window);
        QVERIFY2(text.contains(heading), qPrintable(text.left(200)));
        // The wizard's own captions, which the English page quotes as they stand.
        const QStringList captions{ "TCP Connection",
                                    "COM Port",
                                    "IP address:",
                                    "Port:",
                                    "Serial Port:",
                                    "Baud rate:",
                                    "Data bits",
                                    "Parity check:",
                                    "Stop bits:",
                                    "Flow control:",
                                    "RTS/CTS",
                                    "XON/XOFF",
                                    "Encoding:",
                                    "No Data",
                                    "Please set up rules to filter raw data.",
                                    "String used as Start of transaction",
                                    "Regular Expression used as",
                                    "Mark as linebreak",
                                    "Mark as ignored",
                                    "Mark as text(\"\")",
                                    "<CR><LF>",
                                    "<ESC>",
                                    "<DEL>",
                                    "Raw data",
                                    "Filtered data",
                                    "--/--",
                                    "Is this the format you would like to on-screen display?",
                                    "Your Transaction Device is compatible with Velmo Kestrix.",
                                    "Finish" };
        // The Chinese page names them as the Chinese interface shows them (tst_translation).
        if (language == QLatin1String("enu")) {
            for (const QString &caption : captions)
                QVERIFY2(text.contains(caption), qPrintable(caption));
        }
    }

    void helpButtonOpensOneWindowAndDoesNotReload()
    {
        QVERIFY(QDir().mkpath(besideProgramFolder()));
        const QString file = besideProgramFolder() + QStringLiteral("/tarnwick.html");
        QVERIFY(writeFile(file, "<html><body><p>Original help</p></body></html>"));

        Wizard wizard(nullptr);
        wizard.start();
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        auto *helpButton = wizard.findChild<VelmoHelpButton *>();
        QVERIFY(helpButton);

        QVERIFY(helpWindows().isEmpty());
        QTest::mouseClick(helpButton, Qt::LeftButton);
        QCOMPARE(helpWindows().size(), 1);
        HelpWindow *first = helpWindows().first();
        QVERIFY(first->isVisible());
        QVERIFY(first->parent() == nullptr);
        QCOMPARE(first->windowTitle(), QStringLiteral("Help"));
        QVERIFY(shownText(first).contains(QStringLiteral("Original help")));

        // Changed on disk while the window is open: a second click neither reloads nor duplicates.
        QVERIFY(writeFile(file, "<html><body><p>Changed help</p></body></html>"));
        first->resize(640, 420);
        QTest::mouseClick(helpButton, Qt::LeftButton);
        QCOMPARE(helpWindows().size(), 1);
        QCOMPARE(helpWindows().first(), first);
        QVERIFY(shownText(first).contains(QStringLiteral("Original help")));

        // Closing only hides it; the next click brings back the same window at its last size.
        first->close();
        QVERIFY(!first->isVisible());
        QCOMPARE(helpWindows().size(), 1);
        QTest::mouseClick(helpButton, Qt::LeftButton);
        QCOMPARE(helpWindows().size(), 1);
        QCOMPARE(helpWindows().first(), first);
        QVERIFY(first->isVisible());
        QCOMPARE(first->size(), QSize(640, 420));
        QVERIFY(shownText(first).contains(QStringLiteral("Original help")));
        QVERIFY(!shownText(first).contains(QStringLiteral("Changed help")));

        // Only a new wizard, with a help window of its own, would read the file again.
        removeBesideProgramHelp();
    }

    void helpButtonWithoutHelpFolderOpensBlankWindow()
    {
        removeBesideProgramHelp();
        Wizard wizard(nullptr);
        wizard.start();
        QTest::mouseClick(wizard.findChild<VelmoHelpButton *>(), Qt::LeftButton);
        QCOMPARE(helpWindows().size(), 1);
        QVERIFY(helpWindows().first()->isVisible());
        QCOMPARE(shownText(helpWindows().first()).trimmed(), QString());
    }

    void infoButtonShowsAboutBox()
    {
        Wizard wizard(nullptr);
        wizard.start();
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        auto *infoButton = wizard.findChild<VelmoInfoButton *>();
        QVERIFY(infoButton);
        const QSize buttonSizeBefore = infoButton->size();
        QLabel *pageLabel = wizard.findChild<QLabel *>();
        QVERIFY(pageLabel);
        const QFont pageLabelFontBefore = pageLabel->font();

        // Every opening shows the same box with the same 10-point text.
        for (int opening = 0; opening < 2; ++opening) {
            AboutBoxSeen seen;
            closeAboutBoxSoon(&seen);
            QTest::mouseClick(infoButton, Qt::LeftButton);
            QVERIFY(seen.found);
            QCOMPARE(seen.title, QStringLiteral("Tarnwick"));
            QCOMPARE(seen.text,
                     QStringLiteral("<H3>Tarnwick Version 1.0.0-0004</H3>"
                                    "<p>Copyright (C) 2018 Velmo Kestrix. All rights reserved."));
            QCOMPARE(seen.boxPointSize, 10.0);
            QCOMPARE(seen.labelPointSize, 10.0);
        }
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(infoButton->size(), buttonSizeBefore);
        QCOMPARE(pageLabel->font(), pageLabelFontBefore);
    }

    void aboutBoxFillsEachPieceOnce()
    {
        // A placeholder inside a piece is shown as it stands, and the year reaches the notice.
        QWidget parent;
        parent.setStyleSheet(QStringLiteral("QLabel { color: red }"));
        AboutBoxSeen seen;
        closeAboutBoxSoon(&seen);
        showAboutBox(&parent, QStringLiteral("Probe %2"), QStringLiteral("9.9"),
                     QStringLiteral("1999"));
        QVERIFY(seen.found);
        QCOMPARE(seen.title, QStringLiteral("Probe %2"));
        QCOMPARE(seen.text,
                 QStringLiteral("<H3>Probe %2 Version 9.9</H3>"
                                "<p>Copyright (C) 1999 Velmo Kestrix. All rights reserved."));
        QCOMPARE(seen.labelPointSize, 10.0);
        // The box's sheet replaces whatever sheet the parent had.
        QVERIFY(!parent.styleSheet().contains(QStringLiteral("red")));
    }
};

int main(int argc, char *argv[])
{
    // Child mode for languageFolderFollowsEnvironment: report the folder for this environment.
    if (argc == 2 && qstrcmp(argv[1], printLanguageArgument) == 0) {
        std::fputs(helpLanguageFolder().toUtf8().constData(), stdout);
        return 0;
    }
    QTEST_SET_MAIN_SOURCE_PATH
    return TestSupport::runTests<TestHelpWindow>(argc, argv);
}

#include "tst_helpwindow.moc"
