// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "widgets/bgwidget.h"

class CaptureFile;
class CaptureHistory;
class QLabel;
class QSize;
class LiveTextView;
class ModelCore;
class Wizard;

// The whole decoded text with control characters made visible; the transaction the filtered
// panel shows has its Start and End texts in bold blue.
class RawDataPanel : public BgWidget
{
    Q_OBJECT
public:
    // The height of the title row, as the filtered panel's row with its 24-pixel step buttons.
    static constexpr int TitleRowHeight = 24;

    // Over the wizard model's text and transactions.
    RawDataPanel(Wizard *wizard, QWidget *parent);
    RawDataPanel(const ModelCore *core, QWidget *parent);

    void refresh();
    // Renders what arrived while the panel's page was not on show.
    void catchUp();
    void setCurrentIndex(int index);
    // Highlights that transaction without scrolling to it.
    void followCurrentIndex(int index);
    // Scrolls, at the next rendering, to the highlighted transaction's Start marker (or its first
    // character).
    void revealCurrentTransaction();
    void setTextViewFixedSize(const QSize &size);
    // Shows above the kept text the older lines that the capture file holds, while it is
    // written completely.
    void showHistoryOf(CaptureFile *capture);

private:
    int currentIndex = 0;
    const ModelCore *model;
    QLabel *title;
    LiveTextView *textView;
    CaptureHistory *history = nullptr;
};
