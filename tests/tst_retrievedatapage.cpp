// SPDX-License-Identifier: Apache-2.0
#include "model/encodings.h"
#include "wizard/wizardmodel.h"
#include "pages/retrievedatapage.h"
#include "panels/livetextview.h"
#include "support/testmain.h"
#include "support/theme.h"
#include "support/wizarddriver.h"
#include "widgets/bgwidget.h"
#include "widgets/velmocombobox.h"
#include "wizard/wizard.h"
#include "wizard/wizardbuttonbar.h"
#include "wizard/wizardflow.h"

#include <QFormLayout>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextCodec>
#include <QtTest>

// Drives the retrieve data page inside a whole wizard and checks what the user would see. Bytes go
// in through the wizard's dataRead signal, or into the model before the page is opened, and come
// out as the text of the live view, decoded with the encoding chosen in the combo box. The view
// renders later than the bytes arrive, so the helpers wait for pending renders before the text is
// read. Each test that needs a wizard builds its own Fixture and must call open() first, because
// the widget pointers are null until then.
class TestRetrieveDataPage : public QObject
{
    Q_OBJECT

private:
    // A started wizard on the retrieve data page, reached as after a successful connection.
    struct Fixture
    {
        // Exists as soon as the fixture does, so a test can fill the model before open(). The
        // pointers below refer to widgets inside this wizard and must not be used after the
        // fixture is gone.
        Wizard w{ nullptr };
        RetrieveDataPage *page = nullptr;
        VelmoComboBox *encodings = nullptr;
        LiveTextView *area = nullptr;

        bool open()
        {
            if (!TestSupport::openWizard(w))
                return false;
            // Jumps straight to the page, so no connection is needed.
            w.pageFlow()->goTo(WizardFlow::RetrieveData);
            page = qobject_cast<RetrieveDataPage *>(w.page(WizardFlow::RetrieveData));
            if (!page)
                return false;
            // Takes the first child of each type, which relies on the page having one combo box
            // and one live view.
            encodings = page->findChild<VelmoComboBox *>();
            area = page->findChild<LiveTextView *>();
            return encodings && area;
        }

        void receive(const QByteArray &bytes)
        {
            // Emits the wizard's own signal, so the bytes take the path behind it and not a
            // shortcut into the view.
            emit w.dataRead(bytes);
            settle();
        }

        // The area renders within a frame of an arrival, not at once.
        static void settle()
        {
            // The counter is static, so it is not tied to this fixture's view. qWait() runs the
            // event loop, without which a delayed render would not happen. After five seconds the
            // wait just ends, and a render still missing shows up as a failed comparison in the
            // test.
            QElapsedTimer clock;
            clock.start();
            while (LiveTextView::pendingRenders() > 0 && clock.elapsed() < 5000)
                QTest::qWait(1);
        }

        QString text()
        {
            // Waits here too, since a change of encoding redraws the text without going through
            // receive().
            settle();
            return area->toPlainText();
        }

        bool choose(const QByteArray &name)
        {
            // Looks up the item's data, not its label, so the name must match as a QByteArray.
            // False means the running Qt offers no such encoding. Choosing the entry that is
            // already current returns true but signals no change.
            const int index = encodings->findData(name);
            if (index < 0)
                return false;
            encodings->setCurrentIndex(index);
            return true;
        }
    };

private slots:
    // Runs once before the first test.
    void initTestCase() { TestSupport::applyTheme(); }

    void encodingsAreThoseTheRunningQtKnows()
    {
        const QList<QByteArray> offeredNames = offeredEncodings();
        QCOMPARE(offeredNames.size(), 26);
        QCOMPARE(offeredNames.first(), QByteArray("UTF-8"));
        QCOMPARE(offeredNames.last(), QByteArray("EUC-KR"));
        const QList<QByteArray> available = RetrieveDataPage::availableEncodings();
        QVERIFY(!available.isEmpty());
        // The fixed order, with every name that has a codec and none that has not.
        int from = 0;
        for (const QByteArray &name : available) {
            const int at = offeredNames.indexOf(name, from);
            QVERIFY2(at >= 0, name.constData());
            QVERIFY2(QTextCodec::codecForName(name), name.constData());
            // The search goes on behind the last hit, which checks order and repeats in one pass:
            // a second UTF-8 would be sought from index 1 and not found.
            from = at + 1;
        }
        // The loop above covers only names that are listed. This one goes through all 26 and also
        // catches a name that has a codec but was left out.
        for (const QByteArray &name : offeredNames)
            QCOMPARE(available.contains(name), QTextCodec::codecForName(name) != nullptr);
        QCOMPARE(available.first(), QByteArray("UTF-8"));
    }

    void comboListsTheEncodingsAndStartsWithTheFirst()
    {
        Fixture f;
        QVERIFY(f.open());
        const QList<QByteArray> available = RetrieveDataPage::availableEncodings();
        QCOMPARE(f.encodings->count(), available.size());
        for (int i = 0; i < available.size(); ++i) {
            QCOMPARE(f.encodings->itemText(i), QString::fromLatin1(available.at(i)));
            const QVariant data = f.encodings->itemData(i);
            // The type is checked by itself because toByteArray() would convert a string as well,
            // while choose() searches for a byte array.
            QCOMPARE(int(data.type()), int(QVariant::ByteArray));
            QCOMPARE(data.toByteArray(), available.at(i));
        }
        QCOMPARE(f.encodings->currentText(), QStringLiteral("UTF-8"));
        // Set when the page was built, without the user touching the box.
        QCOMPARE(f.w.model()->encoding(), QByteArray("UTF-8"));
    }

    void layoutOfThePage()
    {
        Fixture f;
        QVERIFY(f.open());
        QCOMPARE(f.page->title(), QStringLiteral("Receive Raw Data"));
        auto *description = qobject_cast<QLabel *>(f.page->formLayout()->itemAt(0)->widget());
        QVERIFY(description);
        QCOMPARE(description->text(),
                 QStringLiteral("Please do at least one transaction on your Transaction Device. "
                                "The transaction data will be display in the Raw data area."));
        auto *content = qobject_cast<BgWidget *>(f.encodings->parentWidget());
        QVERIFY(content);
        QCOMPARE(content->parentWidget(), f.page);
        QCOMPARE(f.area->parentWidget(), content);
        QVERIFY(f.area->isReadOnly());
        QCOMPARE(f.area->size(), QSize(740, 181));
        QCOMPARE(f.encodings->width(), 300);
        auto *form = qobject_cast<QFormLayout *>(content->layout());
        QVERIFY(form);
        auto *label = qobject_cast<QLabel *>(form->labelForField(f.encodings));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Encoding:"));
        // A lower bound, unlike the exact sizes above, so a wider label still passes.
        QVERIFY(label->width() >= 185);
        QCOMPARE(form->contentsMargins(), QMargins(10, 10, 10, 10));

        const auto *bar = f.w.bar();
        // isVisible() is true only if the button and all its parents are shown, so these checks
        // need the open window and not just the right page.
        QVERIFY(bar->button(WizardButtonBar::Previous)->isVisible());
        QVERIFY(bar->button(WizardButtonBar::NoData)->isVisible());
        QVERIFY(bar->button(WizardButtonBar::Next)->isVisible());
        QVERIFY(!bar->button(WizardButtonBar::Finish)->isVisible());
    }

    void areaShowsWhatCameBeforeThePageAndAfter()
    {
        Fixture f;
        // Bytes that came before the page existed are decoded with its first encoding at once.
        f.w.model()->appendData("early ");
        QVERIFY(f.open());
        QCOMPARE(f.text(), QStringLiteral("early "));
        f.receive("late");
        QCOMPARE(f.text(), QStringLiteral("early late"));
    }

    void areaFollowsTheNewestDataUnlessTheUserScrolledUp()
    {
        Fixture f;
        QVERIFY(f.open());
        QScrollBar *bar = f.area->verticalScrollBar();
        QByteArray lines;
        for (int i = 0; i < 200; ++i)
            lines += "line " + QByteArray::number(i) + "\r\n";
        f.receive(lines);
        // Without a range to scroll, value and maximum would both be 0 and the next check would
        // pass without proving anything.
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        f.receive("more\r\n");
        QCOMPARE(bar->value(), bar->maximum());

        // Halfway up stands for a user reading older lines. The next arrival makes the range
        // longer, but the position must stay where it was.
        bar->setValue(bar->maximum() / 2);
        const int place = bar->value();
        f.receive("and more\r\n");
        QCOMPARE(bar->value(), place);
    }

    void textArrivingElsewhereIsShownOnReturn()
    {
        Fixture f;
        QVERIFY(f.open());
        f.receive("before ");
        f.w.pageFlow()->goTo(WizardFlow::NoData);
        f.receive("while away");
        // Goes back the way the wizard itself does, and the next check makes sure it ends on this
        // same page object before the text is read.
        emit f.w.previous();
        QCOMPARE(f.w.currentPage(), static_cast<WizardPage *>(f.page));
        QCOMPARE(f.text(), QStringLiteral("before while away"));
    }

    void choosingAnEncodingDecodesEverythingAgain_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QString>("text");

        QTest::newRow("latin-1") << QByteArray("Caf\xe9 cr\xe8me") << QByteArray("ISO-8859-1")
                                 << QString::fromUtf8("Café crème");
        QTest::newRow("shift-jis") << QByteArray("\x93\xfa\x96\x7b") << QByteArray("SHIFT-JIS")
                                   << QString::fromUtf8("日本");
        QTest::newRow("big5") << QByteArray("\xa4\xa4\xa4\xe5") << QByteArray("BIG5")
                              << QString::fromUtf8("中文");
        QTest::newRow("koi8-r") << QByteArray("\xf0\xd2\xc9\xd7\xc5\xd4") << QByteArray("KOI8-R")
                                << QString::fromUtf8("Привет");
        // The length is given because the text holds zero bytes; without it the array would end
        // after the O. The first two bytes, ff fe, mark little-endian order and are not part of
        // the decoded text.
        QTest::newRow("utf-16le with mark")
                << QByteArray("\xff\xfeO\0K\0", 6) << QByteArray("UTF-16") << QStringLiteral("OK");
    }

    void choosingAnEncodingDecodesEverythingAgain()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, encoding);
        QFETCH(QString, text);

        Fixture f;
        QVERIFY(f.open());
        f.receive(bytes);
        const QString asUtf8 = f.text();
        // The bytes must read differently as UTF-8, or the match after the switch would prove
        // nothing.
        QVERIFY(asUtf8 != text);

        QSignalSpy changes(f.w.model(), &WizardModel::encodingChanged);
        QVERIFY(f.choose(encoding));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(f.w.model()->encoding(), encoding);
        // No new bytes needed.
        QCOMPARE(f.text(), text);

        // Back to the first choice.
        f.encodings->setCurrentIndex(0);
        QCOMPARE(f.w.model()->encoding(), QByteArray("UTF-8"));
        // Getting the first text back, wrong characters included, shows that decoding starts from
        // the received bytes and not from the text on screen.
        QCOMPARE(f.text(), asUtf8);
    }

    void choosingWithTheKeyboardChangesTheEncoding()
    {
        Fixture f;
        QVERIFY(f.open());
        f.encodings->setFocus();
        // One step down from the first entry. Index 1 must exist, so this needs a Qt that knows at
        // least two of the encodings.
        QTest::keyClick(f.encodings, Qt::Key_Down);
        QCOMPARE(f.encodings->currentIndex(), 1);
        QCOMPARE(f.w.model()->encoding(), RetrieveDataPage::availableEncodings().at(1));
    }

    void multiByteCharacterSplitAcrossArrivals_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("split");
        QTest::addColumn<QString>("text");

        // The split is a count of bytes and always falls inside a character. "Total " takes 6
        // bytes, so 8 sends two of the euro sign's three bytes and leaves ac for the second
        // arrival. In the Big5 row, 3 cuts the second of two characters in half.
        QTest::newRow("utf-8 euro") << QByteArray("UTF-8") << QByteArray("Total \xe2\x82\xac") << 8
                                    << QString::fromUtf8("Total €");
        QTest::newRow("utf-8 four bytes") << QByteArray("UTF-8") << QByteArray("\xf0\x9f\x98\x80")
                                          << 1 << QString::fromUtf8("😀");
        QTest::newRow("big5") << QByteArray("BIG5") << QByteArray("\xa4\xa4\xa4\xe5") << 3
                              << QString::fromUtf8("中文");
        QTest::newRow("shift-jis") << QByteArray("SHIFT-JIS") << QByteArray("\x93\xfa\x96\x7b") << 1
                                   << QString::fromUtf8("日本");
    }

    void multiByteCharacterSplitAcrossArrivals()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, bytes);
        QFETCH(int, split);
        QFETCH(QString, text);

        Fixture f;
        QVERIFY(f.open());
        QVERIFY(f.choose(encoding));
        f.receive(bytes.left(split));
        // Half a character cannot give the final text yet. After the second arrival no trace of
        // the broken half may remain, so the bytes of both arrivals have to be decoded as one run.
        QVERIFY(f.text() != text);
        f.receive(bytes.mid(split));
        QCOMPARE(f.text(), text);
    }

    void textThatLooksLikeMarkupIsShownAsSent_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::newRow("bold") << "<b>TOTAL</b> 12.50";
        QTest::newRow("unknown tag") << "<VOID> item canceled";
        // A rich-text view would drop an unknown tag without a trace, and would show the entities
        // of the next row as the characters they stand for.
        QTest::newRow("entity") << "Fish &amp; Chips &lt;1&gt;";
        QTest::newRow("html document") << "<html><body><p>receipt</p></body></html>";
        QTest::newRow("lines") << "line 1\nline 2\n\n  indented";
    }

    void textThatLooksLikeMarkupIsShownAsSent()
    {
        QFETCH(QString, sent);
        Fixture f;
        QVERIFY(f.open());
        f.receive(sent.toUtf8());
        QCOMPARE(f.text(), sent);
    }

    void encodingStaysWhenLeavingThePage()
    {
        Fixture f;
        QVERIFY(f.open());
        QVERIFY(f.choose("ISO-8859-1"));
        // Leaves with the button, as a user would, where other tests call goTo().
        QVERIFY(TestSupport::press(f.w, WizardButtonBar::NoData));
        QCOMPARE(f.w.pageFlow()->pageHistory().last(), WizardFlow::NoData);
        QCOMPARE(f.w.model()->encoding(), QByteArray("ISO-8859-1"));
        QVERIFY(TestSupport::press(f.w, WizardButtonBar::Previous));
        // The page must be the same object as before, not one built anew, since a new page would
        // start again with the first encoding.
        QCOMPARE(f.w.page(WizardFlow::RetrieveData), f.page);
        QCOMPARE(f.encodings->currentText(), QStringLiteral("ISO-8859-1"));
        QCOMPARE(f.w.model()->encoding(), QByteArray("ISO-8859-1"));
    }
};

TARNWICK_TEST_MAIN(TestRetrieveDataPage)
#include "tst_retrievedatapage.moc"
