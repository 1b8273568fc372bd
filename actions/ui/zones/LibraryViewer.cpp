/*
 * Announces a library view for as long as it lasts: showing starts a 30-second timer, each tick
 * repeats the notice, and closing reports the end.
 */
#include "LibraryViewer.h"

#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"

#include <QTimer>

TformLibrary::TformLibrary(TInstance &app)
    : TZoneForm(app, "formLibrary", "Your Library", 493, 373, "ttLibrary", 6, "0"), ttLibrary(Image),
      LibraryTimer(MakeViewTimer("LibraryTimer")) {}

void TformLibrary::FormShow() {
    LibraryTimer->start();
}

void TformLibrary::FormClose() {
    LibraryTimer->stop();
    // Unlocks the cards and unflips the flipped ones; true if there were any, which selects the
    // "top of" wording.
    const bool faceDown = RestoreLibrary();
    App.Form1->AnnounceGameLine(faceDown ? " stops viewing the top of their library."
                                         : " stops viewing their library.");
}

void TformLibrary::LibraryTimerTimer() {
    App.Form1->AnnounceGameLine(" is still viewing their library.");
}
