#include "app/mainwindow.h"
#include "app/stylesheet.h"

#include <QApplication>
#include <QFont>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QFont font = QApplication::font();
    app.setStyleSheet(applicationStyleSheet());
    font.setFamily(QStringLiteral("Verdana"));
    QApplication::setFont(font);

    MainWindow window;
    window.show();
    return app.exec();
}
