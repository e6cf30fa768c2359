// SPDX-License-Identifier: Apache-2.0
// Keeping what a device sent: the views' context menu saves the received bytes to a file, and
// the sample device replays such a file to the same transactions.

#include "model/filterrule.h"
#include "wizard/wizardmodel.h"
#include "pages/retrievedatapage.h"
#include "pages/tcpinfopage.h"
#include "model/notation.h"
#include "panels/livetextview.h"
#include "panels/rawdatapanel.h"
#include "support/modeltesting.h"
#include "support/loopback.h"
#include "support/paths.h"
#include "support/rulesets.h"
#include "support/testmain.h"
#include "support/theme.h"
#include "support/wizarddriver.h"
#include "widgets/receiveddatamenu.h"
#include "widgets/savetofile.h"
#include "wizard/wizard.h"
#include "wizard/wizardbuttonbar.h"
#include "wizard/wizardflow.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

namespace {

// What a register's printer port sends, with what breaks naive text handling mixed in: NUL
// bytes, bytes that are not UTF-8 (a lone continuation byte, an overlong form, 0xFF, a sequence
// cut short), CR LF and every byte value once.
QByteArray awkwardStream()
{
    QByteArray data;
    for (int store = 0; store < 3; ++store) {
        data += "\x1b@STORE " + QByteArray::number(store) + "\r\n";
        static const char cafe[] = "Caf\xc3\xa9 \x00\x00 2.50\r\n";
        data += QByteArray(cafe, sizeof(cafe) - 1);
        data += "bad \x80 \xc0\xaf \xff\xfe \xe2\x82\r\n";
        data += "TOTAL 2.50\r\n\x1d"
                "VA\x03";
    }
    for (int i = 0; i < 256; ++i)
        data += char(i);
    data += "\x1b@last receipt, still open \xe2\x82";
    return data;
}

FilterRule receiptMarkers()
{
    using namespace TestSupport;
    return ruleSet({ marker(MarkerUsage::Start, fromNotation(QStringLiteral("<ESC>@"))),
                     marker(MarkerUsage::End, fromNotation(QStringLiteral("<GS>VA<ETX>"))),
                     marker(MarkerUsage::Canceled, QStringLiteral("bad \\S+"),
                            MatchType::RegularExpression) },
                   { rule(RuleAction::Linebreak, fromNotation(QStringLiteral("<CR><LF>"))) });
}

using TestSupport::readAllOf;

QAbstractScrollArea *textViewIn(QWidget *parent)
{
    for (QAbstractScrollArea *area : parent->findChildren<QAbstractScrollArea *>()) {
        if (qobject_cast<LiveTextView *>(area))
            return area;
    }
    return nullptr;
}

QString textOf(QAbstractScrollArea *view)
{
    if (auto *live = qobject_cast<LiveTextView *>(view))
        return live->toPlainText();
    return QString();
}

// Opens the view's context menu as a right click does: a context-menu event on its viewport.
QMenu *openContextMenu(QAbstractScrollArea *view)
{
    QWidget *viewport = view->viewport();
    const QPoint pos(20, 20);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
    QApplication::sendEvent(viewport, &event);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    return menu && menu->isVisible() ? menu : nullptr;
}

QStringList actionTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            texts << action->text();
    }
    return texts;
}

QAction *actionNamed(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Chooses an item as the user does: a click on it in the open menu.
void clickItem(QMenu *menu, QAction *action)
{
    QTest::mouseMove(menu, menu->actionGeometry(action).center());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

// Answers every message box that opens, as the user does with a click on its button, and keeps
// what each said.
class MessageBoxAnswerer : public QObject
{
public:
    MessageBoxAnswerer()
    {
        connect(&timer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            icons << box->icon();
            texts << box->text();
            QTest::mouseClick(box->buttons().constFirst(), Qt::LeftButton);
        });
        timer.start(20);
    }

    QList<QMessageBox::Icon> icons;
    QStringList texts;

private:
    QTimer timer;
};

} // namespace

class TestReceivedData : public QObject
{
    Q_OBJECT

private:
    // A started wizard whose device is one end of a loopback pair; the other end plays the
    // device.
    struct Fixture
    {
        Wizard w{ nullptr };
        LoopbackPair link;

        bool open()
        {
            w.resize(800, 600);
            w.show();
            if (!QTest::qWaitForWindowExposed(&w))
                return false;
            w.start();
            // As chosen on the retrieve page, which the raw panel's tests skip.
            w.model()->setEncoding("UTF-8");
            if (!link.open())
                return false;
            w.setDevice(link.client);
            return true;
        }

        // Sends the stream in uneven pieces and waits until the model has all of it.
        bool receive(const QByteArray &bytes)
        {
            const qint64 before = w.model()->data().size();
            for (int at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 3 % 97 + 1)
                link.send(bytes.mid(at, piece));
            return QTest::qWaitFor(
                    [&] { return w.model()->data().size() == before + bytes.size(); }, 10000);
        }

        QAbstractScrollArea *showView(WizardFlow::Page which)
        {
            w.pageFlow()->goTo(which);
            QWidget *page = w.page(which);
            if (!page)
                return nullptr;
            QWidget *holder = page;
            if (which == WizardFlow::DataDefinition)
                holder = page->findChild<RawDataPanel *>();
            return holder ? textViewIn(holder) : nullptr;
        }
    };

    // The two views that show received data.
    static void views_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("retrieve page") << int(WizardFlow::RetrieveData);
        QTest::newRow("raw panel") << int(WizardFlow::DataDefinition);
    }

    QTemporaryDir dir;
    QString chosenName;
    int chooserCalls = 0;

private slots:
    void initTestCase()
    {
        TestSupport::applyTheme();
        QVERIFY(dir.isValid());
    }

    void cleanupTestCase()
    {
        // The temporary folder can only go once its locked folders are writable again.
        for (const char *locked : { "read-only", "locked-with-file" }) {
            const QString path = dir.filePath(QLatin1String(locked));
            if (QFileInfo::exists(path))
                QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    void init()
    {
        chosenName.clear();
        chooserCalls = 0;
        // The file dialog is the one part not driven: the test names the file it would return.
        setSaveFileNameChooser([this](QWidget *, const QString &caption, const QString &suggested,
                                      const QString &) {
            ++chooserCalls;
            if (caption != QLatin1String("Save Received Data")
                && caption != QLatin1String("Save Settings"))
                return QString();
            if (!QFileInfo(suggested).isAbsolute())
                return QString();
            return chosenName;
        });
    }

    void cleanup() { setSaveFileNameChooser({}); }

    void menuCopiesAndSelects_data() { views_data(); }
    void menuCopiesAndSelects()
    {
        QFETCH(int, page);
        Fixture f;
        QVERIFY(f.open());
        QAbstractScrollArea *view = f.showView(WizardFlow::Page(page));
        QVERIFY(view);

        // Nothing received: nothing to copy, select or save.
        QMenu *menu = openContextMenu(view);
        QVERIFY(menu);
        QCOMPARE(actionTexts(menu),
                 (QStringList{ "Copy", "Select All", "Show Bytes", "Save Received Data…" }));
        for (const QAction *action : menu->actions()) {
            QVERIFY2(!action->isEnabled() || action->isSeparator()
                             || action->text() == QLatin1String("Show Bytes"),
                     qPrintable(action->text()));
        }
        menu->close();

        QVERIFY(f.receive(QByteArray("\x1b@STORE 7\r\nCoffee 3.50\r\n")));
        // Views may gather arrivals into one rendering.
        QTRY_VERIFY(textOf(view).contains(QStringLiteral("Coffee 3.50")));
        menu = openContextMenu(view);
        QVERIFY(menu);
        QVERIFY(!actionNamed(menu, QStringLiteral("Copy"))->isEnabled());
        QVERIFY(actionNamed(menu, QStringLiteral("Save Received Data…"))->isEnabled());
        QVERIFY2(actionNamed(menu, QStringLiteral("Select All"))->isEnabled(),
                 qPrintable(textOf(view)));
        clickItem(menu, actionNamed(menu, QStringLiteral("Select All")));
        QTRY_VERIFY(!menu->isVisible());

        QApplication::clipboard()->clear();
        menu = openContextMenu(view);
        QVERIFY(menu);
        QAction *copy = actionNamed(menu, QStringLiteral("Copy"));
        QVERIFY(copy->isEnabled());
        clickItem(menu, copy);
        QTRY_VERIFY(!menu->isVisible());
        // What is copied is the text as shown, the control characters as the view shows them.
        const QString copied = QApplication::clipboard()->text();
        QCOMPARE(copied, textOf(view));
        QVERIFY(copied.contains(QStringLiteral("Coffee 3.50")));
        QCOMPARE(chooserCalls, 0);
    }

    void savesTheReceivedBytesExactly_data() { views_data(); }
    void savesTheReceivedBytesExactly()
    {
        QFETCH(int, page);
        Fixture f;
        QVERIFY(f.open());
        QAbstractScrollArea *view = f.showView(WizardFlow::Page(page));
        QVERIFY(view);
        const QByteArray sent = awkwardStream();
        QVERIFY(f.receive(sent));

        chosenName = dir.filePath(QStringLiteral("capture-%1.bin").arg(page));
        MessageBoxAnswerer answerer;
        QMenu *menu = openContextMenu(view);
        QVERIFY(menu);
        clickItem(menu, actionNamed(menu, QStringLiteral("Save Received Data…")));
        QTRY_COMPARE(chooserCalls, 1);
        QTRY_VERIFY(QFile::exists(chosenName));
        // The bytes as they came off the wire, not their decoding.
        const QByteArray saved = readAllOf(chosenName);
        QCOMPARE(saved.size(), sent.size());
        QCOMPARE(saved, sent);
        QVERIFY(saved.contains('\0'));
        // A complete capture is saved without a word.
        QTest::qWait(100);
        QCOMPARE(answerer.texts, QStringList());
        // Only the file itself is left behind, with its arrival times beside it: the offsets
        // lie in the capture and go up, the times start at 0.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
                 (QStringList{ QFileInfo(chosenName).fileName(),
                               QFileInfo(chosenName).fileName() + QStringLiteral(".times") }));
        const QList<QByteArray> times =
                readAllOf(chosenName + QStringLiteral(".times")).trimmed().split('\n');
        QVERIFY(!times.isEmpty());
        QCOMPARE(times.first(), QByteArray("0 0"));
        qint64 previous = -1;
        for (const QByteArray &line : times) {
            const qint64 offset = line.split(' ').value(0).toLongLong();
            QVERIFY(offset > previous && offset < sent.size());
            previous = offset;
        }
        QFile::remove(chosenName);
        QFile::remove(chosenName + QStringLiteral(".times"));
    }

    void failedSaveSaysWhyAndLeavesNoFile_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("applicable");

        const QString missing = dir.filePath(QStringLiteral("no such folder/capture.bin"));
        QTest::newRow("folder does not exist") << missing << QStringLiteral("No such file") << true;

        const QString plainFile = dir.filePath(QStringLiteral("plain-file"));
        QFile file(plainFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QTest::newRow("folder is a file") << plainFile + QStringLiteral("/capture.bin")
                                          << QStringLiteral("Not a directory") << true;

        // Root may write into any folder, whatever its mode says; the row counts only where the
        // mode holds.
        const QString locked = dir.filePath(QStringLiteral("read-only"));
        QVERIFY(QDir().mkpath(locked));
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
        QTest::newRow("folder without write permission")
                << locked + QStringLiteral("/capture.bin") << QStringLiteral("Permission denied")
                << (::access(QFile::encodeName(locked).constData(), W_OK) != 0);

        // The kernel's sysfs refuses new files to everyone, root included.
        QTest::newRow("sysfs, refused to root too")
                << QStringLiteral("/sys/tarnwick-capture.bin") << QString()
                << (QStorageInfo(QStringLiteral("/sys")).fileSystemType() == "sysfs");
    }

    void failedSaveSaysWhyAndLeavesNoFile()
    {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        QFETCH(bool, applicable);
        if (!applicable)
            QSKIP("this user may write there");

        Fixture f;
        QVERIFY(f.open());
        QAbstractScrollArea *view = f.showView(WizardFlow::RetrieveData);
        QVERIFY(view);
        QVERIFY(f.receive(awkwardStream()));

        const QString folder = QFileInfo(target).path();
        const QStringList before =
                QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
        chosenName = target;
        MessageBoxAnswerer answerer;
        QMenu *menu = openContextMenu(view);
        QVERIFY(menu);
        clickItem(menu, actionNamed(menu, QStringLiteral("Save Received Data…")));
        QTRY_COMPARE(answerer.texts.size(), 1);

        QCOMPARE(answerer.icons.constFirst(), QMessageBox::Warning);
        const QString message = answerer.texts.constFirst();
        QVERIFY2(message.contains(QDir::toNativeSeparators(target)), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("The file was not written.")),
                 qPrintable(message));
        QVERIFY2(message.contains(reason, Qt::CaseInsensitive), qPrintable(message));
        // The line that gives the reason says something beyond the file name.
        QVERIFY2(message.section(QLatin1Char('\n'), 1, 1).trimmed().size() > 3,
                 qPrintable(message));

        QVERIFY(!QFileInfo::exists(target));
        // No temporary file is left beside it either.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), before);
        QTest::qWait(100);
        QCOMPARE(answerer.texts.size(), 1);
    }

    void failedSaveKeepsAnEarlierFile()
    {
        const QString locked = dir.filePath(QStringLiteral("locked-with-file"));
        QVERIFY(QDir().mkpath(locked));
        const QString target = locked + QStringLiteral("/capture.bin");
        QString why;
        QVERIFY(writeWholeFile(target, "the earlier capture", &why));
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
        if (::access(QFile::encodeName(locked).constData(), W_OK) == 0)
            QSKIP("this user may write there");

        QVERIFY(!writeWholeFile(target, awkwardStream(), &why));
        QVERIFY(!why.isEmpty());
        QCOMPARE(readAllOf(target), QByteArray("the earlier capture"));
        QCOMPARE(QDir(locked).entryList(QDir::Files | QDir::Hidden), QStringList{ "capture.bin" });
    }

    // A disk that fills up during the save: a small file system of its own (a tmpfs mounted
    // for the test, which needs root), so the real disk is never filled. Small captures fill
    // it in the buffer flushed by the commit, large ones in the write itself.
    void fullDiskSaysNoSpace_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("larger than the disk") << 1024 * 1024;
        QTest::newRow("the disk's last bytes") << 70 * 1024;
    }

    void fullDiskSaysNoSpace()
    {
        QFETCH(int, size);
        const QString mountPoint = dir.filePath(QStringLiteral("small-disk"));
        QVERIFY(QDir().mkpath(mountPoint));
        QProcess mount;
        mount.start(QStringLiteral("mount"),
                    { QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                      QStringLiteral("size=64k"), QStringLiteral("tmpfs"), mountPoint });
        if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit
            || mount.exitCode() != 0)
            QSKIP("a small tmpfs cannot be mounted here (needs root)");
        struct Unmount
        {
            QString path;
            ~Unmount() { QProcess::execute(QStringLiteral("umount"), { path }); }
        } unmount{ mountPoint };

        const QString target = mountPoint + QStringLiteral("/capture.bin");
        QString why;
        QVERIFY(!writeWholeFile(target, QByteArray(size, 'x'), &why));
        QVERIFY2(why.contains(QStringLiteral("No space left on device")), qPrintable(why));
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(QDir(mountPoint)
                         .entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                    | QDir::NoDotAndDotDot),
                 QStringList());
    }

    void cancelledDialogWritesNothing()
    {
        Fixture f;
        QVERIFY(f.open());
        QAbstractScrollArea *view = f.showView(WizardFlow::RetrieveData);
        QVERIFY(f.receive("some bytes"));
        chosenName.clear();
        const QStringList before =
                QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        MessageBoxAnswerer answerer;
        QMenu *menu = openContextMenu(view);
        QVERIFY(menu);
        clickItem(menu, actionNamed(menu, QStringLiteral("Save Received Data…")));
        QTRY_COMPARE(chooserCalls, 1);
        QTest::qWait(100);
        QCOMPARE(answerer.texts, QStringList());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }

    void viewOfItsOwnTextToldOfDiscardedBytes()
    {
        // Where older bytes were already dropped, the file holds what is kept and the user
        // is told so.
        LiveTextView edit(LiveTextView::PlainText, nullptr);
        edit.setText(QStringLiteral("kept text"));
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        ReceivedDataMenu::attach(&edit, [] {
            return ReceivedDataMenu::Capture{ QByteArray("kept\0bytes", 10), 12345, QByteArray() };
        });
        chosenName = dir.filePath(QStringLiteral("kept.bin"));
        MessageBoxAnswerer answerer;
        QMenu *menu = openContextMenu(&edit);
        QVERIFY(menu);
        QCOMPARE(actionTexts(menu), (QStringList{ "Copy", "Select All", "Save Received Data…" }));
        clickItem(menu, actionNamed(menu, QStringLiteral("Save Received Data…")));
        QTRY_COMPARE(answerer.texts.size(), 1);
        QCOMPARE(readAllOf(chosenName), QByteArray("kept\0bytes", 10));
        QCOMPARE(answerer.icons.constFirst(), QMessageBox::Information);
        const QString message = answerer.texts.constFirst();
        QVERIFY2(message.contains(QLocale().toString(10))
                         && message.contains(QLocale().toString(12345)),
                 qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("discarded")), qPrintable(message));
        QFile::remove(chosenName);
    }

    // Past the model's memory cap the oldest bytes are gone: the file holds the bytes kept, and
    // the user is told how many are missing.
    void capturePastTheCapHoldsWhatIsKept_data() { views_data(); }
    void capturePastTheCapHoldsWhatIsKept()
    {
        QFETCH(int, page);
        Fixture f;
        QVERIFY(f.open());
        ModelTestAccess::setDataCap(f.w.model()->core(), 4096);
        QAbstractScrollArea *view = f.showView(WizardFlow::Page(page));
        QVERIFY(view);
        QByteArray sent;
        while (sent.size() < 20000)
            sent += awkwardStream();
        for (int at = 0; at < sent.size(); at += 1000) {
            const QByteArray piece = sent.mid(at, 1000);
            f.link.send(piece);
            QVERIFY(QTest::qWaitFor(
                    [&] { return f.w.model()->bytesReceived() == at + piece.size(); }, 10000));
        }
        const QByteArray kept = f.w.model()->data();
        const qint64 discarded = f.w.model()->bytesDiscarded();
        QVERIFY(discarded > 0);
        QCOMPARE(qint64(kept.size()) + discarded, qint64(sent.size()));
        QVERIFY(sent.endsWith(kept));

        chosenName = dir.filePath(QStringLiteral("capped-%1.bin").arg(page));
        MessageBoxAnswerer answerer;
        QMenu *menu = openContextMenu(view);
        QVERIFY(menu);
        clickItem(menu, actionNamed(menu, QStringLiteral("Save Received Data…")));
        QTRY_COMPARE(answerer.texts.size(), 1);
        QCOMPARE(readAllOf(chosenName), kept);
        QCOMPARE(answerer.icons.constFirst(), QMessageBox::Information);
        const QString message = answerer.texts.constFirst();
        QVERIFY2(message.contains(QLocale().toString(kept.size())), qPrintable(message));
        QVERIFY2(message.contains(QLocale().toString(discarded)), qPrintable(message));
        QFile::remove(chosenName);
    }

    // Save at the counter, replay at the desk: the capture served by the sample device reaches
    // a second wizard as the same bytes and is cut into the same transactions.
    void replayedCaptureCutsTheSameTransactions()
    {
        Fixture counter;
        QVERIFY(counter.open());
        QAbstractScrollArea *view = counter.showView(WizardFlow::RetrieveData);
        QVERIFY(view);
        const QByteArray sent = awkwardStream();
        QVERIFY(counter.receive(sent));

        chosenName = dir.filePath(QStringLiteral("counter.bin"));
        QMenu *menu = openContextMenu(view);
        QVERIFY(menu);
        clickItem(menu, actionNamed(menu, QStringLiteral("Save Received Data…")));
        QTRY_VERIFY(QFile::exists(chosenName));
        QCOMPARE(readAllOf(chosenName), sent);

        QProcess device;
        device.start(TestSupport::sampleDeviceProgram(),
                     { QStringLiteral("--file"), chosenName, QStringLiteral("--listen"),
                       QStringLiteral("127.0.0.1:0"), QStringLiteral("--hold"),
                       QStringLiteral("--chunk"), QStringLiteral("7"), QStringLiteral("--interval"),
                       QStringLiteral("0") });
        QVERIFY(device.waitForStarted(10000));
        QVERIFY(QTest::qWaitFor([&] { return device.canReadLine(); }, TestSupport::Patience));
        const QString line = QString::fromLocal8Bit(device.readLine());
        const QRegularExpressionMatch listening =
                QRegularExpression(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"))
                        .match(line);
        QVERIFY2(listening.hasMatch(), qPrintable(line));

        // At the desk: the wizard connects to 127.0.0.1 through its TCP page.
        Wizard desk(nullptr);
        QVERIFY(TestSupport::openConnectionPage(desk, TestSupport::Connection::Tcp));
        QVERIFY(TestSupport::fillTcpPage(desk, QStringLiteral("127.0.0.1"), listening.captured(1)));
        QVERIFY(TestSupport::press(desk, WizardButtonBar::Next));
        QVERIFY(qobject_cast<RetrieveDataPage *>(desk.currentPage()));
        QTRY_COMPARE_WITH_TIMEOUT(desk.model()->data().size(), sent.size(), TestSupport::Patience);
        QCOMPARE(desk.model()->data(), sent);
        // The held line is not closed, so the wizard does not reconnect and get it all again.
        QTest::qWait(1500);
        QCOMPARE(desk.model()->data().size(), sent.size());

        counter.w.model()->setFilterRule(receiptMarkers());
        desk.model()->setFilterRule(receiptMarkers());
        const QList<TransactionText> original = counter.w.model()->transactionList();
        const QList<TransactionText> replayed = desk.model()->transactionList();
        QVERIFY(original.size() >= 4);
        QCOMPARE(replayed.size(), original.size());
        for (int i = 0; i < original.size(); ++i) {
            QCOMPARE(replayed.at(i).leadingText, original.at(i).leadingText);
            QCOMPARE(replayed.at(i).startMarker, original.at(i).startMarker);
            QCOMPARE(replayed.at(i).body, original.at(i).body);
            QCOMPARE(replayed.at(i).endMarker, original.at(i).endMarker);
            QCOMPARE(replayed.at(i).trailingText, original.at(i).trailingText);
        }
        QCOMPARE(original.at(0).endMarker, QStringLiteral("bad \uFFFD"));

        desk.releaseDevice();
        device.kill();
        device.waitForFinished(5000);
    }
};

TARNWICK_TEST_MAIN(TestReceivedData)

#include "tst_receiveddata.moc"
