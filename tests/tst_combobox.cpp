// SPDX-License-Identifier: Apache-2.0
#include "support/imagecompare.h"
#include "support/testmain.h"
#include "support/theme.h"
#include "widgets/velmocombobox.h"
#include "widgets/velmocomboboxdelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>
#include <qtestspontaneevent.h>

namespace {

// Records whether the list animation was on at the moment the list opened.
class ProbeComboBox : public VelmoComboBox
{
public:
    using VelmoComboBox::VelmoComboBox;
    // The effect is read before the base class runs, so false is recorded only if the caller, such
    // as the handler of a click or key, had already switched the animation off.
    void showPopup() override
    {
        animatedWhenOpened = QApplication::isEffectEnabled(Qt::UI_AnimateCombo);
        VelmoComboBox::showPopup();
    }
    // Starts as true, so a list that never opened cannot pass for one opened without animation.
    bool animatedWhenOpened = true;
};

// Edits a cell with a VelmoComboBox, committed the toolkit's standard way (focus leaving).
class ComboDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The inherited setModelData writes the editor's user property into the cell. For a combo box
    // that is the current text, so whatever is current at the commit is what the cell gets.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &) const override
    {
        auto *box = new VelmoComboBox(parent);
        for (const char *text : { "one", "two", "three" })
            box->appendItem(QString::fromLatin1(text), QString::fromLatin1(text));
        return box;
    }
};

// The text area of the box, where the box draws its own text over the base rendering.
QRect textArea(const QWidget *box)
{
    // Both corners belong to the rectangle. A box of 200 by 28 gives x from 9 to 175 and y from 2
    // to 25, which leaves out the frame and the arrow at the right.
    return QRect(QPoint(9, 2), QPoint(box->width() - 25, box->height() - 3));
}

// The darkest pixel (by sum of channels) inside rect: the core of the drawn glyphs.
QColor darkestPixel(const QImage &image, const QRect &rect)
{
    // White is the brightest start possible, so the first darker pixel replaces it; an entirely
    // white area gives white back.
    QColor darkest(Qt::white);
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() + c.green() + c.blue() < darkest.red() + darkest.green() + darkest.blue())
                darkest = c;
        }
    }
    return darkest;
}

// The tolerance applies to each channel on its own. It is needed because smoothed glyphs may have
// no pixel in the pure text colour.
bool near(const QColor &a, const QColor &b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
            && qAbs(a.blue() - b.blue()) <= tolerance;
}

QImage grabBox(QWidget *box)
{
    // grab() renders the widget without its being shown. The fixed format without alpha makes the
    // pixels comparable with plain opaque colours.
    return box->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Each test builds its own box. What they share is application-wide: the theme, and the animation
// effects that the popup tests switch on and leave on.
class TestComboBox : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other tests, so every box is made with the theme in place; the expected
    // colours depend on it.
    void initTestCase() { TestSupport::applyTheme(); }

    void newBoxHasNoItemAndDefaults()
    {
        VelmoComboBox box(nullptr);
        QCOMPARE(box.currentIndex(), -1);
        // Read by name through the meta-object, the way a style sheet's property selectors read
        // them.
        QCOMPARE(box.property("Legal").toBool(), true);
        QCOMPARE(box.property("Highlight").toBool(), false);
        QCOMPARE(box.insertPolicy(), QComboBox::NoInsert);
        QCOMPARE(box.focusPolicy(), Qt::StrongFocus);
        QCOMPARE(box.contextMenuPolicy(), Qt::NoContextMenu);
        QCOMPARE(box.minimumSize(), QSize(75, 28));
        QCOMPARE(box.sizePolicy().horizontalPolicy(), QSizePolicy::MinimumExpanding);
        QCOMPARE(box.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(box.view()->textElideMode(), Qt::ElideRight);
        QVERIFY(qobject_cast<VelmoComboBoxDelegate *>(box.itemDelegate()));
    }

    void styleFlagsAnnounceOnlyChanges()
    {
        VelmoComboBox box(nullptr);
        QSignalSpy legal(&box, &VelmoComboBox::legalChanged);
        QSignalSpy highlight(&box, &VelmoComboBox::highlightChanged);
        // Both writes repeat the default value, one through the property and one through the
        // setter, and neither may emit a signal.
        box.setProperty("Legal", true);
        box.setHighlight(false);
        QCOMPARE(legal.count(), 0);
        QCOMPARE(highlight.count(), 0);
        // Each flag now changes once and is then written again with the same value, so two writes
        // must give one signal.
        box.setLegal(false);
        box.setProperty("Highlight", true);
        box.setLegal(false);
        box.setHighlight(true);
        QCOMPARE(legal.count(), 1);
        QCOMPARE(legal.first().first().toBool(), false);
        QCOMPARE(highlight.count(), 1);
        QCOMPARE(highlight.first().first().toBool(), true);
        QCOMPARE(box.property("Legal").toBool(), false);
    }

    void appendItemSkipsEmptyTextAndMakesFirstCurrent()
    {
        VelmoComboBox box(nullptr);
        QSignalSpy changed(&box, QOverload<int>::of(&QComboBox::currentIndexChanged));
        // A null string and an empty one are different values in Qt, and both must be skipped.
        box.appendItem(QString(), 1);
        box.appendItem(QStringLiteral(""), 2);
        QCOMPARE(box.count(), 0);
        QCOMPARE(box.currentIndex(), -1);
        QCOMPARE(changed.count(), 0);

        box.appendItem(QStringLiteral("first"), 10);
        box.appendItem(QStringLiteral("second"), QByteArray("two"));
        QCOMPARE(box.count(), 2);
        QCOMPARE(box.currentIndex(), 0);
        QCOMPARE(box.currentText(), QStringLiteral("first"));
        QCOMPARE(box.itemData(0, Qt::UserRole), QVariant(10));
        QCOMPARE(box.itemData(1, Qt::UserRole), QVariant(QByteArray("two")));
        QVERIFY(box.itemIcon(0).isNull());
        // The one signal comes from the first item, which became current in the empty box; the
        // second item left the index at 0.
        QCOMPARE(changed.count(), 1);
    }

    void everyItemHasItsTextAsToolTip()
    {
        VelmoComboBox box(nullptr);
        const QString longText =
                QStringLiteral("A very long encoding name that the list cannot show in full");
        box.appendItem(QStringLiteral("short"), 1);
        box.appendItem(longText, 2);
        // Several rows inserted at once, in the middle.
        box.insertItems(1, { QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z") });
        // The three rows went in without appendItem, so tool tips set there alone would be
        // missing. They take rows 1 to 3 and push the long text from row 1 to row 4.
        QCOMPARE(box.count(), 5);
        for (int i = 0; i < box.count(); ++i)
            QCOMPARE(box.itemData(i, Qt::ToolTipRole).toString(), box.itemText(i));
        QCOMPARE(box.itemData(4, Qt::ToolTipRole).toString(), longText);
    }

    void paintsPlaceholderAndItemText_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("text");

        // The placeholder of an enabled box has the same grey as disabled text, and only the
        // background tells the two states apart.
        QTest::newRow("empty") << QString() << true << QColor("#E9EEF2") << QColor("#A8ABAD");
        QTest::newRow("item") << QStringLiteral("UTF-8") << true << QColor("#E9EEF2")
                              << QColor("#36434D");
        QTest::newRow("empty disabled")
                << QString() << false << QColor("#EBEEF0") << QColor("#A8ABAD");
        QTest::newRow("item disabled")
                << QStringLiteral("UTF-8") << false << QColor("#EBEEF0") << QColor("#A8ABAD");
    }

    void paintsPlaceholderAndItemText()
    {
        QFETCH(QString, item);
        QFETCH(bool, enabled);
        QFETCH(QColor, background);
        QFETCH(QColor, text);

        VelmoComboBox box(nullptr);
        box.resize(200, 28);
        // An empty text is skipped by appendItem, so the "empty" rows paint a box with no item and
        // thus the placeholder.
        box.appendItem(item, 1);
        box.setEnabled(enabled);
        const QImage image = grabBox(&box);
        const QRect area = textArea(&box);

        // Right end of the text area: past the short text, so pure background.
        QCOMPARE(image.pixelColor(area.right() - 2, area.center().y()), background);
        // Some pixels carry the text colour, and nothing is darker than it.
        QVERIFY2(near(darkestPixel(image, area), text, 48),
                 qPrintable(darkestPixel(image, area).name() + " vs " + text.name()));
    }

    void longTextIsElided()
    {
        VelmoComboBox box(nullptr);
        // At this width the text area runs from x 9 to 95, 87 pixels wide, and the column checked
        // below is 96.
        box.resize(120, 28);
        box.appendItem(QStringLiteral("MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM"), 1);
        const QImage image = grabBox(&box);
        const QRect area = textArea(&box);
        // The text stops inside its area: the column just right of it is untouched background.
        for (int y = area.top(); y <= area.bottom(); ++y)
            QCOMPARE(image.pixelColor(area.right() + 1, y) == QColor("#36434D"), false);
        // Confirms with the box's own font that the text is too wide for the area, so the pixel
        // check above had something to cut. U+2026 is the ellipsis.
        const QString elided =
                box.fontMetrics().elidedText(box.currentText(), Qt::ElideRight, area.width());
        QVERIFY(elided.endsWith(QChar(0x2026)));
    }

    void arrowImageFollowsState()
    {
        const QPixmap normal(QStringLiteral(":gui/images/cmb_indicator_normal.png"));
        const QPixmap disabled(QStringLiteral(":gui/images/cmb_indicator_disabled.png"));
        // A pixmap whose resource is missing is null, and there would be nothing to compare with.
        if (normal.isNull() || disabled.isNull())
            QSKIP("arrow images are not in the resources");

        VelmoComboBox box(nullptr);
        box.resize(200, 28);
        // Every opaque pixel of the image shows (within the blending units of imagecompare.h) at
        // the box's top-right corner.
        auto showsImage = [&box](const QPixmap &pixmap) {
            // The box is drawn anew at each call, so the same lambda serves for the enabled and
            // the disabled state.
            const QImage drawn = grabBox(&box);
            const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
            const int left = box.width() - image.width();
            int opaque = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    // Pixels that are not fully opaque mix with the background and have no fixed
                    // colour to expect.
                    if (qAlpha(pixel) != 255)
                        continue;
                    ++opaque;
                    if (!TestSupport::coloursMatch(pixel, drawn.pixel(left + x, y), 2))
                        return false;
                }
            }
            // An image without a single opaque pixel would match anything, so it counts as not
            // shown.
            return opaque > 0;
        };
        QVERIFY(showsImage(normal));
        box.setEnabled(false);
        QVERIFY(showsImage(disabled));
    }

    void wheelIsIgnoredAndScrollsTheParent()
    {
        QScrollArea area;
        area.resize(300, 200);
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        auto *box = new VelmoComboBox(content);
        for (int i = 0; i < 5; ++i)
            box->appendItem(QString::number(i), i);
        // An item in the middle, so that a step in either direction would be noticed.
        box->setCurrentIndex(2);
        layout->addWidget(box);
        // Makes the content much taller than the 200 pixel area; without it the scroll bar would
        // have no range to move in.
        layout->addSpacing(1000);
        area.setWidget(content);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QScrollBar *bar = area.verticalScrollBar();
        QCOMPARE(bar->value(), 0);

        const QPoint local = box->rect().center();
        // An angle delta of -120 is one notch of a common wheel, turned towards the user, which
        // scrolls down.
        QWheelEvent wheel(local, box->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // Only wheel events from the window system travel on to the parents; deliver it
        // as one (sendEvent would clear the mark).
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(box, &wheel);
        QCOMPARE(box->currentIndex(), 2);
        QVERIFY(bar->value() > 0);
    }

    void plainComboBoxWouldTakeTheWheel()
    {
        // Control for the case above: the toolkit's own box changes its item on the wheel.
        QComboBox box;
        box.addItems({ "0", "1", "2", "3" });
        // Neither the first nor the last item, so the wheel can move the choice whichever way it
        // steps.
        box.setCurrentIndex(1);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const QPoint local = box.rect().center();
        QWheelEvent wheel(local, box.mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent is enough here, as the box takes the event itself and nothing has to travel on
        // to a parent.
        QApplication::sendEvent(&box, &wheel);
        QVERIFY(box.currentIndex() != 1);
    }

    void propertiesRepolishTheFrame_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<bool>("value");
        QTest::addColumn<QColor>("frame");

        QTest::newRow("Legal false") << QByteArray("Legal") << false << QColor("#FA4B4B");
        QTest::newRow("Legal true") << QByteArray("Legal") << true << QColor("#BFBFBF");
        QTest::newRow("Highlight true") << QByteArray("Highlight") << true << QColor("#0079BC");
        QTest::newRow("Highlight false") << QByteArray("Highlight") << false << QColor("#BFBFBF");
    }

    void propertiesRepolishTheFrame()
    {
        QFETCH(QByteArray, property);
        QFETCH(bool, value);
        QFETCH(QColor, frame);

        VelmoComboBox box(nullptr);
        box.resize(200, 28);
        box.appendItem(QStringLiteral("item"), 1);
        const int y = box.height() / 2;
        // The leftmost pixel at half height lies on the frame, away from the corners.
        QCOMPARE(grabBox(&box).pixelColor(0, y), QColor("#BFBFBF"));

        // Go through the opposite value first, so the write under test is a real change.
        QVERIFY(box.setProperty(property.constData(), !value));
        // setProperty returns true only for a property declared in the class. A misspelt or
        // undeclared name would become a dynamic property and return false.
        QVERIFY(box.setProperty(property.constData(), value));
        QCOMPARE(box.property(property.constData()).toBool(), value);
        // A style sheet does not look at a property again when it changes, so the new frame colour
        // appears only if the write also makes the style polish the box again.
        QCOMPARE(grabBox(&box).pixelColor(0, y), frame);
    }

    void illegalFrameOnlyWhenEnabled()
    {
        VelmoComboBox box(nullptr);
        box.resize(200, 28);
        box.setLegal(false);
        QCOMPARE(grabBox(&box).pixelColor(0, box.height() / 2), QColor("#FA4B4B"));
        // The disabled frame wins over the illegal one, although Legal is still false.
        box.setEnabled(false);
        QCOMPARE(grabBox(&box).pixelColor(0, box.height() / 2), QColor("#D2D2D2"));
    }

    void popupOpensWithoutAnimationThreePixelsAway()
    {
        QWidget window;
        window.resize(300, 400);
        auto *box = new ProbeComboBox(&window);
        box->setGeometry(20, 150, 200, 28);
        for (int i = 0; i < 4; ++i)
            box->appendItem(QStringLiteral("item %1").arg(i), i);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The view sits in a container that is the actual popup window, so position and visibility
        // are read from the container.
        QWidget *container = box->view()->parentWidget();
        QVERIFY(container->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

        // Where the toolkit alone would put the list.
        box->QComboBox::showPopup();
        // The call named QComboBox explicitly and so passed by the overrides of both derived
        // classes. This gives the toolkit's own position as the base for the offset checked below.
        QVERIFY(container->isVisible());
        const int plainTop = container->geometry().top();
        box->QComboBox::hidePopup();
        QTRY_VERIFY(!container->isVisible());

        // The combo effect counts as enabled only while UI_General is on too, so both are set;
        // otherwise the probe would read false without the box having done anything.
        QApplication::setEffectEnabled(Qt::UI_General, true);
        QApplication::setEffectEnabled(Qt::UI_AnimateCombo, true);
        box->animatedWhenOpened = true;
        // The click lands on the transparent overlay that covers the box and passes through.
        QWidget *overlay = box->childAt(box->rect().center());
        QVERIFY(overlay);
        QCOMPARE(overlay->geometry(), box->rect());
        QTest::mouseClick(overlay, Qt::LeftButton, Qt::NoModifier, overlay->rect().center());
        QTRY_VERIFY(container->isVisible());
        QCOMPARE(box->animatedWhenOpened, false);
        // The effect is a setting of the whole application, so the box may suspend it only while
        // its list opens and must put it back.
        QCOMPARE(QApplication::isEffectEnabled(Qt::UI_AnimateCombo), true);

        const bool downwards = plainTop >= box->mapToGlobal(QPoint(0, 0)).y();
        // The gap goes away from the box. With the box's top at 150, a list the toolkit puts at
        // 178 belongs at 181, and one opening upwards at 60 belongs at 57.
        QCOMPARE(container->geometry().top(), plainTop + (downwards ? 3 : -3));
        QVERIFY(box->hasFocus());

        // The dark line lies on the last pixel row of the list.
        QWidget *line = nullptr;
        for (QWidget *child :
             box->view()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            // The line has no name to look up, so it is recognised among the view's direct
            // children as the disabled one that is a single pixel high.
            if (child->height() == 1 && !child->isEnabled())
                line = child;
        }
        QVERIFY(line);
        QCOMPARE(line->geometry(), QRect(0, box->view()->height() - 1, box->view()->width(), 1));

        box->hidePopup();
        QTRY_VERIFY(!container->isVisible());
        // Styles draw the hover state from this attribute. If it stayed set, the box would look
        // hovered after its list has closed.
        QVERIFY(!box->testAttribute(Qt::WA_UnderMouse));
        // Closing the list also gives up the focus, which is what commits an in-place editor in
        // choiceIsCurrentWhenTheFocusLeaves.
        QTRY_VERIFY(!box->hasFocus());
    }

    void keysOpenTheListWithoutAnimation()
    {
        QWidget window;
        auto *box = new ProbeComboBox(&window);
        box->appendItem(QStringLiteral("a"), 1);
        box->appendItem(QStringLiteral("b"), 2);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        box->setFocus();
        QApplication::setEffectEnabled(Qt::UI_General, true);
        QApplication::setEffectEnabled(Qt::UI_AnimateCombo, true);
        // Space opens the list through the key handler, not the overlay's click, so the effect has
        // to be suspended on this path as well.
        QTest::keyClick(box, Qt::Key_Space);
        QTRY_VERIFY(box->view()->isVisible());
        QCOMPARE(box->animatedWhenOpened, false);
        QCOMPARE(QApplication::isEffectEnabled(Qt::UI_AnimateCombo), true);
        box->hidePopup();
    }

    void choiceIsCurrentWhenTheFocusLeaves_data()
    {
        QTest::addColumn<bool>("byMouse");
        QTest::newRow("keys") << false;
        QTest::newRow("mouse") << true;
    }

    void choiceIsCurrentWhenTheFocusLeaves()
    {
        // An in-place editor is committed when its focus leaves; the choice must be in by then.
        QFETCH(bool, byMouse);
        QTableWidget table(1, 1);
        table.setItem(0, 0, new QTableWidgetItem(QStringLiteral("one")));
        // A view does not take ownership of its delegate, so the table is made its parent.
        table.setItemDelegate(new ComboDelegate(&table));
        table.resize(400, 200);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        // Opens the editor through ComboDelegate, which makes it the one VelmoComboBox below the
        // table that findChild can return.
        table.editItem(table.item(0, 0));
        auto *editor = table.findChild<VelmoComboBox *>();
        QVERIFY(editor);
        editor->setFocus();
        editor->showPopup();
        QAbstractItemView *list = editor->view();
        QTRY_VERIFY(list->isVisible());

        if (byMouse) {
            const QRect rect = list->visualRect(list->model()->index(2, 0));
            // The pointer moves before it clicks, as a real one does, so the list can make the row
            // under it current first.
            QTest::mouseMove(list->viewport(), rect.center());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        } else {
            // The cell holds "one", row 0, so two steps down reach "three" in row 2, the same row
            // that the mouse case clicks.
            QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Return);
        }
        // Nothing here closes the editor: it goes because choosing an item takes the focus from
        // the box. Its deletion may come later through the event loop, hence the wait.
        QTRY_VERIFY(!table.findChild<VelmoComboBox *>());
        // Had the focus left before the choice became current, the old text "one" would have been
        // committed.
        QCOMPARE(table.item(0, 0)->text(), QStringLiteral("three"));
    }

    void separatorRowsAreThinLines()
    {
        VelmoComboBox box(nullptr);
        box.appendItem(QStringLiteral("a"), 1);
        // With one item in the box, row 1 is the end, so the separator stands between "a" and the
        // "b" appended next as row 2.
        box.insertSeparator(1);
        box.appendItem(QStringLiteral("b"), 2);
        QAbstractItemDelegate *delegate = box.itemDelegate();
        const QModelIndex separator = box.model()->index(1, 0);
        const QModelIndex item = box.model()->index(0, 0);

        QStyleOptionViewItem option;
        option.initFrom(box.view());
        option.rect = QRect(0, 0, 100, 13);
        QCOMPARE(delegate->sizeHint(option, separator).height(), 13);
        // An ordinary item must not get the separator's height, so the delegate has to tell the
        // two kinds of row apart.
        QVERIFY(delegate->sizeHint(option, item).height() != 13);

        QImage image(100, 13, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The painter lives in its own block so that it has finished with the image before the
            // pixels are read.
            QPainter painter(&image);
            delegate->paint(&painter, option, separator);
        }
        // The rows run from 0 to 12, so the line is expected at y 6.
        const int y = (option.rect.top() + option.rect.bottom()) / 2;
        // The right edge is 99, so the line covers x 9 to 90, both included; 8 and 91 stay white,
        // as do the rows directly above and below it.
        QCOMPARE(image.pixelColor(9, y), QColor("#D4D4D4"));
        QCOMPARE(image.pixelColor(option.rect.right() - 9, y), QColor("#D4D4D4"));
        QCOMPARE(image.pixelColor(8, y), QColor(Qt::white));
        QCOMPARE(image.pixelColor(option.rect.right() - 8, y), QColor(Qt::white));
        QCOMPARE(image.pixelColor(50, y - 1), QColor(Qt::white));
        QCOMPARE(image.pixelColor(50, y + 1), QColor(Qt::white));
    }
};

TARNWICK_TEST_MAIN(TestComboBox)
#include "tst_combobox.moc"
