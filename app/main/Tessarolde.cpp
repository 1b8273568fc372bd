/*
 * Starts the card table: it answers the command line's information options, sets up the Qt
 * application, builds one TInstance with its windows, then shows the main window and runs the
 * event loop.
 */
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/CommandLine.h"
#include "platform/DataFolder.h"
#include "platform/ProgramIcon.h"
#include "platform/ui/FirstFrame.h"
#include "platform/ui/StartupReport.h"

#include <QApplication>

int main(int argc, char **argv) {
    AnswerInfoOptions(argc, argv, "Tessarolde",
                      "The shared card table: two players load decks and play on one virtual table over a network.");
    QApplication app(argc, argv);
    app.setApplicationName("Tessarolde");
    app.setApplicationVersion(ProgramVersion());
    app.setDesktopFileName("org.tessarolde.Tessarolde");
    // Closing the last visible window does not end the program; the main window's Closed signal,
    // connected to quit below, does.
    app.setQuitOnLastWindowClosed(false);
    const TOneHelperThread helpers;
    const TDataPlaces places = ProgramPlaces();
    // TableFirst leaves Form2 and the lobby unbuilt until after the first frame, and the null
    // prompts make the instance create its own.
    TInstance instance(places, nullptr, TInstance::TStart::TableFirst);
    QObject::connect(instance.Form1, &TForm1::Closed, &app, &QApplication::quit);
    ReportFirstShow(instance.Form1);
    helpers.UntilFirstFrame(instance.Form1);
    // Its eight sizes are read and handed to the window system right after
    // the first frame, which then does not wait for them.
    AfterFirstFrame(instance.Form1, [&app, &places] { app.setWindowIcon(ProgramIcon(places.Data, "tessarolde")); });
    instance.Form1->show();
    return app.exec();
}
