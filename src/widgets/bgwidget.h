// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QWidget>

// A plain widget that paints the background, border and border image its style-sheet rules give it.
class BgWidget : public QWidget
{
    Q_OBJECT
public:
    explicit BgWidget(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};
