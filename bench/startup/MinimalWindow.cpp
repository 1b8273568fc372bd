// The yardstick of the start-up benchmark: a bare main window with one menu,
// built against the same Qt as the programs and reporting its first paint
// through the same code.
#include "platform/ui/StartupReport.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    QMenu *file = window.menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Quit"), &app, &QApplication::quit);
    window.resize(640, 480);
    ReportFirstShow(&window);
    window.show();
    return app.exec();
}
