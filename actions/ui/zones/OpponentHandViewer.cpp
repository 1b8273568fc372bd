/*
 * Announces a hand view every 30 seconds from show to close, then reports its end.
 */
#include "OpponentHandViewer.h"

#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"

#include <QTimer>

TformoHand::TformoHand(TInstance &app)
    : TZoneForm(app, "formoHand", "Opponent's Hand", 791, 79, "ttoHand", 0, "1"), ttoHand(Image),
      oHandTimer(MakeViewTimer("oHandTimer")) {}

void TformoHand::FormShow() {
    oHandTimer->start();
}

// Runs from closeEvent only while the window is visible, so closing a hidden one announces
// nothing.
void TformoHand::FormClose() {
    oHandTimer->stop();
    App.Form1->AnnounceGameLine(" stops viewing " + OwnerName() + "'s hand.");
}

void TformoHand::oHandTimerTimer() {
    const TForm1 &f = *App.Form1;
    App.Form1->AnnounceGameLine(" is still viewing " + f.Player.value(f.OpponentNumber).Name + "'s hand.");
}
