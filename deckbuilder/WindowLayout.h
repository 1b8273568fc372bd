#pragma once
// The main window's control places as plain arithmetic: the card-slot
// splitter and the window's resize rules. Coordinates are those of the
// window's client area (below the menu bar); the splitter image sits inside
// card slot 1 and has slot-relative coordinates.
#include <QList>
#include <QRect>

namespace quillmarch {

struct TWindowLayout {
    int Width = 634;
    int Height = 484;
    int FilterModifier = 0; // height taken by filter rows beyond the fifth

    QRect edDatabase{0, 22, 195, 22};
    QRect DatabaseGrid{0, 45, 168, 263};
    QRect SetsGrid{168, 45, 27, 263};
    QRect Slot1{198, 4, 233, 328};
    QRect vSplitter{210, 4, 22, 320};
    QRect Slot2{198, 334, 233, 328};
    QRect Slot3{198, 664, 233, 328};
    QRect edDeck{434, 22, 199, 22};
    QRect DeckGrid{434, 45, 199, 265};
    QRect lbDatabase{2, 312, 160, 15};
    QRect lbDeck{440, 312, 190, 15};
    QRect GroupBox1{2, 338, 102, 86};
    QRect GroupBox2{530, 338, 102, 89};
    QRect sbSimple{103, 392, 438, 130};
    QRect sbAdvanced{104, 334, 418, 1600};
    QRect bAll{8, 432, 87, 19};
    QRect bSearch{539, 432, 87, 19};
    bool Slot2Visible = false;
    bool Slot3Visible = false;
};

// Limits of card slot 1's width, so that a drag or a stored width never gives
// a slot or window of unusable size.
constexpr int MinSlotWidth = 120;
constexpr int MaxSlotWidth = 720;

// The height a slot gains for dx pixels of width, halves to even.
int SlotHeightGain(int dx);

// dx limited so that slot 1's width stays within the limits.
int ClampSplitterDx(const TWindowLayout &layout, int dx);

// A splitter drag by dx pixels (already clamped): moves and grows the
// controls, the window and the slots.
void SplitterMove(TWindowLayout &layout, int dx);

// Places grids, buttons, labels and search boxes for the current Height,
// shows or hides slots 2 and 3 and fixes the window width. Returns which slots
// have (again) become visible: bit 1 slot 2, bit 2 slot 3.
int FormResize(TWindowLayout &layout);

// The smallest client height at which the grids keep a usable height.
int MinimumHeight(const TWindowLayout &layout);

// The places in a client area clientWidth wide. Width is the least the
// columns need; room beyond it goes half to the card list and half to the
// deck grid, the controls right of each follow, and the search boxes stay
// centred between the button groups. Narrower: the layout as it is.
TWindowLayout Stretched(const TWindowLayout &layout, int clientWidth);

// Where a window kept at `stored` (frame corner and size) opens again among
// the screens' available areas: on the screen it overlaps most (else the
// first), no larger than that screen and no smaller than `minimum`, moved
// just far enough to lie wholly on it. An empty `stored`, or no screen,
// gives an empty rectangle: the window opens where it would the first time.
QRect PlaceKeptWindow(const QRect &stored, const QList<QRect> &screens, const QSize &minimum);

} // namespace quillmarch
