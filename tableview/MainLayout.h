#pragma once
// Geometry of the main window's table area for a window size: the tables,
// the bar between them, the hand, the head-up icons and their count labels,
// and the chat pane's height (the phase bar lays its own buttons out). Controls are named as in the
// window; a rectangle is in its parent's coordinates.
#include <QHash>
#include <QList>
#include <QRect>
#include <QString>

struct TMainLayout {
    // In: the current geometry of every control named below; out: the new one.
    QHash<QString, QRect> Controls;
    QString IconSet;
    bool OpponentPoisonVisible = false;
};

// Lays the table area out for a client area of width w and height h.
void LayOutMainWindow(int w, int h, TMainLayout &layout);

// The window of a first start, before the player has sized it.
struct TFirstWindow {
    QSize Client;     // the client area, below the menu bar
    int PreviewWidth; // the left column: card preview, chat pane, chat input
};
// For a screen whose free area (without panels) is `screen`, with window
// frames and a menu bar taking `chrome`, and a phase bar `phaseBarWidth`
// wide: the whole bar and a hand of whole cards with room for the tables,
// and a chat pane a line fits in, as far as the screen allows.
TFirstWindow FirstWindowLayout(QSize screen, QSize chrome, int phaseBarWidth);
