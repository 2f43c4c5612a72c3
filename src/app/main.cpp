#include "mainwindow.h"
#include "qtdialogs.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    velmora::QtDialogs dialogs;
    velmora::MainWindow window(dialogs);
    window.load();
    window.show();
    return app.exec();
}
