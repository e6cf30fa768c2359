// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QWidget>

class QEvent;
class QLineEdit;
class VelmoComboBox;

// The in-place editor of a rule's action: the action list and, for "Mark as text", the
// replacement text beside it.
class ReplaceEditor : public QWidget
{
    Q_OBJECT
public:
    explicit ReplaceEditor(QWidget *parent);
    ~ReplaceEditor() override;

    void setCurrentIndex(int index);
    int currentAction() const;
    void setText(const QString &text);
    QString text() const;
    void showPopup();

signals:
    // An action was picked from the list (by the mouse or the keys).
    void actionChosen();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool holds(const QWidget *widget) const;

    VelmoComboBox *actionCombo;
    QLineEdit *textEdit;
};
