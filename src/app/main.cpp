#include "app/mainwindow.h"
#include "app/stylesheet.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    installApplicationTheme();

    MainWindow window;
    window.show();
    return app.exec();
}
