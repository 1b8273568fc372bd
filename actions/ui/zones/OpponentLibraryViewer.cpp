/*
 * Announces a library view every 30 seconds while the window is open; closing stops the timer,
 * restores the cards and then reports the end.
 */
#include "OpponentLibraryViewer.h"

#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"

#include <QTimer>

TformoLibrary::TformoLibrary(TInstance &app)
    : TZoneForm(app, "formoLibrary", "Opponent's Library", 492, 370, "ttoLibrary", 6, "1"), ttoLibrary(Image),
      oLibraryTimer(MakeViewTimer("oLibraryTimer")) {}

void TformoLibrary::FormShow() {
    oLibraryTimer->start();
}

void TformoLibrary::FormClose() {
    oLibraryTimer->stop();
    // Runs before the message is built: it clears the Flipped marks, and its result is the only
    // record left that some cards were face down.
    const bool faceDown = RestoreLibrary();
    const QString owner = OwnerName();
    App.Form1->AnnounceGameLine(faceDown ? " stops viewing the top of " + owner + "'s library."
                                         : " stops viewing " + owner + "'s library.");
}

void TformoLibrary::oLibraryTimerTimer() {
    const TForm1 &f = *App.Form1;
    App.Form1->AnnounceGameLine(" is still viewing " + f.Player.value(f.OpponentNumber).Name + "'s library.");
}
