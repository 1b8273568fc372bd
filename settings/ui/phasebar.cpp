// The phase bar: one picture button per phase of the game's phase-bar
// definition, built with the chosen button set.
#include "settings/PhaseBar.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/IniFile.h"
#include "platform/ui/ImageControl.h"
#include "platform/ui/LayeredImage.h"
#include "platform/ui/Prompts.h"
#include "settings/GameSettings.h"

#include <QAction>
#include <QMenu>

namespace {
// LayoutPhaseButtons takes the row's height on the bar from the first button, so this value
// reaches the turn marker too.
constexpr int kButtonTop = 9;
}

// Rebuilds the bar with the button set named by the menu item. The item's text is also the folder
// name: for "Glass Bar" and a phase "Draw" the picture is Buttons\Glass Bar\pDraw.png.
void TForm1::ButtonItemClick(QAction *sender) {
    const QString set = sender->text();
    // Everything is read and checked before the old bar goes, so a broken
    // definition or set leaves the bar as it was.
    TPhaseBarDefinition def = ReadPhaseBarDefinition(DataPath("Games\\" + GameName + "\\" + GameName + ".ini"));
    QList<QImage> pictures;
    // After a failed read the button list is empty, so this loop does nothing and the reader's
    // message stays.
    for (const TPhaseButtonDef &b : def.Buttons) {
        const QString file = DataPath("Games\\" + GameName + "\\Buttons\\" + set + "\\p" + b.Name + ".png");
        const QImage picture = ReadPicture(file);
        if (picture.isNull()) {
            def.Error = "The phase button picture \"" + file + "\" is missing or unreadable.";
            break;
        }
        pictures.append(picture);
    }
    if (!def.Error.isEmpty()) {
        App.Prompts.ShowMessage(this, def.Error);
        return;
    }

    ButtonSet = set;
    // The old buttons are deleted here, so the list must be cleared before anything walks it
    // again.
    for (int i = int(PhaseList.size()) - 1; i >= 0; --i)
        delete PhaseList[i];
    PhaseList.clear();
    // Announce, turn, draw and rotate texts are refilled below in step with PhaseList, so that one
    // index serves for a button and its texts.
    for (QStringList *list : {&PhaseAnnounce, &PhaseShape, &PhaseTurn, &PhaseDraw, &PhaseRotate, &PhaseCombat})
        list->clear();
    // Raised before the new buttons, each of which is then raised above it; the other way round
    // the marker would cover them.
    TurnShape->raise();

    for (int i = 0; i < def.Buttons.size(); ++i) {
        const TPhaseButtonDef &b = def.Buttons[i];
        auto *button = new TImageControl(ButtonBar);
        // Hidden until the row is laid out, so that the buttons do not appear piled up at one
        // spot.
        button->hide();
        button->setObjectName("bi" + b.Name);
        button->HelpKeyword = b.Name;
        button->setToolTip(b.Hint);
        button->Tag = 0;
        PhaseAnnounce.append(b.Announce);
        PhaseTurn.append(b.Turn);
        PhaseDraw.append(b.Draw);
        PhaseRotate.append(b.Rotate);
        button->SetPicture(pictures[i]);
        button->move(button->x(), kButtonTop);
        connect(button, &TImageControl::MouseUp, this,
                [this](TImageControl *s, Qt::MouseButton mb, Qt::KeyboardModifiers shift, int x, int y) {
                    // The event's values are copied into the inner lambda, and the button itself
                    // tells PhaseItemClick which phase was clicked.
                    Guarded([=, this] { PhaseItemClick(s, mb, shift, x, y); });
                });
        button->raise();
        PhaseList.append(button);
    }
    LayoutPhaseButtons();
    for (TImageControl *button : PhaseList)
        button->show();

    for (QAction *a : miButtons->actions())
        a->setChecked(a == sender);
    // Stored last, so a set that could not be loaded is not remembered.
    TIniFile(SettingsFileName()).WriteString(GameName, kButtonSetKey, ButtonSet);
}

// Keeps each button's height on the bar and changes just its left edge, so it can be run again on
// a bar already built. The marker is fitted to the same row.
void TForm1::LayoutPhaseButtons() {
    if (PhaseList.isEmpty())
        return;
    QList<QSize> sizes;
    for (TImageControl *button : PhaseList)
        sizes.append(button->size());
    const TPhaseBarLayout layout = LayoutPhaseBar(ButtonBar->width(), sizes, PhaseList.first()->y());
    for (int i = 0; i < PhaseList.size(); ++i)
        PhaseList[i]->move(layout.Lefts[i], PhaseList[i]->y());
    TurnShape->setGeometry(layout.Shape);
}
