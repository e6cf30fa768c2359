// SPDX-License-Identifier: Apache-2.0
#include "model/settingsfile.h"
#include "pages/wizardsettings.h"
#include "ruleeditor/filterruletablewidget.h"
#include "ruleeditor/filterruletableview.h"
#include "support/rulesets.h"
#include "support/testmain.h"
#include "support/wizarddriver.h"
#include "widgets/messagelabel.h"
#include "widgets/velmobutton.h"
#include "widgets/velmocombobox.h"
#include "wizard/wizard.h"
#include "wizard/wizardmodel.h"
#include "wizard/wizardpage.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

using namespace TestSupport;

namespace {

// A colour nothing in the theme uses: any pixel of it on screen comes from the image.
const QColor ImageColour(255, 0, 255);

// Counts exact matches only, so a blended or rescaled edge pixel is not counted. A null or empty
// image gives 0, which the tests read as "the picture was not drawn".
int imagePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == ImageColour)
                ++count;
        }
    }
    return count;
}

// What the next message box said and how it looked, taken as it opens; it is then closed.
struct SeenBox
{
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    // Stays -1 until a box has been grabbed. 0 is a real result, so the waiting test can tell "no
    // box yet" from "box without the picture".
    int imagePixels = -1;
};

// Call this before the action that opens the box: if that action blocks in the box's own event
// loop, the timer still fires there and closes it. The watch re-arms itself until a box appears,
// so `seen` must stay alive until then.
void watchNextMessageBox(SeenBox *seen)
{
    QTimer::singleShot(0, [seen] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                seen->text = box->text();
                seen->format = box->textFormat();
                // The grab has to come before accept(), while the box is still laid out and on
                // screen.
                seen->imagePixels = imagePixels(box->grab().toImage());
                box->accept();
                return;
            }
        }
        watchNextMessageBox(seen); // not open yet
    });
}

// Returns false on a failed open or a short write. The file is closed when the function returns,
// so the bytes are flushed before the wizard reads them.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestPlainText : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString imageTag; // an <img> naming a local file, which rich text would load and show

    // Answers the file dialog with `path` and clicks the page's load button. True means only that
    // the button was found and clicked; whether the file was accepted is left to the caller to
    // check.
    bool loadSettings(Wizard &w, const QString &path)
    {
        WizardSettings::setOpenFileNameChooser([path](QWidget *) { return path; });
        auto *load = w.currentPage()->findChild<VelmoButton *>(QStringLiteral("LoadSettings"));
        if (!load)
            return false;
        QTest::mouseClick(load, Qt::LeftButton);
        // The chooser is static, so it is cleared here to keep this path from answering a later
        // wizard's dialog.
        WizardSettings::setOpenFileNameChooser({});
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // At natural size the picture would add 48 x 48 = 2304 matching pixels. RGB32 has no
        // transparency and PNG is lossless, so the colour survives the round trip unchanged.
        QImage image(48, 48, QImage::Format_RGB32);
        image.fill(ImageColour);
        const QString imagePath = dir.filePath(QStringLiteral("shown.png"));
        QVERIFY(image.save(imagePath));
        imageTag = QStringLiteral("<img src=\"file://%1\">").arg(imagePath);
    }

    // A settings file refused for what it holds is named, with the reason, exactly as written.
    void refusedSettingsFileIsQuotedAsWritten()
    {
        // The name holds opening tags only: a closing tag has a slash, which would split the name
        // into directories. That is also why the image tag goes into the encoding instead.
        const QString path = dir.filePath(
                QStringLiteral("<h1>Heading<a href=\"mailto:x@example.org\">link.txt"));
        const QString encoding = imageTag + QStringLiteral("<h1>Big</h1>");
        const QJsonObject settings{ { QStringLiteral("encoding"), encoding },
                                    { QStringLiteral("markers"), QJsonObject() },
                                    { QStringLiteral("rules"), QJsonArray() } };
        QVERIFY(writeFile(path, QJsonDocument(settings).toJson()));
        Wizard w(nullptr);
        QVERIFY(openWizard(w));
        SeenBox seen;
        watchNextMessageBox(&seen);
        QVERIFY(loadSettings(w, path));
        // Waits for the watcher to replace the initial -1, after which the other fields are filled
        // too.
        QTRY_VERIFY(seen.imagePixels >= 0);
        QVERIFY2(seen.text.contains(encoding), qPrintable(seen.text));
        QVERIFY(seen.text.contains(QStringLiteral("<h1>Heading<a href=")));
        QCOMPARE(seen.imagePixels, 0);
        QCOMPARE(seen.format, Qt::PlainText);
    }

    // A pattern's problem quotes the pattern: under the rule table and in the cell's tool tip it
    // stays text.
    void patternProblemIsShownAsWritten()
    {
        // LIMIT_HEAP takes a decimal number in PCRE, so markup in its place makes the pattern
        // invalid and gives a problem to report.
        const QString pattern = QStringLiteral("(*LIMIT_HEAP=%1<h1>Big</h1>)S").arg(imageTag);
        const QString path = dir.filePath(QStringLiteral("pattern.txt"));
        QVERIFY(writeFile(path,
                          SettingsFile::write(QString(), "UTF-8",
                                              ruleSet({ marker(MarkerUsage::Start, pattern,
                                                               MatchType::RegularExpression) }))));
        Wizard w(nullptr);
        QVERIFY(openWizard(w));
        QVERIFY(loadSettings(w, path));
        w.pageFlow()->goTo(WizardFlow::DataDefinition);
        auto *table = w.currentPage()->findChild<FilterRuleTableWidget *>();
        auto *view = w.currentPage()->findChild<FilterRuleTableView *>();
        auto *line = w.currentPage()->findChild<MessageLabel *>(QStringLiteral("MarkerProblem"));
        QVERIFY(table && view && line);
        QTRY_VERIFY(line->isVisible());
        QVERIFY2(line->text().contains(imageTag), qPrintable(line->text()));
        QCOMPARE(imagePixels(line->grab().toImage()), 0);
        QCOMPARE(line->textFormat(), Qt::PlainText);

        // Clears any earlier tip, so the visibility wait below is not met by a leftover.
        QToolTip::hideText();
        const QRect cell = view->visualRect(view->model()->index(0, 0));
        // Sending the event directly avoids depending on hover delays. visualRect() is in viewport
        // coordinates, so the event goes to the viewport, with the global position mapped from it.
        QHelpEvent event(QEvent::ToolTip, cell.center(),
                         view->viewport()->mapToGlobal(cell.center()));
        QCoreApplication::sendEvent(view->viewport(), &event);
        QTRY_VERIFY(QToolTip::isVisible());
        QWidget *tip = nullptr;
        // QTipLabel is private to Qt, so the tip is found by class name among the top-level
        // widgets.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->inherits("QTipLabel") && top->isVisible())
                tip = top;
        }
        QVERIFY(tip);
        QCOMPARE(imagePixels(tip->grab().toImage()), 0);
        // The tool tip shows the characters themselves, the tag among them.
        QTextDocument shown;
        // Compares what a reader sees, not the source: an escaped "&lt;img" comes back as "<img",
        // while a real image tag would leave no such characters in the plain text.
        shown.setHtml(QToolTip::text());
        QVERIFY2(shown.toPlainText().contains(imageTag), qPrintable(shown.toPlainText()));
        QToolTip::hideText();
    }

    // A serial port path typed by the user is quoted as typed when it cannot be opened.
    void typedPortPathIsQuotedAsWritten()
    {
        Wizard w(nullptr);
        QVERIFY(openConnectionPage(w, Connection::Serial));
        auto *combo = w.currentPage()->findChild<VelmoComboBox *>();
        QVERIFY(combo && combo->isEditable());
        // A path inside the temporary directory that does not exist, so opening it fails; the
        // image tag at its end must come back in the message.
        const QString typed = dir.filePath(QStringLiteral("missing<h1>x")) + imageTag;
        combo->setEditText(typed);
        QVERIFY(press(w, WizardButtonBar::Next));
        QCOMPARE(currentPageValue(w), WizardFlow::SerialInfo);
        MessageLabel *problem = nullptr;
        // The label is picked by the tag in its text, so finding one already proves that the path
        // was quoted with its markup intact.
        for (MessageLabel *label : w.currentPage()->findChildren<MessageLabel *>()) {
            if (label->text().contains(imageTag))
                problem = label;
        }
        QVERIFY(problem);
        QCOMPARE(imagePixels(problem->grab().toImage()), 0);
        QCOMPARE(problem->textFormat(), Qt::PlainText);
    }
};

TARNWICK_TEST_MAIN(TestPlainText)
#include "tst_plaintext.moc"
