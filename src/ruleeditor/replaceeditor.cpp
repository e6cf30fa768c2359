// SPDX-License-Identifier: Apache-2.0
#include "ruleeditor/replaceeditor.h"

#include "model/filterrule.h"
#include "widgets/velmocombobox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>

ReplaceEditor::ReplaceEditor(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    actionCombo = new VelmoComboBox(this);
    textEdit = new QLineEdit(this);
    layout->addWidget(actionCombo, 1);
    layout->addWidget(textEdit, 1);

    // The item index equals the action; the text item keeps its empty-replacement caption.
    actionCombo->appendItem(ruleDescription(RuleAction::Linebreak, QString()),
                            int(RuleAction::Linebreak));
    actionCombo->appendItem(ruleDescription(RuleAction::Ignore, QString()),
                            int(RuleAction::Ignore));
    actionCombo->appendItem(ruleDescription(RuleAction::Text, QString()), int(RuleAction::Text));

    textEdit->hide();

    connect(actionCombo, &QComboBox::currentTextChanged, textEdit,
            [this] { textEdit->setVisible(currentAction() == RuleAction::Text); });

    // After a choice from the list the keys go where the user continues: into the replacement
    // text for "Mark as text", else back to the list's box.
    actionCombo->setKeepsFocusAfterList(true);
    // The view gives the new editor the focus: it goes to the list's box.
    setFocusProxy(actionCombo);
    connect(actionCombo, QOverload<int>::of(&QComboBox::activated), this, [this] {
        if (textEdit->isVisible())
            textEdit->setFocus(Qt::OtherFocusReason);
        else
            actionCombo->setFocus(Qt::OtherFocusReason);
        emit actionChosen();
    });

    // The item delegate watches this widget only, but the keys and the focus land on its
    // parts: the keys that commit or cancel are passed on to the editor ...
    actionCombo->installEventFilter(this);
    textEdit->installEventFilter(this);
    // ... and the focus leaving the editor from any of its parts, also to no widget at all
    // (another program's window became active), is reported as the editor's own focus-out.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // The editor has the focus while either part has it (QWidget::hasFocus follows the
        // proxy): the view, closing the editor, then takes the focus back in good order.
        if (now == actionCombo || now == textEdit)
            setFocusProxy(now);
        if (!old || !holds(old) || holds(now) || QApplication::activePopupWidget())
            return;
        QFocusEvent focusOut(QEvent::FocusOut,
                             now ? Qt::OtherFocusReason : Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(this, &focusOut);
    });
}

ReplaceEditor::~ReplaceEditor()
{
    // Tearing down the parts moves the focus; a half-destroyed editor must not report it.
    qApp->disconnect(this);
}

bool ReplaceEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == actionCombo || watched == textEdit)) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
            QCoreApplication::sendEvent(this, event);
            return true;
        default:
            break;
        }
    }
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
