// The own pile icons on the table (hint, drag, drop, double-click, the pile
// popup) and the binding of every zone image to the pointer handlers.
#include "actions/ui/zones/ExileViewer.h"
#include "actions/ui/zones/GraveyardViewer.h"
#include "actions/ui/zones/LibraryViewer.h"
#include "actions/ui/zones/OpponentExileViewer.h"
#include "actions/ui/zones/OpponentGraveyardViewer.h"
#include "actions/ui/zones/OpponentHandViewer.h"
#include "actions/ui/zones/OpponentLibraryViewer.h"
#include "actions/ui/zones/OpponentSideboardViewer.h"
#include "actions/ui/zones/SideboardViewer.h"
#include "core/Strings.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/ui/ImageControl.h"
#include "platform/ui/LayeredImage.h"
#include "tableview/ui/PointerRouter.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

// Binds the zone images and pile icons to one pointer router and carries out what the user does on
// the icons. An icon's Tag is its zone number and its HelpKeyword the player number as text;
// together they pick the pile. A drag starts in iGraveMouseMove, which notes the card in MovedUID;
// TImageDragOver may refuse it, and TImageDragDrop moves the card with that identifier. The popup
// goes another way: iGraveMouseDown copies the icon's two values to imgCard, from which
// TImageDblClick opens the viewer. SetUpPointerHandling reads the viewer forms in App, so they
// must exist first.
void TForm1::SetUpPointerHandling() {
    PointerRouter = new TPointerRouter(*this);
    for (TLayeredImage *image : {ttHand, Image32, ttNet1})
        PointerRouter->WatchTableImage(image);
    PointerRouter->WatchViewerImage(App.formLibrary->ttLibrary, true);
    for (TLayeredImage *image : {App.formGrave->ttGrave, App.formExile->ttExile, App.formSideboard->ttSideboard,
                                 App.formoHand->ttoHand, App.formoLibrary->ttoLibrary, App.formoGrave->ttoGrave,
                                 App.formoExile->ttoExile, App.formoSideboard->ttoSideboard})
        PointerRouter->WatchViewerImage(image, false);
    for (TImageControl *icon : {iLibrary, iGrave, iExile, iSideboard})
        PointerRouter->WatchPileIcon(icon);
    PointerRouter->WatchPopupIcon(oGraveyard);

    PopupHidden = new QMenu(this);
    PopupHidden->setObjectName("PopupHidden");
    auto item = [this](const char *name, const QString &caption) {
        QAction *a = PopupHidden->addAction(caption);
        a->setObjectName(name);
        return a;
    };
    pmViewLibrary = item("pmViewLibrary", "View Library");
    pmViewTopCard = item("pmViewTopCard", "View Top Card");
    pmViewTopX = item("pmViewTopX", "View Top Cards...");
    pmShowTopCard = item("pmShowTopCard", "Show Top Card");
    pmShowTop = item("pmShowTop", "Show Top Cards...");
    pmShuffleLibrary = item("pmShuffleLibrary", "Shuffle");
    // imgCard stands in for the icon that was right-clicked, so this entry opens the same window
    // as a double-click on that icon.
    connect(pmViewLibrary, &QAction::triggered, this, [this] { Guarded([this] { TImageDblClick(imgCard); }); });
    // These do what their menu items do.
    connect(pmViewTopCard, &QAction::triggered, miTopCard, &QAction::trigger);
    connect(pmViewTopX, &QAction::triggered, miLibraryTopCards, &QAction::trigger);
    connect(pmShowTopCard, &QAction::triggered, miShowTopCard, &QAction::trigger);
    connect(pmShuffleLibrary, &QAction::triggered, miShuffle, &QAction::trigger);
}

QList<TLayeredImage *> TForm1::ViewerImagesForDrops() const {
    // The sideboard windows are not among them.
    return {App.formLibrary->ttLibrary, App.formGrave->ttGrave,   App.formExile->ttExile, App.formoLibrary->ttoLibrary,
            App.formoGrave->ttoGrave,   App.formoExile->ttoExile, App.formoHand->ttoHand};
}

void TForm1::iGraveMouseDown(TImageControl *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, qint32 X,
                             qint32 Y) {
    GrabMouseXY(X, Y);
    const QString me = QString::number(PlayerNumber);
    // Tested before the button is looked at, so a shifted right press on the own library triggers
    // the draw and still opens the popup.
    if (Sender->Tag == iLibrary->Tag && Sender->HelpKeyword == me && (Shift & Qt::ShiftModifier))
        miDrawSeven->trigger();
    if (Button != Qt::RightButton)
        return;
    const struct {
        TImageControl *icon;
        const char *caption;
    } rows[] = {{iLibrary, "View Library"},
                {iGrave, "View Graveyard"},
                {iExile, "View Exile"},
                {iSideboard, "View Sideboard"},
                {oGraveyard, "View Graveyard"}};
    // Both values must match, because the two graveyard icons can be told apart only by their
    // player.
    for (const auto &row : rows) {
        if (Sender->Tag != row.icon->Tag || Sender->HelpKeyword != row.icon->HelpKeyword)
            continue;
        pmViewLibrary->setText(row.caption);
        const bool library = row.icon == iLibrary;
        // One menu serves all the piles, so the library entries are shown or hidden anew at each
        // opening; otherwise the state left by the last pile would remain.
        for (QAction *a : {pmViewTopCard, pmViewTopX, pmShowTopCard, pmShowTop, pmShuffleLibrary})
            a->setVisible(library);
        // Must be set before the popup opens, since its first entry reads the pile from imgCard.
        imgCard->Tag = Sender->Tag;
        imgCard->HelpKeyword = Sender->HelpKeyword;
        PopupHidden->popup(Sender->mapToGlobal(QPoint(X, Y)));
        return;
    }
}

void TForm1::iGraveMouseMove(TImageControl *Sender, Qt::MouseButtons Buttons, qint32 X, qint32 Y) {
    if (!ZoneExists(PlayerNumber, Sender->Tag))
        return;
    const TDeck &Z = Player[PlayerNumber].Tabletop.Deck[Sender->Tag];
    // Icons start a drag sooner than cards: beyond 3 pixels.
    if ((Buttons & Qt::LeftButton) && !Z.Self.isEmpty() && !Z.Locked &&
        (std::abs(MouseX - X) > 3 || std::abs(MouseY - Y) > 3)) {
        if (ViewingLoadedGame)
            return;
        // The last card in the list is the top of the pile. Its identifier is stored before the
        // drag begins, because the drag and drop handlers look the card up by MovedUID.
        MovedUID = Z.Self.last().UniqueID;
        PointerRouter->BeginDrag(Sender);
        return;
    }
    if (!ViewingLoadedGame)
        Sender->setToolTip(Z.Name + " - " + CountOf(Z.Self.size(), "card"));
}

// Accept is only ever lowered here; for other sources the value the caller passed in stands.
void TForm1::TImageDragOver(TImageControl *, QObject *Source, bool &Accept) {
    show();
    // Over an icon the pointer is over no image: a copy the card left on one
    // goes, and a pile's gap closes before the drop places cards by their layers.
    FreeStaleDragCopies();
    // The drop takes the card from the local player's zone of the source's
    // number: a card of a viewer of the opponent's zones is not there.
    if (auto *image = qobject_cast<TLayeredImage *>(Source); image && ImageOwner(image) != PlayerNumber)
        Accept = false;
}

void TForm1::TImageDragDrop(TImageControl *Sender, QObject *Source, qint32, qint32) {
    if (ViewingLoadedGame) {
        const QString line =
            "You cannot access the cards of the library of a loaded game while the original opponent is not connected.";
        SendAndShowLine(line, "Turn");
        return;
    }
    // A source that is neither a zone image nor an icon leaves this at -1 and ends the drop below.
    qint32 sourceTag = -1;
    if (auto *image = qobject_cast<TLayeredImage *>(Source)) {
        if (ImageOwner(image) != PlayerNumber)
            return;
        sourceTag = image->Tag;
    } else if (auto *icon = qobject_cast<TImageControl *>(Source))
        sourceTag = icon->Tag;
    if (sourceTag < 0 || !ZoneExists(PlayerNumber, sourceTag) || !ZoneExists(PlayerNumber, Sender->Tag))
        return;
    // Dropped back on its own pile, the card stays where it was, as on a zone image.
    if (sourceTag == Sender->Tag)
        return;
    // A drag copy is an extra layer on its image, and VisualAddCard places cards by layer index
    // and position, so leftover copies must go first.
    FreeStaleDragCopies();
    // A zone number beyond the image list yields null here, which the next test catches.
    TLayeredImage *pile = Player[PlayerNumber].Tabletop.Self.value(Sender->Tag);
    if (!pile)
        return;
    TDeck &SDeck = Player[PlayerNumber].Tabletop.Deck[sourceTag];
    // Writes the face chosen during the drag to the source card before it is moved; for a private
    // source or an undecided face it changes nothing.
    ApplyIconDragFace(SDeck);
    // The final true makes VisualAddCard send the peer the pile's new width and any card shifts
    // when a column is added.
    VisualAddCard(pile, SDeck, Player[PlayerNumber].Tabletop.Deck[Sender->Tag], MovedUID, false, true);
}

// Picks the viewer window from zone number and player. The opponent's sideboard and library match
// no branch, so nothing happens for them. Opening the own sideboard or library is also announced
// in a line, while graveyards and exiles open without one.
void TForm1::TImageDblClick(TImageControl *Sender) {
    const qint32 t = Sender->Tag;
    const QString k = Sender->HelpKeyword;
    const QString me = QString::number(PlayerNumber), them = QString::number(OpponentNumber);
    const QString name = Player.value(PlayerNumber).Name;
    if (t == 3 && k == them)
        App.formoGrave->show();
    else if (t == 4 && k == them)
        App.formoExile->show();
    else if (t == 3 && k == me)
        App.formGrave->show();
    else if (t == 4 && k == me)
        App.formExile->show();
    else if (t == 5 && k == me) {
        const QString line = name + " views their sideboard.";
        SendAndShowLine(line, "Game");
        App.formSideboard->show();
    } else if (t == 6 && k == me) {
        // For a loaded game only the line goes out and the library window stays closed.
        if (ViewingLoadedGame) {
            const QString line = "You cannot view the library of a loaded game while the opponent is not connected.";
            SendAndShowLine(line, "Turn");
        } else {
            const QString line = name + " views their library.";
            SendAndShowLine(line, "Game");
            App.formLibrary->show();
        }
    }
}
