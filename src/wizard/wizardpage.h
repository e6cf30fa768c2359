// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "wizard/wizardbuttonbar.h"

#include <QSet>
#include <QWidget>

class QFormLayout;
class QLabel;
class QVBoxLayout;
class Wizard;

// Base of every wizard page: a bold title, a grey rule under it and a form for the content.
class WizardPage : public QWidget
{
    Q_OBJECT
public:
    // The width of a form's fields and the least width of its labels, the same on every page
    // so that the forms line up from page to page.
    static constexpr int FormFieldWidth = 300;
    static constexpr int FormLabelWidth = 185;

    explicit WizardPage(Wizard *wizard);

    virtual QSet<WizardButtonBar::Button> buttons() const = 0;
    virtual void initializePage();
    virtual bool validatePage();
    // Puts the focus where the user starts on arrival: by default on the first field in the
    // Tab order. False when the page has none.
    virtual bool focusOnArrival();

    void setTitle(const QString &text);
    void addDescription(const QString &text);
    QFormLayout *formLayout() const;
    QString title() const;

protected:
    Wizard *wizard;

private:
    QVBoxLayout *pageLayout;
    QFormLayout *form;
    QLabel *titleLabel;
};
