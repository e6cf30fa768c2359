// SPDX-License-Identifier: Apache-2.0
#include "wizard/wizardpage.h"

#include "wizard/wizard.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

// Builds the frame the wizard's pages share: title, one-pixel rule, form, and a stretch that takes
// the spare height so the content stays at the top. Subclasses fill the form through
// addDescription and formLayout and override the hooks they need. The default hooks prepare
// nothing and accept the page, so WizardFlow::forward may leave it.
WizardPage::WizardPage(Wizard *wizard) : QWidget(wizard), wizard(wizard)
{
    pageLayout = new QVBoxLayout(this);
    form = new QFormLayout;
    titleLabel = new QLabel(this);
    titleLabel->setObjectName(QStringLiteral("TitleLabel"));

    auto *rule = new QWidget(this);
    rule->setFixedHeight(1);
    rule->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    rule->setObjectName(QStringLiteral("DarkGrey"));

    pageLayout->addSpacing(7);
    pageLayout->addWidget(titleLabel);
    pageLayout->addSpacing(7);
    pageLayout->addWidget(rule);
    pageLayout->addLayout(form);
    pageLayout->addStretch(1);
}

void WizardPage::initializePage() { }

bool WizardPage::focusOnArrival()
{
    // The focus chain is a ring through the whole window, so the walk ends on coming back to this
    // page, and isAncestorOf skips widgets outside it.
    for (QWidget *widget = nextInFocusChain(); widget && widget != this;
         widget = widget->nextInFocusChain()) {
        // isVisible is false until the page itself is shown, so a call before that finds no field.
        if (isAncestorOf(widget) && widget->isVisible() && widget->isEnabled()
            && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy()) {
            widget->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return false;
}

bool WizardPage::validatePage()
{
    return true;
}

void WizardPage::setTitle(const QString &text)
{
    titleLabel->setText(text);
}

QString WizardPage::title() const
{
    return titleLabel->text();
}

void WizardPage::addDescription(const QString &text)
{
    auto *label = new QLabel(text, this);
    label->setWordWrap(true);
    form->addRow(label);
}

QFormLayout *WizardPage::formLayout() const
{
    return form;
}
