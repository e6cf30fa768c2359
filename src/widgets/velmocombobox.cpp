// SPDX-License-Identifier: Apache-2.0
#include "widgets/velmocombobox.h"

#include "widgets/velmocomboboxdelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QColor>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStringList>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

namespace {

// Arrow image names by state: normal, hover, list open, disabled.
const QStringList &arrowStateNames()
{
    static const QStringList names = { QStringLiteral("normal"), QStringLiteral("hover"),
                                       QStringLiteral("pressed"), QStringLiteral("disabled") };
    return names;
}

// Runs a QComboBox handler with the list animation switched off, so the list always
// appears at once; the application's own setting is restored afterwards.
template<typename Handler>
void withoutComboAnimation(Handler handler)
{
    const bool animated = QApplication::isEffectEnabled(Qt::UI_AnimateCombo);
    QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);
    handler();
    QApplication::setEffectEnabled(Qt::UI_AnimateCombo, animated);
}

} // namespace

VelmoComboBox::VelmoComboBox(QWidget *parent) : QComboBox(parent)
{
    legal = true;

    listView = view();
    listView->setTextElideMode(Qt::ElideRight);
    listView->parentWidget()->setWindowFlags(Qt::Popup | Qt::WindowStaysOnTopHint);

    bottomLine = new QWidget(listView);
    bottomLine->setStyleSheet(QStringLiteral("QWidget{background-color: #46484C;}"));
    bottomLine->setFixedHeight(1);
    bottomLine->setEnabled(false);

    overlay = new QWidget(this);
    overlay->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    overlay->setStyleSheet(QStringLiteral("QWidget{background: transparent; border: none;}"));
    auto *overlayLayout = new QHBoxLayout(this);
    overlayLayout->setContentsMargins(0, 0, 0, 0);
    overlayLayout->setSpacing(0);
    overlayLayout->addWidget(overlay);

    // QComboBox does not take ownership of its delegate; the combo box as parent keeps it
    // exactly as long as the box.
    setItemDelegate(new VelmoComboBoxDelegate(this));

    connect(this, SIGNAL(currentIndexChanged(int)), this, SLOT(repaint()));
    connect(model(), SIGNAL(rowsInserted(const QModelIndex &, int, int)), this,
            SLOT(SlotRowsInserted(const QModelIndex &, int, int)));

    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    setMinimumSize(75, 28);
    setContextMenuPolicy(Qt::NoContextMenu);
    setInsertPolicy(QComboBox::NoInsert);
    setCurrentIndex(-1);
}

void VelmoComboBox::appendItem(const QString &text, const QVariant &data)
{
    if (text.isEmpty())
        return;
    insertItem(count(), QIcon(), text, data);
}

bool VelmoComboBox::isLegal() const
{
    return legal;
}

void VelmoComboBox::setLegal(bool value)
{
    const bool changed = legal != value;
    legal = value;
    repolish();
    if (changed)
        emit legalChanged(legal);
}

bool VelmoComboBox::isHighlight() const
{
    return highlight;
}

void VelmoComboBox::setHighlight(bool value)
{
    if (highlight == value)
        return;
    highlight = value;
    repolish();
    emit highlightChanged(highlight);
}

void VelmoComboBox::setKeepsFocusAfterList(bool keep)
{
    keepsFocusAfterList = keep;
}

void VelmoComboBox::repolish()
{
    // Style-sheet rules that test a property are only evaluated when the widget is polished.
    style()->unpolish(this);
    style()->polish(this);
}

void VelmoComboBox::SlotRowsInserted(const QModelIndex &, int first, int last)
{
    // The list elides long texts; the tool tip always has the whole text.
    for (int row = first; row <= last; ++row)
        setItemData(row, itemText(row), Qt::ToolTipRole);
}

void VelmoComboBox::paintEvent(QPaintEvent *event)
{
    QComboBox::paintEvent(event);

    // The right-hand 24 pixels are left for the arrow image.
    const QRect textRect(QPoint(9, 2), QPoint(width() - 25, height() - 3));
    const bool noItem = currentIndex() == -1;
    const QString text = noItem ? placeholder : currentText();
    const QString elided = fontMetrics().elidedText(text, Qt::ElideRight, textRect.width());

    QColor background;
    QColor foreground;
    if (!isEnabled()) {
        background = QColor(QStringLiteral("#EBEEF0"));
        foreground = QColor(QStringLiteral("#A8ABAD"));
    } else {
        background = QColor(QStringLiteral("#E9EEF2"));
        foreground = noItem ? QColor(QStringLiteral("#A8ABAD")) : QColor(QStringLiteral("#36434D"));
    }

    QPainter painter(this);
    painter.fillRect(textRect, background);
    // An editable box shows its text (and placeholder) in its own line edit, drawn over this.
    if (!isEditable()) {
        painter.setPen(foreground);
        painter.drawText(textRect, textAlignment | Qt::AlignVCenter, elided);
    }

    int state = 0;
    if (!isEnabled())
        state = 3;
    else if (listView->isVisible())
        state = 2;
    else if (testAttribute(Qt::WA_UnderMouse))
        state = 1;
    const QPixmap arrow(
            QStringLiteral(":gui/images/cmb_indicator_%1.png").arg(arrowStateNames().at(state)));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(width() - arrow.width(), 0, arrow);
}

void VelmoComboBox::showPopup()
{
    // The list's container switched the scroll bar off when it was made, under the style's
    // own popup mode, before the theme's drop-down mode applied: a list longer than it shows
    // would hide the rest with no sign of it.
    listView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QComboBox::showPopup();
    // Keeps the focus frame while the list is open.
    setFocus(Qt::MouseFocusReason);

    QWidget *container = listView->parentWidget();
    const int containerTop = container->mapToGlobal(QPoint(0, 0)).y();
    const int boxTop = mapToGlobal(QPoint(0, 0)).y();
    if (containerTop >= boxTop)
        container->move(container->pos() + QPoint(0, 3));
    else
        container->move(container->pos() - QPoint(0, 3));

    bottomLine->move(0, listView->height() - 1);
    bottomLine->resize(listView->width(), 1);
}

void VelmoComboBox::hidePopup()
{
    QComboBox::hidePopup();
    // The box loses its hover look and focus frame until the pointer or the focus returns.
    setAttribute(Qt::WA_UnderMouse, false);
    if (keepsFocusAfterList)
        return;
    // The list closes before the toolkit makes the chosen item current; the focus goes only
    // once the choice has been applied, so whoever watches it sees the new item.
    QTimer::singleShot(0, this, [this] { clearFocus(); });
}

void VelmoComboBox::mousePressEvent(QMouseEvent *event)
{
    withoutComboAnimation([&] { QComboBox::mousePressEvent(event); });
}

void VelmoComboBox::mouseReleaseEvent(QMouseEvent *event)
{
    withoutComboAnimation([&] { QComboBox::mouseReleaseEvent(event); });
}

void VelmoComboBox::keyPressEvent(QKeyEvent *event)
{
    withoutComboAnimation([&] { QComboBox::keyPressEvent(event); });
}

void VelmoComboBox::wheelEvent(QWheelEvent *event)
{
    // The wheel never changes the choice; it goes on to the parent (a scroll area, say).
    event->ignore();
}
