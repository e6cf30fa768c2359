// Saves a PNG of every wizard page, as a user sees it with the sample receipts on the wire:
//   tarnwick-screenshots [SAMPLE_FILE] [OUTPUT_FOLDER]
// Defaults: samples/receipts-utf8.txt and docs/screenshots below the source tree.

#include "app/mainwindow.h"
#include "app/stylesheet.h"
#include "model/wizardmodel.h"
#include "pages/welcomepage.h"
#include "widgets/velmobutton.h"
#include "wizard/wizard.h"
#include "wizard/wizardpage.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>

#include <QKeyEvent>

#include <cstdio>
#include <functional>

namespace {

const char *sourceDir = TARNWICK_SOURCE_DIR;

void settle(int ms = 50)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool waitFor(const std::function<bool()> &condition, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void click(QWidget *widget)
{
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        button->click();
    settle();
}

void press(Wizard *wizard, WizardButtonBar::Button button)
{
    click(wizard->bar()->button(button));
}

bool save(QWidget *window, const QDir &out, const QString &name)
{
    settle(100);
    const QString path = out.filePath(name + QStringLiteral(".png"));
    if (!window->grab().save(path)) {
        std::fprintf(stderr, "tarnwick-screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// Types a text into the rule table's cell as the user does: the cell's editor, then Return.
void setCell(QTableView *view, int row, int column, const QString &text)
{
    const QModelIndex index = view->model()->index(row, column);
    view->setCurrentIndex(index);
    view->edit(index);
    settle();
    if (auto *edit = view->findChild<QLineEdit *>()) {
        edit->setText(text);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &press);
    } else {
        view->model()->setData(index, text, Qt::EditRole);
    }
    settle();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QFont platformDefault = QApplication::font();
    app.setStyleSheet(applicationStyleSheet());
    installApplicationFont(platformDefault);

    const QStringList args = app.arguments();
    const QString samplePath =
        args.value(1, QString::fromUtf8(sourceDir) + QStringLiteral("/samples/receipts-utf8.txt"));
    const QDir out(args.value(2, QString::fromUtf8(sourceDir) + QStringLiteral("/docs/screenshots")));
    QFile sample(samplePath);
    if (!sample.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "tarnwick-screenshots: cannot read %s\n", qPrintable(samplePath));
        return 1;
    }
    const QByteArray stream = sample.readAll();
    if (!QDir().mkpath(out.absolutePath())) {
        std::fprintf(stderr, "tarnwick-screenshots: cannot create %s\n", qPrintable(out.absolutePath()));
        return 1;
    }

    // The sample device: every client gets the whole stream.
    QTcpServer device;
    // The port the README tells users to type, unless something else holds it.
    if (!device.listen(QHostAddress::LocalHost, 9100) && !device.listen(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "tarnwick-screenshots: cannot listen on 127.0.0.1\n");
        return 1;
    }
    QObject::connect(&device, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *client = device.nextPendingConnection())
            client->write(stream);
    });

    MainWindow window;
    window.show();
    auto *wizard = qobject_cast<Wizard *>(window.centralWidget());
    bool ok = save(&window, out, QStringLiteral("1-welcome"));

    for (VelmoButton *choice : wizard->currentPage()->findChildren<VelmoButton *>()) {
        if (choice->text() == QStringLiteral("TCP Connection"))
            click(choice);
    }
    press(wizard, WizardButtonBar::Next);
    const QList<QLineEdit *> edits = wizard->currentPage()->findChildren<QLineEdit *>();
    if (edits.size() != 2) {
        std::fprintf(stderr, "tarnwick-screenshots: the TCP page has no address and port fields\n");
        return 1;
    }
    edits.at(0)->setText(QStringLiteral("127.0.0.1"));
    edits.at(1)->setText(QString::number(device.serverPort()));
    ok = save(&window, out, QStringLiteral("2-tcp-connection")) && ok;

    press(wizard, WizardButtonBar::Next);
    if (!waitFor([&] { return wizard->model()->data().size() == stream.size(); })) {
        std::fprintf(stderr, "tarnwick-screenshots: the sample stream did not arrive\n");
        return 1;
    }
    ok = save(&window, out, QStringLiteral("3-receive-raw-data")) && ok;

    press(wizard, WizardButtonBar::NoData);
    ok = save(&window, out, QStringLiteral("4-no-data")) && ok;
    press(wizard, WizardButtonBar::Previous);

    press(wizard, WizardButtonBar::Next);
    auto *table = wizard->currentPage()->findChild<QTableView *>();
    if (!table) {
        std::fprintf(stderr, "tarnwick-screenshots: the data definition page has no rule table\n");
        return 1;
    }
    setCell(table, 0, 0, QStringLiteral("<ESC>@"));
    setCell(table, 1, 0, QStringLiteral("<GS>VA<ETX>"));
    setCell(table, 2, 0, QStringLiteral("*** VOID ***"));
    const QStringList ignored{QStringLiteral("<ESC>a<SOH>"), QStringLiteral("<ESC>a<NUL>"),
                              QStringLiteral("<ESC>E<SOH>"), QStringLiteral("<ESC>E<NUL>"),
                              QStringLiteral("<GS>!<DC1>"),  QStringLiteral("<GS>!<SOH>"),
                              QStringLiteral("<GS>!<NUL>"),  QStringLiteral("<ESC>p<NUL><EM>x"),
                              QStringLiteral("<ESC>d<ETX>")};
    auto *addRule = wizard->currentPage()->findChild<QPushButton *>(QStringLiteral("AddRule"));
    if (addRule) {
        click(addRule);
        setCell(table, 3, 0, QStringLiteral("<CR><LF>"));
        for (int i = 0; i < ignored.size(); ++i) {
            click(addRule);
            const int row = 4 + i;
            setCell(table, row, 0, ignored.at(i));
            // "Mark as ignored" is the action's value 1.
            table->model()->setData(table->model()->index(row, 1), 1, Qt::UserRole);
            table->model()->setData(table->model()->index(row, 1), QStringLiteral("Mark as ignored"),
                                    Qt::DisplayRole);
        }
        table->scrollToTop();
    }
    if (auto *nextTransaction = wizard->currentPage()->findChild<QPushButton *>(QStringLiteral("NextTrans")))
        click(nextTransaction);
    ok = save(&window, out, QStringLiteral("5-data-definition")) && ok;

    press(wizard, WizardButtonBar::Next);
    ok = save(&window, out, QStringLiteral("6-confirm")) && ok;
    press(wizard, WizardButtonBar::Yes);
    ok = save(&window, out, QStringLiteral("7-congratulations")) && ok;
    return ok ? 0 : 1;
}
