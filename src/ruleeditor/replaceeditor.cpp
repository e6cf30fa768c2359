#include "ruleeditor/replaceeditor.h"

#include "model/filterrule.h"
#include "widgets/velmocombobox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>

ReplaceEditor::ReplaceEditor(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    actionCombo = new VelmoComboBox(this);
    textEdit = new QLineEdit(this);
    layout->addWidget(actionCombo, 1);
    layout->addWidget(textEdit, 1);

    // The item index equals the action; the text item keeps its empty-replacement caption.
    actionCombo->appendItem(ruleDescription(Linebreak, QString()), int(Linebreak));
    actionCombo->appendItem(ruleDescription(Ignore, QString()), int(Ignore));
    actionCombo->appendItem(ruleDescription(Text, QString()), int(Text));

    textEdit->hide();

    connect(actionCombo, &QComboBox::currentTextChanged, textEdit,
            [this] { textEdit->setVisible(currentAction() == Text); });

    // The action list takes the keyboard focus away from the whole editor as it closes
    // (VelmoComboBox::hidePopup). Without a focus inside it the editor could neither be
    // committed with Return nor notice that the user has moved on, and the table would stay
    // in its editing state. So the focus comes back once the list has closed ...
    actionCombo->view()->parentWidget()->installEventFilter(this);
    // ... and the editor reports focus leaving it from any of its parts as its own focus-out,
    // which is what the item delegate commits on.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        if (old && now && holds(old) && !holds(now)) {
            QFocusEvent focusOut(QEvent::FocusOut, Qt::OtherFocusReason);
            QCoreApplication::sendEvent(this, &focusOut);
        }
    });
}

ReplaceEditor::~ReplaceEditor()
{
    // Tearing down the parts moves the focus; a half-destroyed editor must not report it.
    qApp->disconnect(this);
}

bool ReplaceEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide && watched == actionCombo->view()->parentWidget())
        QTimer::singleShot(0, this, [this] { takeFocus(); });
    return QWidget::eventFilter(watched, event);
}

bool ReplaceEditor::holds(const QWidget *widget) const
{
    // The action list is a window of its own, so QWidget::isAncestorOf does not see it.
    for (; widget; widget = widget->parentWidget()) {
        if (widget == this)
            return true;
    }
    return false;
}

void ReplaceEditor::takeFocus()
{
    if (!isVisible())
        return;
    if (textEdit->isVisible())
        textEdit->setFocus(Qt::OtherFocusReason);
    else
        actionCombo->setFocus(Qt::OtherFocusReason);
}

void ReplaceEditor::setCurrentIndex(int index)
{
    actionCombo->setCurrentIndex(index);
}

int ReplaceEditor::currentAction() const
{
    return actionCombo->currentData(Qt::UserRole).toInt();
}

void ReplaceEditor::setText(const QString &text)
{
    textEdit->setText(text);
}

QString ReplaceEditor::text() const
{
    return textEdit->text();
}

void ReplaceEditor::showPopup()
{
    actionCombo->showPopup();
}
