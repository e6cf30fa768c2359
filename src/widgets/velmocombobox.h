// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QComboBox>
#include <QString>
#include <QVariant>

class QAbstractItemView;
class QKeyEvent;
class QModelIndex;
class QMouseEvent;
class QPaintEvent;
class QWheelEvent;

// The drop-down list of the wizard: draws its own text and arrow, shows "--" when nothing is
// chosen, opens its list a little away from itself without animation and ignores the wheel.
// The style sheet marks it invalid (Legal false) or highlighted (Highlight true).
class VelmoComboBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(bool Legal READ isLegal WRITE setLegal NOTIFY legalChanged)
    Q_PROPERTY(bool Highlight READ isHighlight WRITE setHighlight NOTIFY highlightChanged)
public:
    explicit VelmoComboBox(QWidget *parent);

    // Appends an item carrying data in Qt::UserRole; an empty text adds nothing.
    void appendItem(const QString &text, const QVariant &data);

    bool isLegal() const;
    void setLegal(bool value);
    bool isHighlight() const;
    void setHighlight(bool value);

    // An in-place editor keeps the keyboard focus when its list closes, so that Return, Tab,
    // a click elsewhere or the focus leaving can commit the choice. Other boxes let it go.
    void setKeepsFocusAfterList(bool keep);

    void showPopup() override;
    void hidePopup() override;

signals:
    void legalChanged(bool legal);
    void highlightChanged(bool highlight);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private slots:
    void SlotRowsInserted(const QModelIndex &parent, int first, int last);

private:
    void repolish();

    QAbstractItemView *listView;
    QWidget *bottomLine;
    QWidget *overlay;
    bool legal;
    bool highlight = false;
    bool keepsFocusAfterList = false;
    QString placeholder = QStringLiteral("--");
    int textAlignment = Qt::AlignLeft;
};
