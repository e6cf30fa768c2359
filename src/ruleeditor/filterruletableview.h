// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QColor>
#include <QTableView>

class QKeyEvent;
class QMouseEvent;

// The rule table: one left click on a Text or Action cell opens its editor at once.
class FilterRuleTableView : public QTableView
{
    Q_OBJECT
    // The frame of a marker that does not work, set by the style sheet.
    Q_PROPERTY(
            QColor problemColor READ problemColor WRITE setProblemColor NOTIFY problemColorsChanged)
    Q_PROPERTY(QColor problemFadeColor READ problemFadeColor WRITE setProblemFadeColor NOTIFY
                       problemColorsChanged)
public:
    explicit FilterRuleTableView(QWidget *parent);

    QColor problemColor() const { return problem; }
    void setProblemColor(const QColor &color);
    QColor problemFadeColor() const { return problemFade; }
    void setProblemFadeColor(const QColor &color);

signals:
    void problemColorsChanged();
    // Delete on a rule row, outside an editor.
    void removeRequested(int row);

protected:
    // Scrolled to the end, the table would line its last row up with the bottom of the
    // viewport; where the viewport's height is no multiple of the row height, that leaves the
    // top row partly under the header. The rows stay lined up with the top instead: the last
    // rows fit all the same, with some room below them.
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void mousePressEvent(QMouseEvent *event) override;
    // The second click of a double click on a delete icon does nothing: the first one deleted
    // its row, and the next row, slid under the pointer, must not go too.
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    // Return edits the current cell; Delete asks to remove the current rule row.
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    // Tab and Backtab step over the delete column, which has no editor.
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

protected slots:
    // Tab and Backtab go on from the cell that was edited: a click opens an editor without
    // making its cell the current one.
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void alignTopRow();
    QColor problem;
    QColor problemFade;
};
