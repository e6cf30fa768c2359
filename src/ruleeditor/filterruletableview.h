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
    void mousePressEvent(QMouseEvent *event) override;
    // Return edits the current cell; Delete asks to remove the current rule row.
    void keyPressEvent(QKeyEvent *event) override;
    // Tab and Backtab step over the delete column, which has no editor.
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

protected slots:
    // Tab and Backtab go on from the cell that was edited: a click opens an editor without
    // making its cell the current one.
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    QColor problem;
    QColor problemFade;
};
