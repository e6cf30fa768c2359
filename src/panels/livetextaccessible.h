// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QAccessibleWidget>
#include <QPointer>
#include <QString>
#include <QVector>

class LiveTextView;

// What a screen reader reads of a live view: the lines on show, and the cursor's line when it
// is elsewhere, joined by line feeds. A view may hold 64 MB of text; a reader asks for the whole
// text at every change, so the whole would be copied, sent over the bus and read again many
// times a second while data arrive. The window is what a sighted user sees and what the reader
// follows as the user scrolls or moves the cursor. Offsets count within the window.
class LiveTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit LiveTextAccessible(LiveTextView *view);

    // Lets Qt make one for every live view; called once at start-up.
    static void install();

    // The lines in the window, in order, and the text they make.
    struct Window
    {
        QVector<int> lines;
        QVector<int> starts; // where each line begins in text
        QString text;
    };
    static Window window(const LiveTextView *view);
    // At most this many lines of a very tall view are read.
    static constexpr int MaxLines = 200;

    // The widget's name and description, beside the text interface's text.
    using QAccessibleWidget::text;

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

private:
    LiveTextView *view() const;
};
