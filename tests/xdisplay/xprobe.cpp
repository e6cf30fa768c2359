// SPDX-License-Identifier: Apache-2.0
// tarnwick-xprobe: the real main window, for tests that drive it through a real X server.
// It starts like the program and then answers queries, one per line on stdin, each with one
// line of JSON on stdout: where widgets are on the screen and what the wizard holds. It only
// looks: every change comes from the display's own input (xdotool).
//
//   state               page, focus, open popup and editor, table cells, rule set, counters,
//                       the program's visible windows and its modal dialog (class and title)
//                       (rule set announcements, the data definition page's transaction),
//                       the page's message lines by object name, the markers' problems,
//                       the tool tip on show, the active window's title, the scroll bar
//                       of the page's text area (rawScroll: value and maximum), the clipboard,
//                       the page's first visible received-text view ("textview": its top
//                       line, scroll place, whether it follows the end, its line count and
//                       selected text), the filtered panel's counter and the model's encoding
//   geom KEY            {"x","y","w","h"} on the screen, or {} when there is no such widget:
//     window            the main window's contents
//     button=TEXT       the visible button with that caption
//     object=NAME       the visible widget with that object name
//     class=NAME        the first visible widget of that class (or a subclass)
//     viewportof=NAME   the viewport of the first visible scroll area of that class
//     lineedit=N        the current page's N-th visible line edit (outside the rule table)
//     combo=N           the current page's N-th visible combo box (outside the rule table)
//     cell=ROW,COLUMN   a rule table cell
//     viewport          the rule table's viewport
//     editor            the rule table's open editor; editorcombo, editortext: its parts
//     rawview           the raw data panel's text area
//     textview          the current page's first visible received-text view
//     textarea          the current page's first visible text area (retrieve page, raw panel)
//     helpbutton        the "?" button
//   controls            every control of the main window that Tab should reach (visible,
//                       enabled, taking the focus by Tab, and every button but the bar's),
//                       each by an id
//                       (class, object name and name), and the id of the focused one
//   popup               the open list: its rectangle, its items' and its box's
//   table               the rule table's viewport, column widths and scroll bars

#include "app/desktopintegration.h"
#include "app/mainwindow.h"
#include "app/stylesheet.h"
#include "wizard/wizardmodel.h"
#include "pages/datadefinitionpage.h"
#include "panels/filtereddatapanel.h"
#include "panels/livetextaccessible.h"
#include "panels/livetextview.h"
#include "panels/rawdatapanel.h"
#include "ruleeditor/filterruletablewidget.h"
#include "ruleeditor/replaceeditor.h"
#include "widgets/messagelabel.h"
#include "widgets/velmocombobox.h"
#include "widgets/velmohelpbutton.h"
#include "wizard/wizard.h"
#include "wizard/wizardflow.h"
#include "wizard/wizardpage.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QClipboard>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTableView>
#include <QToolTip>

#include <cstdio>
#include <unistd.h>

namespace {

QJsonObject rectJson(const QRect &rect)
{
    return QJsonObject{
        { "x", rect.x() }, { "y", rect.y() }, { "w", rect.width() }, { "h", rect.height() }
    };
}

QJsonObject globalRect(const QWidget *widget)
{
    if (!widget || !widget->isVisible())
        return {};
    return rectJson(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
}

QString describe(const QWidget *widget)
{
    if (!widget)
        return QString();
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        text += QLatin1Char('#') + widget->objectName();
    return text;
}

class Probe : public QObject
{
public:
    explicit Probe(MainWindow *window)
        : window(window),
          wizard(qobject_cast<Wizard *>(window->centralWidget())),
          input(STDIN_FILENO, QSocketNotifier::Read)
    {
        connect(&input, &QSocketNotifier::activated, this, &Probe::readInput);
        // The wizard makes a page before this runs, so the table exists by then.
        connect(wizard->pageFlow(), &WizardFlow::pageChanged, this, &Probe::watchTable);
    }

private:
    void watchTable()
    {
        auto *table = window->findChild<FilterRuleTableWidget *>();
        if (!table || table == watchedTable)
            return;
        watchedTable = table;
        connect(table, &FilterRuleTableWidget::ruleChanged, this, [this] { ++announcements; });
        if (auto *panel = table->parentWidget()->findChild<FilteredDataPanel *>())
            connect(panel, &FilteredDataPanel::currentIndexChanged, this,
                    [this](int index) { currentTransaction = index; });
    }

    void readInput()
    {
        char chunk[4096];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            // The driver has gone: so does the probe.
            input.setEnabled(false);
            QCoreApplication::exit(0);
            return;
        }
        pending.append(chunk, int(got));
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            const QJsonObject answer = handle(line);
            std::fputs(QJsonDocument(answer).toJson(QJsonDocument::Compact).constData(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        }
    }

    QJsonObject handle(const QString &line)
    {
        if (line == QLatin1String("state"))
            return state();
        if (line == QLatin1String("popup"))
            return popup();
        if (line == QLatin1String("controls"))
            return controls();
        if (line == QLatin1String("table"))
            return table();
        if (line.startsWith(QLatin1String("geom ")))
            return geometry(line.mid(5));
        return QJsonObject{ { "error", QStringLiteral("unknown query: ") + line } };
    }

    // One name per control; the buttons of an exclusive group share one (Tab reaches one of
    // them, the arrow keys the others).
    QString controlId(const QWidget *widget) const
    {
        if (!widget)
            return QString();
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
            if (button->group() && button->group()->exclusive()) {
                QStringList texts;
                for (const QAbstractButton *member : button->group()->buttons())
                    texts << member->text();
                return QStringLiteral("group|") + texts.join(QLatin1Char('/'));
            }
        }
        QString name = widget->accessibleName();
        if (name.isEmpty()) {
            if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
                name = button->text();
        }
        // A box of a form by its label, which names it for the user too.
        if (name.isEmpty()) {
            for (const QLabel *label : window->findChildren<QLabel *>()) {
                if (label->buddy() == widget)
                    name = label->text();
            }
        }
        return describe(widget) + QLatin1Char('|') + name;
    }

    QJsonObject controls() const
    {
        QJsonArray ids;
        QTableView *view = tableView();
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            // Every button counts, whatever its focus policy: a button out of Tab's reach is
            // one a keyboard user cannot press.
            const bool tabbable = (widget->focusPolicy() & Qt::TabFocus)
                    || qobject_cast<QAbstractButton *>(widget);
            if (!widget->isVisible() || !widget->isEnabled() || !tabbable
                || widget->window() != window || wizard->bar()->isAncestorOf(widget)
                || qobject_cast<QComboBox *>(widget->parentWidget())
                || (view && view->viewport()->isAncestorOf(widget)) || widget->focusProxy())
                continue;
            const QString id = controlId(widget);
            if (!ids.contains(id))
                ids.append(id);
        }
        return QJsonObject{ { "controls", ids },
                            { "focus", controlId(QApplication::focusWidget()) } };
    }

    QTableView *tableView() const
    {
        WizardPage *page = wizard->currentPage();
        return page ? page->findChild<QTableView *>() : nullptr;
    }

    LiveTextView *textArea() const
    {
        WizardPage *page = wizard->currentPage();
        if (!page)
            return nullptr;
        for (LiveTextView *area : page->findChildren<LiveTextView *>()) {
            if (area->isVisible() && area->canShowBytes())
                return area;
        }
        return nullptr;
    }

    // The page's first visible view of the received text (not the filtered transaction).
    LiveTextView *receivedView() const
    {
        for (LiveTextView *view : pageWidgets<LiveTextView>()) {
            if (view->canShowBytes())
                return view;
        }
        return nullptr;
    }

    // The rule table's open editor: a direct, visible child of the viewport.
    QWidget *openEditor() const
    {
        QTableView *view = tableView();
        if (!view)
            return nullptr;
        for (QWidget *child :
             view->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child->isVisible())
                return child;
        }
        return nullptr;
    }

    // Visible widgets of a type on the current page, in focus-chain-independent creation
    // order, leaving out the rule table's editors.
    template<typename Widget>
    QList<Widget *> pageWidgets() const
    {
        QList<Widget *> found;
        WizardPage *page = wizard->currentPage();
        if (!page)
            return found;
        QTableView *view = tableView();
        for (Widget *widget : page->findChildren<Widget *>()) {
            if (widget->isVisible() && !(view && view->isAncestorOf(widget)))
                found << widget;
        }
        return found;
    }

    QJsonObject geometry(const QString &key)
    {
        const QString name = key.section(QLatin1Char('='), 0, 0);
        const QString arg = key.section(QLatin1Char('='), 1);
        if (name == QLatin1String("window"))
            return globalRect(window->centralWidget());
        if (name == QLatin1String("button")) {
            for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
                if (button->isVisible() && button->text() == arg)
                    return globalRect(button);
            }
            return {};
        }
        if (name == QLatin1String("object")) {
            for (QWidget *widget : window->findChildren<QWidget *>(arg)) {
                if (widget->isVisible())
                    return globalRect(widget);
            }
            return {};
        }
        if (name == QLatin1String("class") || name == QLatin1String("viewportof")) {
            const QByteArray className = arg.toLatin1();
            for (QWidget *widget : window->findChildren<QWidget *>()) {
                if (!widget->isVisible() || !widget->inherits(className.constData()))
                    continue;
                if (name == QLatin1String("class"))
                    return globalRect(widget);
                if (auto *area = qobject_cast<QAbstractScrollArea *>(widget))
                    return globalRect(area->viewport());
            }
            return {};
        }
        if (name == QLatin1String("lineedit"))
            return globalRect(pageWidgets<QLineEdit>().value(arg.toInt()));
        if (name == QLatin1String("combo"))
            return globalRect(pageWidgets<VelmoComboBox>().value(arg.toInt()));
        if (name == QLatin1String("textview")) {
            LiveTextView *view = receivedView();
            return globalRect(view ? view->viewport() : nullptr);
        }
        if (name == QLatin1String("rawview")) {
            WizardPage *page = wizard->currentPage();
            auto *panel = page ? page->findChild<RawDataPanel *>() : nullptr;
            auto *view = panel ? panel->findChild<LiveTextView *>() : nullptr;
            return globalRect(view ? view->viewport() : nullptr);
        }
        if (name == QLatin1String("textarea")) {
            LiveTextView *area = textArea();
            return globalRect(area ? area->viewport() : nullptr);
        }
        if (name == QLatin1String("helpbutton"))
            return globalRect(window->findChild<VelmoHelpButton *>());
        QTableView *view = tableView();
        if (!view)
            return {};
        if (name == QLatin1String("viewport"))
            return globalRect(view->viewport());
        if (name == QLatin1String("cell")) {
            const QModelIndex index =
                    view->model()->index(arg.section(QLatin1Char(','), 0, 0).toInt(),
                                         arg.section(QLatin1Char(','), 1).toInt());
            if (!index.isValid())
                return {};
            const QRect rect = view->visualRect(index);
            return rectJson(QRect(view->viewport()->mapToGlobal(rect.topLeft()), rect.size()));
        }
        QWidget *editor = openEditor();
        if (name == QLatin1String("editor"))
            return globalRect(editor);
        if (name == QLatin1String("editorcombo"))
            return globalRect(editor ? editor->findChild<VelmoComboBox *>() : nullptr);
        if (name == QLatin1String("editortext"))
            return globalRect(editor ? editor->findChild<QLineEdit *>() : nullptr);
        return QJsonObject{ { "error", QStringLiteral("unknown widget: ") + key } };
    }

    QJsonObject popup()
    {
        QWidget *container = QApplication::activePopupWidget();
        if (!container)
            return {};
        QJsonObject answer{ { "rect", globalRect(container) } };
        auto *combo = qobject_cast<QComboBox *>(container->parentWidget());
        if (combo) {
            answer.insert(QStringLiteral("box"), globalRect(combo));
            QAbstractItemView *list = combo->view();
            QJsonArray items;
            for (int row = 0; row < combo->count(); ++row) {
                const QRect rect = list->visualRect(list->model()->index(row, 0));
                items.append(
                        QJsonObject{ { "text", combo->itemText(row) },
                                     { "rect",
                                       rectJson(QRect(list->viewport()->mapToGlobal(rect.topLeft()),
                                                      rect.size())) },
                                     { "visible", list->viewport()->rect().contains(rect) } });
            }
            answer.insert(QStringLiteral("items"), items);
            answer.insert(QStringLiteral("current"), list->currentIndex().row());
        }
        return answer;
    }

    QJsonObject table()
    {
        QTableView *view = tableView();
        if (!view)
            return {};
        QJsonArray sections;
        for (int column = 0; column < view->model()->columnCount(); ++column)
            sections.append(view->horizontalHeader()->sectionSize(column));
        return QJsonObject{ { "viewport", globalRect(view->viewport()) },
                            { "view", globalRect(view) },
                            { "sections", sections },
                            { "hscroll", view->horizontalScrollBar()->value() },
                            { "vscrollVisible", view->verticalScrollBar()->isVisible() },
                            { "vscroll", globalRect(view->verticalScrollBar()) } };
    }

    QJsonObject state()
    {
        QJsonObject answer;
        WizardPage *current = wizard->currentPage();
        int page = -1;
        for (int which = WizardFlow::Welcome; which <= WizardFlow::Congrats; ++which) {
            if (current && wizard->page(WizardFlow::Page(which)) == current)
                page = which;
        }
        answer.insert(QStringLiteral("page"), page);
        answer.insert(QStringLiteral("focus"), describe(QApplication::focusWidget()));
        answer.insert(QStringLiteral("focusId"), controlId(QApplication::focusWidget()));
        answer.insert(QStringLiteral("active"), window->isActiveWindow());
        answer.insert(QStringLiteral("popup"), QApplication::activePopupWidget() != nullptr);
        QWidget *editor = openEditor();
        answer.insert(QStringLiteral("editor"), describe(editor));
        if (auto *replace = qobject_cast<ReplaceEditor *>(editor)) {
            answer.insert(QStringLiteral("editorAction"), replace->currentAction());
            auto *text = replace->findChild<QLineEdit *>();
            answer.insert(QStringLiteral("editorTextVisible"), text && text->isVisible());
        } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            answer.insert(QStringLiteral("editorAction"), combo->currentIndex());
        }

        if (QTableView *view = tableView()) {
            QJsonArray cells;
            for (int row = 0; row < view->model()->rowCount(); ++row) {
                cells.append(QJsonArray{ view->model()->index(row, 0).data().toString(),
                                         view->model()->index(row, 1).data().toString() });
            }
            answer.insert(QStringLiteral("cells"), cells);
            QJsonArray selected;
            for (const QModelIndex &index : view->selectionModel()->selectedIndexes())
                selected.append(QJsonArray{ index.row(), index.column() });
            answer.insert(QStringLiteral("selected"), selected);
        }

        WizardModel *model = wizard->model();
        const FilterRule rule = model->filterRule();
        QJsonArray markers;
        for (const TransactionMarker &marker : rule.markers)
            markers.append(QJsonObject{ { "type", marker.matchType }, { "text", marker.text } });
        QJsonArray rules;
        for (const RuleEntry &entry : rule.rules)
            rules.append(QJsonObject{ { "action", entry.action },
                                      { "text", entry.text },
                                      { "replacement", entry.replacement } });
        answer.insert(QStringLiteral("markers"), markers);
        answer.insert(QStringLiteral("rules"), rules);
        answer.insert(QStringLiteral("announcements"), announcements);
        answer.insert(QStringLiteral("received"), model->data().size());
        answer.insert(QStringLiteral("encoding"), QString::fromLatin1(model->encoding()));
        answer.insert(QStringLiteral("transactions"), model->transactionList().size());
        answer.insert(QStringLiteral("currentTransaction"), currentTransaction);
        // The counter of the filtered panel on show, as it reads.
        FilteredDataPanel *panel = current ? current->findChild<FilteredDataPanel *>() : nullptr;
        auto *counter =
                panel ? panel->findChild<QLabel *>(QStringLiteral("TransactionCounter")) : nullptr;
        answer.insert(QStringLiteral("counter"),
                      counter && counter->isVisible() ? counter->text() : QString());

        QJsonObject messages;
        if (current) {
            for (MessageLabel *label : current->findChildren<MessageLabel *>()) {
                if (label->isVisible())
                    messages.insert(label->objectName(), label->text());
            }
        }
        answer.insert(QStringLiteral("messages"), messages);
        // The recent settings files the welcome page offers, and the connection the settings hold.
        QJsonArray recent;
        auto *recentList = current
                ? current->findChild<QListWidget *>(QStringLiteral("RecentSettings"))
                : nullptr;
        for (int i = 0; recentList && recentList->isVisible() && i < recentList->count(); ++i)
            recent.append(recentList->item(i)->data(Qt::UserRole).toString());
        answer.insert(QStringLiteral("recent"), recent);
        answer.insert(QStringLiteral("connection"), model->settings().connection.toText());
        QJsonArray problems;
        for (int usage = MarkerUsage::Start; usage <= MarkerUsage::Canceled; ++usage)
            problems.append(model->markerProblem(MarkerUsage(usage)));
        answer.insert(QStringLiteral("markerProblems"), problems);
        QJsonArray windows;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            const Qt::WindowType type = top->windowType();
            if (top->isVisible() && type != Qt::Popup && type != Qt::ToolTip)
                windows.append(QJsonObject{ { "class", describe(top) },
                                            { "title", top->windowTitle() },
                                            { "rect", globalRect(top) } });
        }
        answer.insert(QStringLiteral("windows"), windows);
        QWidget *modal = QApplication::activeModalWidget();
        answer.insert(QStringLiteral("modal"), describe(modal));
        answer.insert(QStringLiteral("modalTitle"), modal ? modal->windowTitle() : QString());
        answer.insert(QStringLiteral("tooltip"),
                      QToolTip::isVisible() ? QToolTip::text() : QString());
        QWidget *active = QApplication::activeWindow();
        answer.insert(QStringLiteral("activeWindow"), active ? active->windowTitle() : QString());
        if (LiveTextView *area = textArea()) {
            const QScrollBar *bar = area->verticalScrollBar();
            answer.insert(QStringLiteral("rawScroll"),
                          QJsonObject{ { "value", bar->value() }, { "maximum", bar->maximum() } });
        }
        answer.insert(QStringLiteral("clipboard"), QApplication::clipboard()->text());
        if (LiveTextView *view = receivedView()) {
            QScrollBar *bar = view->verticalScrollBar();
            answer.insert(QStringLiteral("textview"),
                          QJsonObject{ { "top", view->lineText(view->firstVisibleLine()) },
                                       { "value", bar->value() },
                                       { "maximum", bar->maximum() },
                                       { "following", view->isFollowing() },
                                       { "lines", view->lineCount() },
                                       { "selected", view->selectedText() } });
        }
        return answer;
    }

    MainWindow *window;
    Wizard *wizard;
    QSocketNotifier input;
    QByteArray pending;
    QPointer<FilterRuleTableWidget> watchedTable;
    int announcements = 0;
    int currentTransaction = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    enableHighDpiScaling();
    QApplication app(argc, argv);
    // As the program names itself, so that the window's class is the program's.
    QCoreApplication::setApplicationName(QStringLiteral("tarnwick"));
    installWindowIcon();
    installApplicationTheme();
    LiveTextAccessible::install();

    MainWindow window;
    window.show();
    Probe probe(&window);
    return app.exec();
}
