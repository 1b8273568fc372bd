#include "deckbuilder/ui/Quillmarch.h"
#include "platform/DataFolder.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmarch"));
    quillmarch::TQuillmarch program(ExecutableFolder());
    program.Show();
    return app.exec();
}
