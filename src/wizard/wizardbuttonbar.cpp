// SPDX-License-Identifier: Apache-2.0
#include "wizard/wizardbuttonbar.h"

#include "widgets/velmobluebutton.h"
#include "widgets/velmobutton.h"

#include <QHBoxLayout>
#include <QShortcutEvent>
#include <QKeySequence>
#include <QVBoxLayout>
#include <functional>

namespace {

struct ButtonConfig
{
    WizardButtonBar::Button button;
    const char *text; // translated when the button is made
    bool alignRight;
    std::function<QPushButton *(const QString &, QWidget *)> create;
    // The key that presses it, whether or not it has the focus (the bar's buttons never do).
    QKeySequence key;
    // What it does, for the tool tip and for a screen reader.
    QString description;
};

QPushButton *createGrey(const QString &text, QWidget *parent)
{
    return new VelmoButton(text, parent);
}

QPushButton *createBlue(const QString &text, QWidget *parent)
{
    return new VelmoBlueButton(text, parent);
}

QList<ButtonConfig> ButtonConfigList()
{
    // No two buttons shown together share a key; Return also presses the blue one on show.
    return {
        { WizardButtonBar::NoData, QT_TRANSLATE_NOOP("WizardButtonBar", "No Data"), true,
          createGrey, QKeySequence(int(Qt::ALT) | int(Qt::Key_D)),
          WizardButtonBar::tr("Nothing arrives: see what to check") },
        { WizardButtonBar::Next, QT_TRANSLATE_NOOP("WizardButtonBar", "Next"), true, createBlue,
          QKeySequence(int(Qt::ALT) | int(Qt::Key_N)),
          WizardButtonBar::tr("Go on to the next page") },
        { WizardButtonBar::Previous, QT_TRANSLATE_NOOP("WizardButtonBar", "Previous"), false,
          createGrey, QKeySequence(int(Qt::ALT) | int(Qt::Key_P)),
          WizardButtonBar::tr("Back to the previous page") },
        { WizardButtonBar::Yes, QT_TRANSLATE_NOOP("WizardButtonBar", "Yes"), true, createBlue,
          QKeySequence(int(Qt::ALT) | int(Qt::Key_Y)), WizardButtonBar::tr("Confirm this format") },
        { WizardButtonBar::No, QT_TRANSLATE_NOOP("WizardButtonBar", "No"), false, createGrey,
          QKeySequence(int(Qt::ALT) | int(Qt::Key_O)),
          WizardButtonBar::tr("Not this format: back to the data definition") },
        { WizardButtonBar::Finish, QT_TRANSLATE_NOOP("WizardButtonBar", "Finish"), true, createBlue,
          QKeySequence(int(Qt::ALT) | int(Qt::Key_F)), WizardButtonBar::tr("Close the wizard") },
    };
}

} // namespace

WizardButtonBar::WizardButtonBar(QWidget *parent) : QWidget(parent)
{
    auto *shadow = new QWidget(this);
    auto *outer = new QVBoxLayout(this);

    setFixedHeight(48);
    shadow->setFixedHeight(4);
    shadow->setObjectName(QStringLiteral("Shadow"));

    buttonLayout = new QHBoxLayout;
    const QList<ButtonConfig> configs = ButtonConfigList();
    buttonLayout->addStretch(1);
    buttonLayout->setSpacing(10);
    buttonLayout->setContentsMargins(0, 8, 0, 8);
    for (const ButtonConfig &config : configs) {
        QPushButton *widget = config.create(tr(config.text), this);
        // The bar's buttons have keys of their own and never take the focus from the page.
        widget->setFocusPolicy(Qt::NoFocus);
        if (config.alignRight)
            buttonLayout->addWidget(widget);
        else
            buttonLayout->insertWidget(0, widget);
        const Button value = config.button;
        connect(widget, &QPushButton::clicked, this, [this, value] { emit buttonClicked(value); });
        buttons.insert(value, widget);
        // A button's shortcut works only while it is shown and enabled, so a key never reaches
        // a page that has no such button.
        widget->setShortcut(config.key);
        widget->installEventFilter(this);
        descriptions.insert(value, config.description);
        updateToolTip(value);
    }

    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(shadow);
    outer->addLayout(buttonLayout, 1);
}

bool WizardButtonBar::eventFilter(QObject *watched, QEvent *event)
{
    // A button's key changes the page at once, not after the 100 ms a click is shown for.
    if (event->type() == QEvent::Shortcut) {
        auto *button = qobject_cast<QPushButton *>(watched);
        if (button && !static_cast<QShortcutEvent *>(event)->isAmbiguous()) {
            button->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString WizardButtonBar::keyHint(Button which)
{
    const QList<ButtonConfig> configs = ButtonConfigList();
    for (const ButtonConfig &config : configs) {
        if (config.button != which)
            continue;
        const QString key = config.key.toString(QKeySequence::NativeText);
        const bool forward = which == Next || which == Yes || which == Finish;
        return forward ? tr("(%1 or Return)").arg(key) : tr("(%1)").arg(key);
    }
    return QString();
}

void WizardButtonBar::setButtonNote(Button which, const QString &note)
{
    notes.insert(which, note);
    updateToolTip(which);
}

void WizardButtonBar::updateToolTip(Button which)
{
    // Composed here only: why it is off, when it is, first; then what it does and its key.
    QWidget *widget = buttons.value(which);
    if (!widget)
        return;
    QString text = descriptions.value(which) + QLatin1Char(' ') + keyHint(which);
    const QString note = notes.value(which);
    if (!note.isEmpty())
        text = note + QLatin1Char('\n') + text;
    widget->setToolTip(text);
    widget->setAccessibleDescription(text);
}

QKeySequence WizardButtonBar::key(Button which)
{
    const QList<ButtonConfig> configs = ButtonConfigList();
    for (const ButtonConfig &config : configs) {
        if (config.button == which)
            return config.key;
    }
    return QKeySequence();
}

QPushButton *WizardButtonBar::forwardButton() const
{
    for (Button which : { Next, Yes, Finish }) {
        auto *widget = qobject_cast<QPushButton *>(buttons.value(which));
        if (widget && widget->isVisibleTo(this))
            return widget;
    }
    return nullptr;
}

void WizardButtonBar::setButtons(const QSet<Button> &visible)
{
    for (auto it = buttons.cbegin(); it != buttons.cend(); ++it)
        it.value()->setVisible(visible.contains(it.key()));
}
