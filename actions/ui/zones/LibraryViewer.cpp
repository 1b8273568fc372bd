#include "LibraryViewer.h"

#include <QTimer>

TformLibrary::TformLibrary(TInstance &app)
    : TZoneForm(app, "formLibrary", "Your Library", 493, 373, "ttLibrary", 6, "0"), ttLibrary(Image),
      LibraryTimer(MakeViewTimer("LibraryTimer")) {}

void TformLibrary::FormShow() {
    LibraryTimer->start();
}

void TformLibrary::FormClose() {
    LibraryTimer->stop();
    const bool faceDown = RestoreLibrary();
    ShowAndSend(faceDown ? " stops viewing the top of his or her library." : " stops viewing his or her library.");
}

void TformLibrary::LibraryTimerTimer() {
    SendAndShow(" is still viewing his or her library.");
}
