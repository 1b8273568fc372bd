#pragma once
// A small data folder with games, tabletop, icon and button sets whose
// pictures have known sizes, for the settings and phase-bar tests.
#include "support/TempFolder.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QMenu>
#include <QStringList>

inline QByteArray pictureBytes(int w, int h, const char *format = "PNG") {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A phase-bar definition of the given names (Turn "start" on the first,
// "end" on the last) and a button set holding its pictures of `width` pixels.
inline void writeGame(const TempFolder &t, const QString &game, const QStringList &phases,
                      const QString &set = "Glass Bar", int width = 40) {
    QByteArray ini = "[Settings]\nNumberOfButtons=" + QByteArray::number(phases.size()) + "\n";
    for (int i = 0; i < phases.size(); ++i) {
        const QByteArray key = "Button" + QByteArray::number(i + 1);
        ini += key + ".Name=" + phases[i].toUtf8() + "\n";
        ini += key + ".Hint=Hint " + phases[i].toUtf8() + "\n";
        if (i == 0)
            ini += key + ".Turn=start\n";
        if (i == phases.size() - 1)
            ini += key + ".Turn=end\n";
        t.write("Games/" + game + "/Buttons/" + set + "/p" + phases[i] + ".png", pictureBytes(width, 32));
        t.write("Games/" + game + "/Buttons/" + set + "/a" + phases[i] + ".png", pictureBytes(width, 32));
    }
    t.write("Games/" + game + "/" + game + ".ini", ini);
}

inline void writeTabletop(const TempFolder &t, const QString &set) {
    for (const char *f : {"Top.jpg", "Middle.jpg", "Bottom.jpg", "Bar.jpg"})
        t.write("Tabletops/" + set + "/" + f, pictureBytes(64, 32, "JPG"));
}

inline void writeIcons(const TempFolder &t, const QString &set, int size) {
    for (const char *f : {"iLife.png", "iPoison.png", "oLife.png", "oHand.png", "iGrave.png", "iLibrary.png",
                          "iExile.png", "iSideboard.png"})
        t.write("Icons/" + set + "/" + f, pictureBytes(size, size));
}

// Magic (four phases) and Star Trek (three), one tabletop set, two icon sets.
inline void writeAppearanceTree(const TempFolder &t) {
    writeGame(t, "Magic", {"TurnTake", "Untap", "Draw", "TurnPass"});
    writeGame(t, "Star Trek", {"TurnTake", "Orders", "TurnPass"});
    writeTabletop(t, "Brushed Metal");
    writeIcons(t, "Magical", 30);
    writeIcons(t, "Plain", 20);
}

// The entry of a runtime menu with that caption, or null.
inline QAction *menuEntry(QMenu *menu, const QString &caption) {
    for (QAction *a : menu->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

// The captions of a menu, the checked entry marked with "*".
inline QStringList markedCaptions(const QMenu *menu) {
    QStringList out;
    for (QAction *a : menu->actions())
        out.append(a->isChecked() ? "*" + a->text() : a->text());
    return out;
}
