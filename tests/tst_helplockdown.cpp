// SPDX-License-Identifier: Apache-2.0
#include "app/helpview.h"
#include "app/helpwindow.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#ifdef TARNWICK_HAVE_WEBKIT
#  include <QWebElement>
#  include <QWebFrame>
#  include <QWebPage>
#  include <QWebSettings>
#else
#  include <QTextBlock>
#  include <QTextBrowser>
#  include <QTextCursor>
#  include <QTextDocument>
#endif

namespace {

// An image counts as loaded when it has exactly this size, so the size should be one that a
// placeholder for a refused image would not have by chance.
const QSize imageSize(53, 41);

// False if the file cannot be opened or not all bytes are accepted. The file is closed on return,
// so the content is on disk before a view reads it.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(bytes) == bytes.size();
}

} // namespace

// A help folder whose page tries everything a page written by someone else might try: scripts,
// plugins, network loads, files outside the folder, redirects, links, frames and forms.
class TestHelpLockdown : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir root;
    // Sibling folders under root, so that "help/../outside" names a file that really exists and a
    // refusal cannot be put down to a missing file.
    QString help;
    QString outside;
    QTcpServer server;
    // Counts connections to the local server from any source. The tests that show a window reset
    // it first, as the object is shared.
    int remoteConnections = 0;

    QString fileUrl(const QString &path) const { return QUrl::fromLocalFile(path).toString(); }

    // Needs the folder paths to be set and the server to be listening, because their URLs and the
    // port are written into the page.
    QByteArray hostilePage() const
    {
        const QString remote = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
        QString page = QStringLiteral(
                "<html><head>"
                "<meta http-equiv=\"refresh\" content=\"0; url=HELP/second.html\">"
                "<link rel=\"stylesheet\" href=\"REMOTE/style.css\">"
                "</head><body>"
                "<p id=\"marker\">FIRST PAGE</p>"
                "<script>document.getElementById('marker').setAttribute('data-script', 'ran');"
                "document.title = 'scripted';</script>"
                "<p><img id=\"inside\" src=\"HELP/inside.png\"></p>"
                "<p><img id=\"outside\" src=\"OUTSIDE/outside.png\"></p>"
                "<p><img id=\"dotdot\" src=\"HELP/../outside/outside.png\"></p>"
                "<p><img id=\"link\" src=\"HELP/link.png\"></p>"
                "<p><img id=\"remote\" src=\"REMOTE/remote.png\"></p>"
                "<iframe id=\"frame\" src=\"HELP/second.html\"></iframe>"
                "<object id=\"plugin\" type=\"application/x-shockwave-flash\" "
                "data=\"HELP/movie.swf\"></object>"
                "<p><a id=\"follow\" href=\"HELP/second.html\">FOLLOW ME</a></p>"
                "<form action=\"REMOTE/submit\" method=\"get\"><input id=\"send\" type=\"submit\" "
                "value=\"SEND\"></form>"
                "</body></html>");
        // The replacement is case-sensitive: only the capital placeholders change, while ids such
        // as "outside" and "remote" stay as the tests look them up.
        page.replace(QLatin1String("HELP"), fileUrl(help));
        page.replace(QLatin1String("OUTSIDE"), fileUrl(outside));
        page.replace(QLatin1String("REMOTE"), remote);
        return page.toUtf8();
    }

    // Shows the help window and gives its view (null if it never shows).
    static HelpView *showHelp(HelpWindow &window)
    {
        // The view is a child found inside the window, so the pointer is valid only as long as the
        // caller's window exists.
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return nullptr;
        return window.findChild<HelpView *>();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        help = root.filePath(QStringLiteral("help"));
        outside = root.filePath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(help));
        QVERIFY(QDir().mkpath(outside));
        // The same picture is saved inside and outside the folder, so the location is the only
        // difference between the image that must load and those that must not.
        QImage image(imageSize, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(QDir(help).filePath(QStringLiteral("inside.png"))));
        QVERIFY(image.save(QDir(outside).filePath(QStringLiteral("outside.png"))));
        // A link inside the folder that leads out of it.
        QVERIFY(QFile::link(QDir(outside).filePath(QStringLiteral("outside.png")),
                            QDir(help).filePath(QStringLiteral("link.png"))));
        QVERIFY(writeFile(QDir(help).filePath(QStringLiteral("second.html")),
                          "<html><body><p>SECOND PAGE</p></body></html>"));
        // Port 0 lets the system pick a free one, so parallel runs do not collide.
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the loop takes them until
            // none is left. Each is counted and dropped without an answer.
            while (QTcpSocket *peer = server.nextPendingConnection()) {
                ++remoteConnections;
                peer->abort();
                peer->deleteLater();
            }
        });
        // Comes last because the page contains the server's port, which is known only after
        // listen().
        QVERIFY(writeFile(QDir(help).filePath(QStringLiteral("tarnwick.html")), hostilePage()));
    }

    void onlyFilesInsideTheFolderMayLoad_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("inside") << "help/inside.png" << true;
        QTest::newRow("outside") << "outside/outside.png" << false;
        // The path begins with the help folder but leaves it again, so comparing the unresolved
        // text of the path would not be enough.
        QTest::newRow("dot dot") << "help/../outside/outside.png" << false;
        // By name the link lies in the folder; only following it to its target shows that it leads
        // out.
        QTest::newRow("link out") << "help/link.png" << false;
        // Being inside means being a file below the folder: the folder itself is refused, and so
        // is a path in it where nothing exists.
        QTest::newRow("the folder itself") << "help" << false;
        QTest::newRow("missing") << "help/missing.png" << false;
    }

    void onlyFilesInsideTheFolderMayLoad()
    {
        QFETCH(QString, relative);
        QFETCH(bool, allowed);
        HelpView view(help, nullptr);
        QCOMPARE(view.mayLoad(QUrl::fromLocalFile(root.filePath(relative))), allowed);
        // Other schemes are refused whatever their path looks like, including Qt's own resources.
        QVERIFY(!view.mayLoad(QUrl(QStringLiteral("http://127.0.0.1/help/inside.png"))));
        QVERIFY(!view.mayLoad(QUrl(QStringLiteral("qrc:/gui/style.qss"))));
    }

#ifdef TARNWICK_HAVE_WEBKIT
    void webViewRunsAndFetchesNothingForeign()
    {
        remoteConnections = 0;
        HelpWindow window(QStringLiteral("Help"), help, QStringLiteral("tarnwick.html"));
        HelpView *view = showHelp(window);
        QVERIFY(view);
        QWebFrame *frame = view->page()->mainFrame();

        // What the folder holds does load.
        QTRY_COMPARE(frame->findFirstElement(QStringLiteral("#inside")).geometry().size(),
                     imageSize);
        // Time for the redirect, the frame and the remote loads to have happened if they could.
        QTest::qWait(1500);

        QWebElement marker = frame->findFirstElement(QStringLiteral("#marker"));
        QCOMPARE(marker.toPlainText(), QStringLiteral("FIRST PAGE"));
        // The page's script would have set this attribute and the title, so their absence shows
        // that it did not run.
        QVERIFY(!marker.hasAttribute(QStringLiteral("data-script")));
        QVERIFY(view->title() != QLatin1String("scripted"));
        // Meaningful only after the wait above: right after showing the window, even an image on
        // its way would not have its size yet.
        for (const char *id : { "#outside", "#dotdot", "#link", "#remote" })
            QVERIFY2(frame->findFirstElement(QLatin1String(id)).geometry().size() != imageSize, id);
        // second.html lies inside the folder, so this is about frames as such: the frame element
        // may exist, but its page must not be loaded.
        for (QWebFrame *child : frame->childFrames())
            QVERIFY(!child->toPlainText().contains(QStringLiteral("SECOND PAGE")));
        QVERIFY(view->settings()->testAttribute(QWebSettings::JavascriptEnabled) == false);
        QVERIFY(view->settings()->testAttribute(QWebSettings::PluginsEnabled) == false);
        QVERIFY(view->settings()->testAttribute(QWebSettings::JavaEnabled) == false);

        // A click on the link and on the form's button goes nowhere.
        const QPoint link = frame->findFirstElement(QStringLiteral("#follow")).geometry().center();
        // Element geometry is relative to the document and the click to the widget, so the scroll
        // position is subtracted.
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, link - frame->scrollPosition());
        const QPoint send = frame->findFirstElement(QStringLiteral("#send")).geometry().center();
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, send - frame->scrollPosition());
        QTest::qWait(500);
        QVERIFY(frame->toPlainText().contains(QStringLiteral("FIRST PAGE")));
        QVERIFY(!frame->toPlainText().contains(QStringLiteral("SECOND PAGE")));
        // The URL is empty while the original page is shown; following the link or sending the
        // form would have put the target's address here.
        QCOMPARE(frame->url(), QUrl());
        // Covers the style sheet, the remote image and the form together, since all of them point
        // at the local server.
        QCOMPARE(remoteConnections, 0);
    }
#else
    void textBrowserFetchesNothingForeign()
    {
        remoteConnections = 0;
        HelpWindow window(QStringLiteral("Help"), help, QStringLiteral("tarnwick.html"));
        HelpView *view = showHelp(window);
        QVERIFY(view);
        QTextDocument *document = view->document();
        QVERIFY(view->toPlainText().contains(QStringLiteral("FIRST PAGE")));

        // Asks the document as its layout would. An answer that is not an image turns into a null
        // QImage, so the check on inside.png is what gives the null results after it their
        // meaning.
        auto image = [&](const QString &path) {
            return document->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(path))
                    .value<QImage>();
        };
        QCOMPARE(image(QDir(help).filePath(QStringLiteral("inside.png"))).size(), imageSize);
        QVERIFY(image(QDir(outside).filePath(QStringLiteral("outside.png"))).isNull());
        QVERIFY(image(QDir(help).filePath(QStringLiteral("link.png"))).isNull());
        // The limit has to hold for other resource types too, here a style sheet, and not just for
        // images.
        QVERIFY(document->resource(QTextDocument::StyleSheetResource,
                                   QUrl(QStringLiteral("file:///etc/passwd")))
                        .toByteArray()
                        .isEmpty());

        // A click on the link opens nothing, neither here nor elsewhere.
        QTextCursor found = document->find(QStringLiteral("FOLLOW ME"));
        QVERIFY(!found.isNull());
        // Drops the selection and moves two characters into the link text, so that the click lands
        // on the link and not on its edge.
        found.setPosition(found.selectionStart() + 2);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->cursorRect(found).center());
        // Runs the event loop, without which neither a delayed navigation nor the server's
        // connection handler would get a turn before the checks.
        QTest::qWait(200);
        QCOMPARE(view->source(), QUrl());
        QVERIFY(view->toPlainText().contains(QStringLiteral("FIRST PAGE")));
        QVERIFY(!view->toPlainText().contains(QStringLiteral("SECOND PAGE")));
        QCOMPARE(remoteConnections, 0);
    }
#endif
};

TARNWICK_TEST_MAIN(TestHelpLockdown)
#include "tst_helplockdown.moc"
