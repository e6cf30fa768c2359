// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QMap>
#include <QSet>
#include <QWidget>

class QHBoxLayout;
class QKeySequence;
class QPushButton;

// The strip of navigation buttons along the bottom of the wizard.
class WizardButtonBar : public QWidget
{
    Q_OBJECT
public:
    enum Button { Next = 0, Previous = 1, NoData = 2, Yes = 3, No = 4, Finish = 5 };
    Q_ENUM(Button)

    explicit WizardButtonBar(QWidget *parent);

    void setButtons(const QSet<Button> &visible);
    QWidget *button(Button which) const { return buttons.value(which); }
    // The shown button that goes forward (Next, Yes or Finish), which Return presses; null
    // when there is none.
    QPushButton *forwardButton() const;
    // The key that presses a button, and how its tool tip names it, such as "(Alt+N or Return)".
    static QKeySequence key(Button which);
    static QString keyHint(Button which);
    // A line added to a button's tool tip (such as why it is disabled); empty removes it.
    void setButtonNote(Button which, const QString &note);

signals:
    void buttonClicked(WizardButtonBar::Button button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateToolTip(Button which);

    QMap<Button, QWidget *> buttons;
    QMap<Button, QString> descriptions;
    QMap<Button, QString> notes;
    QHBoxLayout *buttonLayout;
};

inline uint qHash(WizardButtonBar::Button button, uint seed = 0)
{
    return ::qHash(static_cast<int>(button), seed);
}
