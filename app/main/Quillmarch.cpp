#include "deckbuilder/ui/Quillmarch.h"
#include "deckbuilder/ui/DeckBuilderWindow.h"
#include "platform/CommandLine.h"
#include "platform/DataFolder.h"
#include "platform/ProgramIcon.h"
#include "platform/ui/FirstFrame.h"
#include "platform/ui/StartupReport.h"

#include <QApplication>

int main(int argc, char **argv) {
    AnswerInfoOptions(argc, argv, "Quillmarch",
                      "The deck builder of Tessarolde: searches the card database, edits, saves and exports decks.");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmarch"));
    QApplication::setApplicationVersion(ProgramVersion());
    QApplication::setDesktopFileName(QStringLiteral("org.tessarolde.Quillmarch"));
    const TOneHelperThread helpers;
    const TDataPlaces places = ProgramPlaces();
    quillmarch::TQuillmarch program(places);
    ReportFirstShow(program.Form1());
    helpers.UntilFirstFrame(program.Form1());
    // Its eight sizes are read and handed to the window system right after
    // the first frame, which then does not wait for them.
    AfterFirstFrame(program.Form1(),
                    [&places] { QApplication::setWindowIcon(ProgramIcon(places.Data, QStringLiteral("quillmarch"))); });
    program.Show();
    return app.exec();
}
