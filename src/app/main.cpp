#include "engineserver.h"
#include "mainwindow.h"
#include "qtdialogs.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setDesktopFileName(QStringLiteral("velmora"));

    velmora::QtDialogs dialogs;
    velmora::search::EngineServer engine;
    velmora::MainWindow window(dialogs, engine);
    dialogs.setParent(&window);
    window.load();
    window.show();
    return app.exec();
}
