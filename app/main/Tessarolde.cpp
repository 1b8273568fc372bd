#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    app.setApplicationName("Tessarolde");
    app.setQuitOnLastWindowClosed(false);
    TInstance instance;
    QObject::connect(instance.Form1, &TForm1::Closed, &app, &QApplication::quit);
    instance.Form1->show();
    return app.exec();
}
