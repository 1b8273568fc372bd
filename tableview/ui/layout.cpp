// The main window's layout, run on every resize.
#include "core/ui/MainUnit.h"
#include "platform/ui/ImageControl.h"
#include "platform/ui/LayeredImage.h"
#include "tableview/MainLayout.h"

#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>

// Lays out the main window by value: FormResize copies each control's geometry into a TMainLayout
// under its object name, passes it to LayOutMainWindow and then writes the stored rectangles back.
// The object name is the only link between the two loops, so each control in the list needs its
// own.
void TForm1::FormResize() {
    QWidget *const controls[] = {ttNet1,   Image32,       ttHand,     ButtonBar,   reChat,       Edit1,
                                 iLibrary, iGrave,        iExile,     iSideboard,  iLife,        iPoison,
                                 lbiLife,  lbiPoison,     lbiLibrary, lbiGrave,    lbiExile,     lbiSideboard,
                                 oHand,    oLibraryImage, oGraveyard, oExileImage, oLife,        oPoison,
                                 lboHand,  lboLife,       lboPoison,  lboLibrary,  lboGraveyard, lboExile};
    TMainLayout layout;
    for (QWidget *w : controls)
        layout.Controls.insert(w->objectName(), w->geometry());
    layout.IconSet = IconSet;
    // Asked relative to ttNet1, so the answer holds even while the window itself is not on screen.
    layout.OpponentPoisonVisible = oPoison->isVisibleTo(ttNet1);

    LayOutMainWindow(Client->width(), Client->height(), layout);

    for (QWidget *w : controls)
        w->setGeometry(layout.Controls.value(w->objectName()));
    // The phase buttons centred on the bar, the turn marker on the first.
    LayoutPhaseButtons();
    if (!Constructed)
        return;
    StretchTabletopTemplates();
    DisplayLogo();
}

void TForm1::DisplayLogo() {
    TCard logo;
    logo.Name = "TessaroldeLogo";
    DisplayCard2(logo);
}
