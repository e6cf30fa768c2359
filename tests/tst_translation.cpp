// SPDX-License-Identifier: Apache-2.0
// The interface in Traditional Chinese (locale zh_TW, the rule that picks the help's language):
// every page, walked with a live loopback connection, shows no English text left over, each text
// still fits the widget that shows it, and no text passed through the translation lacks its
// translation. A failure names each text. The English texts stay as written when the locale is
// any other.

#include "panels/livetextview.h"
#include "app/helpwindow.h"
#include "app/translation.h"
#include "model/filterrule.h"
#include "wizard/wizardmodel.h"
#include "support/paths.h"
#include "support/testmain.h"
#include "support/wizarddriver.h"
#include "widgets/velmohelpbutton.h"
#include "support/theme.h"
#include "wizard/wizard.h"
#include "wizard/wizardbuttonbar.h"
#include "wizard/wizardflow.h"
#include "wizard/wizardpage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Installed before the real translation, so it is asked only when that one has no answer:
// what it is asked for is a text without its translation.
class MissRecorder : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation)
        Q_UNUSED(n)
        // Qt's own contexts start with Q; the program's texts made through QObject::tr are few
        // and listed in the translation like any other.
        if (context && source && *source && context[0] != 'Q')
            misses.insert(QString::fromUtf8(context) + QStringLiteral(": \"")
                          + QString::fromUtf8(source) + QLatin1Char('"'));
        return QString();
    }
    mutable QSet<QString> misses;
};

// Names, codes and numbers that stay as they are in any language.
bool looksEnglish(const QString &text)
{
    QString rest = text;
    // Paths and addresses shown as they are.
    rest.remove(QRegularExpression(QStringLiteral("\\S*[/\\\\]\\S*")));
    for (const char *kept : { "Velmo", "Kestrix", "Tarnwick", "IPv4", "Copyright" })
        rest.remove(QLatin1String(kept));
    // A word of three or more letters with a small letter in it; acronyms (TCP, COM, UTF) stay.
    static const QRegularExpression word(QStringLiteral("[A-Za-z]*[a-z][A-Za-z]*"));
    auto it = word.globalMatch(rest);
    while (it.hasNext()) {
        if (it.next().capturedLength() >= 3)
            return true;
    }
    return false;
}

QString plain(const QString &text)
{
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

} // namespace

class TestTranslation : public QObject
{
    Q_OBJECT

private:
    MissRecorder recorder;
    QStringList problems;
    QString geometryNote;

    void check(const QString &where, const QString &text, bool fits)
    {
        const QString shown = plain(text).trimmed();
        if (shown.isEmpty())
            return;
        if (looksEnglish(shown))
            problems << QStringLiteral("%1: not translated: \"%2\"").arg(where, shown);
        if (!fits)
            problems << QStringLiteral("%1: does not fit: \"%2\" %3")
                                .arg(where, shown, geometryNote);
    }

    // Every text the page shows: labels, buttons, placeholders, list items, table cells.
    void checkShown(QWidget *root, const QString &page)
    {
        QTest::qWait(50); // the layouts settle after a text changed
        const QList<QWidget *> widgets = root->findChildren<QWidget *>();
        for (QWidget *w : widgets) {
            if (!w->isVisible())
                continue;
            geometryNote = QStringLiteral("in %1 x %2").arg(w->width()).arg(w->height());
            const QString where = page + QLatin1Char('/')
                    + QString::fromLatin1(w->metaObject()->className())
                    + (w->objectName().isEmpty() ? QString() : QLatin1Char('#') + w->objectName());
            if (auto *label = qobject_cast<QLabel *>(w)) {
                const QRect box = label->contentsRect();
                const bool fits = label->wordWrap()
                        ? label->heightForWidth(label->width()) <= label->height()
                        : label->sizeHint().width() <= label->width() + 1
                                && label->fontMetrics().height() <= box.height() + 1;
                check(where, label->text(), fits);
            } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
                if (!button->text().isEmpty())
                    check(where, button->text(), button->sizeHint().width() <= button->width());
            } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
                const int room = edit->width() - 8;
                check(where, edit->placeholderText(),
                      edit->fontMetrics().horizontalAdvance(edit->placeholderText()) <= room);
            } else if (auto *textEdit = qobject_cast<QTextEdit *>(w)) {
                check(where, textEdit->placeholderText(), true);
            } else if (auto *live = qobject_cast<LiveTextView *>(w)) {
                check(where, live->placeholderText(), true);
            } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
                if (combo->isEditable())
                    continue; // a port name typed or listed as the system names it
                for (int i = 0; i < combo->count(); ++i) {
                    const QString item = combo->itemText(i);
                    // Room left of the list's arrow.
                    check(where + QStringLiteral("[%1]").arg(i), item,
                          combo->fontMetrics().horizontalAdvance(item) <= combo->width() - 36);
                }
            } else if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
                const QAbstractItemModel *model = view->model();
                if (!model || qobject_cast<QHeaderView *>(w)
                    || qobject_cast<QComboBox *>(w->parentWidget()))
                    continue;
                for (int c = 0; c < model->columnCount(); ++c)
                    check(where + QStringLiteral("[header %1]").arg(c),
                          model->headerData(c, Qt::Horizontal).toString(), true);
                for (int r = 0; r < model->rowCount(); ++r) {
                    // Column 0 holds the text the user typed; the others are the program's.
                    for (int c = 1; c < model->columnCount(); ++c) {
                        const QModelIndex index = model->index(r, c);
                        const QString cell = index.data().toString();
                        const QRect rect = view->visualRect(index);
                        check(where + QStringLiteral("[%1,%2]").arg(r).arg(c), cell,
                              view->fontMetrics().horizontalAdvance(cell) <= rect.width());
                    }
                }
            }
        }
    }

    void visit(Wizard &w, WizardFlow::Page page, const QString &name)
    {
        w.pageFlow()->goTo(page);
        QTest::qWait(50);
        checkShown(&w, name);
    }

private slots:
    void initTestCase()
    {
        TestSupport::applyTheme();
        QCoreApplication::installTranslator(&recorder);
        QVERIFY(installTranslationsFor(QStringLiteral("zh_TW")));
    }

    void everyPageInChinese()
    {
        QTcpServer device;
        QVERIFY(device.listen(QHostAddress::LocalHost, 0));
        Wizard w(nullptr);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.start();
        checkShown(&w, QStringLiteral("Welcome"));
        // The problem line for a Next without a choice.
        QTest::mouseClick(w.bar()->button(WizardButtonBar::Next), Qt::LeftButton);
        checkShown(&w, QStringLiteral("Welcome (no choice)"));

        visit(w, WizardFlow::SerialInfo, QStringLiteral("SerialInfo"));
        // Next with no port chosen, so that no port of this machine is ever opened.
        for (QComboBox *combo : w.currentPage()->findChildren<QComboBox *>()) {
            if (combo->isEditable()) {
                combo->setCurrentIndex(-1);
                combo->setEditText(QString());
            }
        }
        QTest::mouseClick(w.bar()->button(WizardButtonBar::Next), Qt::LeftButton);
        QCOMPARE(TestSupport::currentPageValue(w), WizardFlow::SerialInfo);
        checkShown(&w, QStringLiteral("SerialInfo (no port)"));

        visit(w, WizardFlow::TcpInfo, QStringLiteral("TcpInfo"));
        QTest::mouseClick(w.bar()->button(WizardButtonBar::Next), Qt::LeftButton);
        checkShown(&w, QStringLiteral("TcpInfo (empty)"));
        const QList<QLineEdit *> fields = w.currentPage()->findChildren<QLineEdit *>();
        QCOMPARE(fields.size(), 2);
        fields[0]->clear();
        QTest::keyClicks(fields[0], QStringLiteral("127.0.0.1"));
        fields[1]->clear();
        QTest::keyClicks(fields[1], QString::number(device.serverPort()));
        QTest::mouseClick(w.bar()->button(WizardButtonBar::Next), Qt::LeftButton);
        QVERIFY(w.attachedDevice());
        QVERIFY(device.waitForNewConnection(5000));
        QTcpSocket *peer = device.nextPendingConnection();
        peer->write("\x1b@STORE 7\r\nTEA 2.50\r\nTOTAL 2.50\r\n\x1dVA\x03"
                    "\x1b@STORE 7\r\nCAKE 3.00\r\nTOTAL 3.00\r\n\x1dVA\x03");
        QTRY_VERIFY(w.model()->data().size() > 40);
        checkShown(&w, QStringLiteral("RetrieveData"));

        visit(w, WizardFlow::NoData, QStringLiteral("NoData"));
        visit(w, WizardFlow::DataDefinition, QStringLiteral("DataDefinition"));
        // A rule row shows the action's description.
        if (auto *add = w.currentPage()->findChild<QAbstractButton *>(QStringLiteral("AddRule"))) {
            QTest::mouseClick(add, Qt::LeftButton);
            QTest::qWait(50);
        }
        checkShown(&w, QStringLiteral("DataDefinition (a rule)"));
        visit(w, WizardFlow::Confirm, QStringLiteral("Confirm"));
        visit(w, WizardFlow::Congrats, QStringLiteral("Congrats"));

        // The help window's title.
        auto *help = w.findChild<VelmoHelpButton *>();
        QVERIFY(help);
        QTest::mouseClick(help, Qt::LeftButton);
        HelpWindow *helpWindow = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *found = qobject_cast<HelpWindow *>(top))
                helpWindow = found;
        }
        QVERIFY(helpWindow);
        check(QStringLiteral("HelpWindow"), helpWindow->windowTitle(), true);
        delete helpWindow;

        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        QStringList misses = recorder.misses.values();
        misses.sort();
        QVERIFY2(misses.isEmpty(),
                 qPrintable(QStringLiteral("without a translation:\n")
                            + misses.join(QLatin1Char('\n'))));
    }

    // Marker and rule descriptions in the interface follow the language; the settings written
    // for the server keep their English words.
    void descriptionsAndSummary()
    {
        QCOMPARE(ruleDescription(RuleAction::Ignore, QString()), QStringLiteral("標記為忽略"));
        QCOMPARE(ruleDescription(RuleAction::Text, QStringLiteral("%1 €")),
                 QStringLiteral("標記為文字(\"%1 €\")"));
        QCOMPARE(untranslatedRuleDescription(RuleAction::Text, QStringLiteral("%1 €")),
                 QStringLiteral("Mark as text(\"%1 €\")"));
        QCOMPARE(markerDescription(MarkerUsage::End, MatchType::RegularExpression),
                 QStringLiteral("正規表示式作為交易結束"));
    }

    void englishStaysAsWritten_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en_US") << QStringLiteral("en_US");
        QTest::newRow("zh_CN") << QStringLiteral("zh_CN");
        QTest::newRow("de_DE") << QStringLiteral("de_DE");
    }

    void englishStaysAsWritten()
    {
        QFETCH(QString, locale);
        QVERIFY(!installTranslationsFor(locale));
        QCOMPARE(ruleDescription(RuleAction::Linebreak, QString()),
                 QStringLiteral("Mark as linebreak"));
        QCOMPARE(markerDescription(MarkerUsage::Canceled, MatchType::String),
                 QStringLiteral("String used as Canceled of transaction"));
        Wizard w(nullptr);
        w.start();
        QCOMPARE(qobject_cast<QPushButton *>(w.bar()->button(WizardButtonBar::Next))->text(),
                 QStringLiteral("Next"));
        QCOMPARE(qobject_cast<QPushButton *>(w.bar()->button(WizardButtonBar::NoData))->text(),
                 QStringLiteral("No Data"));
        QVERIFY(installTranslationsFor(QStringLiteral("zh_TW")));
    }

    // The Chinese help names each button, box and panel as the Chinese interface shows it, the
    // English caption beside it at most: a caption the translation turns into Chinese must not
    // stand there in English.
    void chineseHelpNamesChineseCaptions()
    {
        QFile ts(TestSupport::sourcePath(QStringLiteral("src/resources/i18n/tarnwick_zh_TW.ts")));
        QVERIFY(ts.open(QIODevice::ReadOnly));
        QHash<QString, QString> translated;
        QXmlStreamReader xml(&ts);
        QString source;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("source")) {
                source = xml.readElementText().remove(QLatin1Char('&'));
            } else if (xml.name() == QLatin1String("translation")) {
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                if (!text.isEmpty() && text != source)
                    translated.insert(source, text);
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY(translated.contains(QStringLiteral("Next")));
        QFile help(TestSupport::sourcePath(QStringLiteral("help/cht/tarnwick.html")));
        QVERIFY(help.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(help.readAll());
        static const QRegularExpression caption(
                QStringLiteral("<span\\s+class=\"caption\">([^<]*)</span>"));
        QStringList english;
        for (auto it = caption.globalMatch(page); it.hasNext();) {
            const QString shown = it.next().captured(1).simplified();
            if (translated.contains(shown))
                english << shown;
        }
        QVERIFY2(english.isEmpty(), qPrintable(english.join(QStringLiteral(", "))));
    }
};

TARNWICK_TEST_MAIN(TestTranslation)
#include "tst_translation.moc"
