#pragma once
// A phase bar of six buttons written into a program's data folder and built
// on its main window: TurnTake (start), Untap (untaps), Upkeep, Draw (a draw
// step), Main and TurnPass (end). Active pictures are 44 pixels wide, passive
// ones 40, so a button shows which it has.
#include "core/ui/MainUnit.h"
#include "platform/ui/ImageControl.h"
#include "platform/ui/LayeredImage.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QMenu>

inline QByteArray PhasePicture(int width) {
    QImage image(width, 32, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline const QStringList &TestPhases() {
    static const QStringList phases = {"TurnTake", "Untap", "Upkeep", "Draw", "Main", "TurnPass"};
    return phases;
}

inline void InstallPhaseBar(TForm1 &f, const TempFolder &folder) {
    QByteArray ini = "[Settings]\nNumberOfButtons=6\n";
    for (int i = 0; i < TestPhases().size(); ++i) {
        const QByteArray n = TestPhases()[i].toUtf8();
        const QByteArray key = "Button" + QByteArray::number(i + 1);
        ini += key + ".Name=" + n + "\n" + key + ".Announce= enters " + n + ".\n";
        folder.write("Games/Magic/Buttons/Glass Bar/p" + n + ".png", PhasePicture(40));
        folder.write("Games/Magic/Buttons/Glass Bar/a" + n + ".png", PhasePicture(44));
    }
    ini += "Button1.Turn=start\nButton2.Rotate=true\nButton4.Draw=true\nButton6.Turn=end\n";
    folder.write("Games/Magic/Magic.ini", ini);
    folder.write("Games/Magic/Saves/keep.txt", "");
    f.ScanButtonSets();
    for (QAction *a : f.miButtons->actions())
        if (a->text() == "Glass Bar")
            f.ButtonItemClick(a);
    // Play has started: the bar is zone 2's image.
    f.Player[f.PlayerNumber].Tabletop.Self[ZoneBar] = f.ButtonBar;
    f.Action1->menuAction()->setVisible(true);
}

inline TImageControl *PhaseButton(TForm1 &f, const QString &name) {
    return f.ButtonBar->findChild<TImageControl *>("bi" + name);
}

// Plain records in the own library (bottom first), no layers: the library
// window shows none until it is opened.
inline void FillLibrary(TForm1 &f, int count, qint32 firstID = 150000) {
    TDeck &library = f.Player[f.PlayerNumber].Tabletop.Deck[ZoneLibrary];
    for (int i = 0; i < count; ++i) {
        TCard c;
        c.Name = "Forest";
        c.UniqueID = firstID + i;
        c.Owner = f.PlayerNumber;
        c.Controller = std::uint8_t(f.PlayerNumber);
        c.Untaps = true;
        c.Location = ZoneLibrary;
        library.Self.append(c);
    }
}
