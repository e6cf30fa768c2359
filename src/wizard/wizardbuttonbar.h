#pragma once

#include <QMap>
#include <QSet>
#include <QWidget>

class QHBoxLayout;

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

signals:
    void buttonClicked(WizardButtonBar::Button button);

private:
    QMap<Button, QWidget *> buttons;
    QHBoxLayout *buttonLayout;
};

inline uint qHash(WizardButtonBar::Button button, uint seed = 0)
{
    return ::qHash(static_cast<int>(button), seed);
}
