// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QLabel>

// A one-line label that ends its text in "…" where the text is wider than the label, instead of
// cutting it off; the tool tip then begins with the whole text. text() stays the whole text.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent);

    bool isElided() const;
    // Whether the layout may make it narrower than its text while there is room for the text
    // (true); false keeps the whole text unless even that does not fit.
    void setGivesWay(bool gives);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool givesWay = true;
};
