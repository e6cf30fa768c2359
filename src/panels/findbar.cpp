// SPDX-License-Identifier: Apache-2.0
#include "panels/findbar.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QShortcut>
#include <QStringMatcher>
#include <QToolButton>

FindBar *FindBar::attach(QAbstractScrollArea *view, const Target &target)
{
    return new FindBar(view, target);
}

FindBar::FindBar(QAbstractScrollArea *view, const Target &target)
    : QWidget(view), view(view), target(target)
{
    setObjectName(QStringLiteral("FindBar"));
    setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    edit = new QLineEdit(this);
    edit->setPlaceholderText(tr("Find"));
    edit->setAccessibleName(tr("Find"));
    matchCase = new QToolButton(this);
    matchCase->setText(QStringLiteral("Aa"));
    matchCase->setCheckable(true);
    matchCase->setToolTip(tr("Match case"));
    matchCase->setAccessibleName(tr("Match case"));
    expression = new QToolButton(this);
    expression->setText(QStringLiteral(".*"));
    expression->setCheckable(true);
    expression->setToolTip(tr("Regular expression"));
    expression->setAccessibleName(tr("Regular expression"));
    auto *previous = new QToolButton(this);
    previous->setArrowType(Qt::UpArrow);
    previous->setToolTip(tr("Previous match (Shift+Enter)"));
    previous->setAccessibleName(tr("Previous match"));
    auto *next = new QToolButton(this);
    next->setArrowType(Qt::DownArrow);
    next->setToolTip(tr("Next match (Enter)"));
    next->setAccessibleName(tr("Next match"));
    count = new QLabel(this);
    auto *close = new QToolButton(this);
    close->setText(QStringLiteral("✕"));
    close->setToolTip(tr("Close (Escape)"));
    close->setAccessibleName(tr("Close the find bar"));
    layout->addWidget(edit, 1);
    layout->addWidget(matchCase);
    layout->addWidget(expression);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(count);
    layout->addWidget(close);

    connect(edit, &QLineEdit::textChanged, this, [this] {
        current = -1;
        find(true, false);
    });
    connect(matchCase, &QToolButton::toggled, this, [this] { find(true, false); });
    connect(expression, &QToolButton::toggled, this, [this] { find(true, false); });
    connect(previous, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(next, &QToolButton::clicked, this, &FindBar::findNext);
    connect(close, &QToolButton::clicked, this, &FindBar::closeBar);

    auto *shortcut = new QShortcut(QKeySequence::Find, view);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, &FindBar::open);
    auto *again = new QShortcut(QKeySequence::FindNext, view);
    again->setContext(Qt::WidgetWithChildrenShortcut);
    connect(again, &QShortcut::activated, this, &FindBar::findNext);
    auto *back = new QShortcut(QKeySequence::FindPrevious, view);
    back->setContext(Qt::WidgetWithChildrenShortcut);
    connect(back, &QShortcut::activated, this, &FindBar::findPrevious);

    view->installEventFilter(this);
    edit->installEventFilter(this);
    hide();
}

void FindBar::open()
{
    place();
    show();
    raise();
    edit->setFocus();
    edit->selectAll();
}

void FindBar::closeBar()
{
    hide();
    view->setFocus();
}

void FindBar::findNext()
{
    find(true, true);
}

void FindBar::findPrevious()
{
    find(false, true);
}

QString FindBar::status() const
{
    return count->text();
}

void FindBar::place()
{
    const QRect area = view->contentsRect();
    const int height = sizeHint().height();
    setGeometry(area.left(), area.bottom() + 1 - height, area.width(), height);
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view && event->type() == QEvent::Resize)
        place();
    if (watched == edit && event->type() == QEvent::KeyPress) {
        // The box keeps these keys: a line edit passes Return on, and the wizard would take it
        // for Next and leave the page.
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)) {
            if (modifiers == Qt::ShiftModifier)
                findPrevious();
            else
                findNext();
            key->accept();
            return true;
        }
        if (key->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
            closeBar();
            key->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FindBar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        closeBar();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FindBar::find(bool forward, bool again)
{
    const QString typed = edit->text();
    if (typed.isEmpty()) {
        count->clear();
        current = -1;
        return;
    }
    const QString wanted = target.pattern ? target.pattern(typed) : typed;
    const Qt::CaseSensitivity cs = matchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QString text = target.text();
    // Every match counted once over the whole text, and the one to show chosen on the way.
    const int from = current < 0 ? 0 : (again ? current + (forward ? 1 : 0) : current);
    int total = 0;
    int before = 0; // matches starting before `from`
    int firstAtOrAfter = -1;
    int firstLength = 0;
    int lastBefore = -1;
    int lastLength = 0;
    int first = -1;
    int firstMatchLength = 0;
    int last = -1;
    int lastMatchLength = 0;
    const auto note = [&](int start, int length) {
        if (first < 0) {
            first = start;
            firstMatchLength = length;
        }
        last = start;
        lastMatchLength = length;
        if (start < from) {
            ++before;
            lastBefore = start;
            lastLength = length;
        } else if (firstAtOrAfter < 0) {
            firstAtOrAfter = start;
            firstLength = length;
        }
        ++total;
    };
    if (expression->isChecked()) {
        QRegularExpression re(wanted,
                              matchCase->isChecked() ? QRegularExpression::NoPatternOption
                                                     : QRegularExpression::CaseInsensitiveOption);
        if (!re.isValid()) {
            count->setText(tr("Not an expression: %1").arg(re.errorString()));
            return;
        }
        QRegularExpressionMatchIterator it = re.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            if (m.capturedLength() == 0)
                continue; // an empty match shows nothing
            note(m.capturedStart(), m.capturedLength());
        }
    } else {
        const QStringMatcher matcher(wanted, cs);
        for (int at = matcher.indexIn(text, 0); at >= 0;
             at = matcher.indexIn(text, at + qMax(1, int(wanted.size())))) {
            note(at, wanted.size());
        }
    }
    if (total == 0) {
        count->setText(tr("No matches"));
        current = -1;
        return;
    }
    int start = 0;
    int length = 0;
    int ordinal = 0;
    if (forward) {
        if (firstAtOrAfter >= 0) {
            start = firstAtOrAfter;
            length = firstLength;
            ordinal = before + 1;
        } else {
            start = first; // wrapped around
            length = firstMatchLength;
            ordinal = 1;
        }
    } else if (lastBefore >= 0) {
        start = lastBefore;
        length = lastLength;
        ordinal = before;
    } else {
        start = last;
        length = lastMatchLength;
        ordinal = total;
    }
    current = start;
    currentLength = length;
    count->setText(tr("%1 of %2").arg(ordinal).arg(total));
    target.show(start, length);
}
