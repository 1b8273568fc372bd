#include "deckbuilder/ui/Quillmarch.h"
#include "deckbuilder/ui/DeckBuilderWindow.h"
#include "platform/DataFolder.h"
#include "platform/ui/StartupReport.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmarch"));
    quillmarch::TQuillmarch program(ExecutableFolder());
    ReportFirstShow(program.Form1());
    program.Show();
    return app.exec();
}
