#include "wizard/wizardbuttonbar.h"

#include "widgets/velmobluebutton.h"
#include "widgets/velmobutton.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <functional>

namespace {

struct ButtonConfig
{
    WizardButtonBar::Button button;
    const char *text; // translated when the button is made
    bool alignRight;
    std::function<QPushButton *(const QString &, QWidget *)> create;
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
    return {
        { WizardButtonBar::NoData, QT_TRANSLATE_NOOP("WizardButtonBar", "No Data"), true,
          createGrey },
        { WizardButtonBar::Next, QT_TRANSLATE_NOOP("WizardButtonBar", "Next"), true, createBlue },
        { WizardButtonBar::Previous, QT_TRANSLATE_NOOP("WizardButtonBar", "Previous"), false,
          createGrey },
        { WizardButtonBar::Yes, QT_TRANSLATE_NOOP("WizardButtonBar", "Yes"), true, createBlue },
        { WizardButtonBar::No, QT_TRANSLATE_NOOP("WizardButtonBar", "No"), false, createGrey },
        { WizardButtonBar::Finish, QT_TRANSLATE_NOOP("WizardButtonBar", "Finish"), true,
          createBlue },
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
        if (config.alignRight)
            buttonLayout->addWidget(widget);
        else
            buttonLayout->insertWidget(0, widget);
        const Button value = config.button;
        connect(widget, &QPushButton::clicked, this, [this, value] { emit buttonClicked(value); });
        buttons.insert(value, widget);
    }

    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(shadow);
    outer->addLayout(buttonLayout, 1);
}

void WizardButtonBar::setButtons(const QSet<Button> &visible)
{
    for (auto it = buttons.cbegin(); it != buttons.cend(); ++it)
        it.value()->setVisible(visible.contains(it.key()));
}
