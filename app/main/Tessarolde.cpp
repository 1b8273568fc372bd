#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/ui/StartupReport.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    app.setApplicationName("Tessarolde");
    app.setQuitOnLastWindowClosed(false);
    TInstance instance(QString(), nullptr, TInstance::TStart::TableFirst);
    QObject::connect(instance.Form1, &TForm1::Closed, &app, &QApplication::quit);
    ReportFirstShow(instance.Form1);
    instance.Form1->show();
    return app.exec();
}
