// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>

class QAbstractScrollArea;
class QMenu;
class QPoint;

// The context menu of a view that shows received data: "Copy", "Select All", "Show Bytes" (for
// the live text views) and "Save Received Data…", which writes the received bytes themselves (not
// the text shown) to a file (and beside it their arrival times). Attaches to a LiveTextView and
// lives as the view's child.
class ReceivedDataMenu : public QObject
{
    Q_OBJECT
public:
    // What there is to save: the bytes kept and how many older ones were dropped before them.
    struct Capture
    {
        QByteArray bytes;
        qint64 discarded = 0;
        // When they arrived, as a timing file for tarnwick-device --timing; saved beside the
        // capture with ".times" added to its name, so that it replays with its own pacing.
        QByteArray times;
    };
    using CaptureSource = std::function<Capture()>;

    // Without a source the menu offers Copy and Select All only.
    static ReceivedDataMenu *attach(QAbstractScrollArea *view, const CaptureSource &source);

    // The menu as it would open now; the caller owns it.
    QMenu *createMenu();
    // Asks for a file name and saves the capture; false when cancelled or failed.
    bool saveReceivedData();

private:
    ReceivedDataMenu(QAbstractScrollArea *view, const CaptureSource &source);
    void showMenu(const QPoint &pos);

    QAbstractScrollArea *view;
    CaptureSource source;
};
