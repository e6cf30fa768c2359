#include "app/mainwindow.h"
#include "app/stylesheet.h"

#include <QApplication>
#include <QFont>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QFont platformDefault = QApplication::font();
    app.setStyleSheet(applicationStyleSheet());
    installApplicationFont(platformDefault);

    MainWindow window;
    window.show();
    return app.exec();
}
