// Card layers: one layer per card of a zone, built from the card's picture,
// masked to the card's shape and written over with the card's texts.
#include "core/Strings.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "decks/CardDatabase.h"
#include "platform/ui/LayeredImage.h"
#include "tableview/CardBitmap.h"
#include "tableview/CardBitmapCache.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <stdexcept>

TGameFolder TForm1::CurrentGameFolder() const {
    return TGameFolder{DataFolder, GameName, &TokenCards, LoadingSavedGame ? LoadAnswers.get() : nullptr, UserFolder};
}

TDeck *TForm1::ZoneOfImage(const TLayeredImage *image) {
    if (!image)
        return nullptr;
    for (TPlayer &player : Player)
        for (int z = 0; z < player.Tabletop.Self.size() && z < player.Tabletop.Deck.size(); ++z)
            if (player.Tabletop.Self[z] == image)
                return &player.Tabletop.Deck[z];
    return nullptr;
}

QImage TForm1::CardLayerPicture(const TCard &card) const {
    // As stored: the bitmap cache knows the stored picture by its key.
    if (card.Flipped)
        return imgFlipped;
    if (card.PictureIndex < 0 || card.PictureIndex >= CardList.size() || CardList[card.PictureIndex].isNull())
        throw std::runtime_error("Card picture " + std::to_string(card.PictureIndex) + " of \"" +
                                 card.Name.toStdString() + "\" is not loaded");
    return CardList[card.PictureIndex];
}

// The masks of repainted cards come from the tabletop files; where those are
// missing the built-in card shape stands in.
static const QImage &maskOr(const QImage &mask, const QImage &fallback) {
    return mask.isNull() ? fallback : mask;
}

TLayer TForm1::NewCardLayer(TCard &card, const QImage &mask, const QString &pictureName, QString *error) {
    TLayer layer;
    layer.LayerOptions |= CARD_LAYERTYPE;
    layer.Scaled = true;
    layer.AlphaHit = true;
    try {
        if (!pictureName.isNull())
            SetCardPicture(pictureName, card);
        SetUpCardLayer(layer, card, mask);
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromStdString(e.what());
        layer.Bitmap = ToCardFormat(imgFlipped);
        IntensityToAlpha(layer.Bitmap, imgSmallCard);
        layer.MasterAlpha = 255;
    }
    return layer;
}

void TForm1::SetUpCardLayer(TLayer &layer, const TCard &card, const QImage &mask) {
    layer.Bitmap = BitmapCache->Masked(CardLayerPicture(card), maskOr(mask, imgSmallCard));
    layer.BitmapCenter = QPointF(layer.Bitmap.width() / 2.0, layer.Bitmap.height() / 2.0);
    layer.MasterAlpha = 255;
}

void TForm1::ReportCardFileProblems(const QString &Name, const QString &Path, const QStringList &Problems) {
    const QString file = Path.isEmpty() ? "of " + Name : Path;
    for (const QString &problem : Problems) {
        if (problem.isEmpty())
            continue;
        const QString line =
            "The card file " + file + " is not taken whole: " + problem + ". " + Name + " is on the table without it.";
        if (!ReportedCardFiles.contains(line)) {
            ReportedCardFiles.insert(line);
            AddChatLine(line, "Status");
        }
    }
}

void TForm1::CreateCard(TLayeredImage *Location, qint32 X, qint32 Y, const QString &Name, qint32 UniqueID, bool Turned,
                        bool Flipped, const QString &Counters, qint32 Owner, TDeck &DDeck, bool Untaps,
                        const QString &CardSet, qint32 Controller, const QString &Color, const QString &Points,
                        bool Attacking, const QString &Transform, const QString &Note) {
    // Spawning never lets events run while its flag is set, so it is clear here.
    Q_ASSERT(!ProcessingSpawn);
    ProcessingCreate = true;
    Location->BeginUpdate();

    // A drag copy lies above the zone's cards while a card is dragged: the new
    // card's layer goes below it, so layer i still draws card i.
    const int index = qMin(int(DDeck.Self.size()), Location->LayerCount());

    if (DDeck.View != "Private")
        PlaySoundFile(LinSafe(DataFolder + "Sounds\\Draw.wav"));

    TCard prepared;
    prepared.Name = Name;
    prepared.CardSet = CardSet;
    prepared.Color = Color;
    prepared.Flipped = Flipped;

    // One attempt and a message; the card still gets a plain layer.
    QString error;
    TLayer layer = NewCardLayer(prepared, imgSmallCard, Name, &error);
    if (!error.isEmpty())
        TellUser(error);
    layer.Visible = false;
    layer.Angle = Turned ? 270 : 0;
    Location->InsertLayer(index, layer);

    AddCard(DDeck, prepared);
    const int n = int(DDeck.Self.size()) - 1;
    if (n < 0) {
        Location->DeleteLayer(index);
        AddInconsistencyLine("CreateCard");
        Location->EndUpdate();
        ProcessingCreate = false;
        return;
    }

    QString counters = Counters;
    if (Points.contains("Loyalty") && counters.isEmpty())
        counters = Replace(" ", "", Replace("(", "", Replace("Loyalty:", "", Points)));

    const TGameFolder game = CurrentGameFolder();
    TCard &card = DDeck.Self[n];
    card.X = X;
    card.Y = Y;
    card.UniqueID = UniqueID;
    card.Turned = Turned;
    card.Flipped = Flipped;
    card.Attacking = Attacking;
    card.Untaps = Untaps;
    card.Owner = Owner;
    card.Controller = std::uint8_t(Controller);
    card.Points = Points;
    card.Counters = counters;
    card.CardSet = CardSet;
    card.Transform = Transform;
    card.Note = Note;
    // The card file once for its four fields.
    const TCardFileTexts file = ReadCardFileTexts(game, Name);
    card.Text = file.Text;
    card.Color = file.Color;
    card.Cost = file.Cost;
    card.Kind = file.Kind;
    ReportCardFileProblems(Name, file.Path, file.Problems);
    card.Visible = true;
    card.Location = Location->Tag;
    card.Active = false;
    card.Locked = false;
    card.Selected = false;
    card.DefPic = !CustomPictureExists(card);

    const int layerIndex = qMin(n, Location->LayerCount() - 1);
    FitTextToCard2(FindCardByID(DDeck, UniqueID), Location, layerIndex);
    TLayer &placed = Location->Layer(layerIndex);
    placed.Position = QPointF(X, Y);
    placed.Visible = true;
    Location->Changed();
    Location->EndUpdate();
    ProcessingCreate = false;
}

void TForm1::RedrawCard(TLayeredImage *Location, qint32 UniqueID, TDeck &DDeck) {
    Q_ASSERT(!ProcessingSpawn);
    ProcessingCreate = true;
    Location->BeginUpdate();
    const int i = FindIndexByID(DDeck, UniqueID);
    if (i < 0 || i >= Location->LayerCount()) {
        AddInconsistencyLine("RedrawCard");
        Location->EndUpdate();
        ProcessingCreate = false;
        return;
    }
    const TCard card = DDeck.Self[i];
    TLayer &layer = Location->Layer(i);
    layer.LayerOptions |= CARD_LAYERTYPE;
    layer.Visible = false;
    if (card.Turned)
        layer.Angle = 270;
    layer.Scaled = true;
    layer.AlphaHit = true;
    try {
        SetUpCardLayer(layer, card, BANormal);
    } catch (const std::exception &e) {
        TellUser(QString::fromStdString(e.what()));
    }
    FitTextToCard2(card, Location, i);
    layer.Position = QPointF(card.X, card.Y);
    layer.Visible = true;
    Location->Changed();
    Location->EndUpdate();
    ProcessingCreate = false;
}

// Repaints a card's layer from its record: the picture copied afresh, the
// mask, the selection tint when selected, the texts on top.
void TForm1::RepaintCardLayer(TLayeredImage *Location, TDeck &Deck, qint32 UniqueID, bool selected,
                              const QString &routine) {
    const int i = FindIndexByID(Deck, UniqueID);
    if (i < 0 || i >= Location->LayerCount()) {
        AddInconsistencyLine(routine);
        return;
    }
    const TCard card = Deck.Self[i];
    TLayer &layer = Location->Layer(i);
    try {
        SetUpCardLayer(layer, card, BANormal);
    } catch (const std::exception &e) {
        TellUser(QString::fromStdString(e.what()));
        return;
    }
    if (selected)
        SelectionTint(layer.Bitmap);
    Deck.Self[i].Selected = selected;
    FitTextToCard2(card, Location, i);
}

void TForm1::UpdateCard(TLayeredImage *Location, TDeck &Deck, qint32 UniqueID) {
    RepaintCardLayer(Location, Deck, UniqueID, false, "UpdateCard");
}

void TForm1::SelectCard(TLayeredImage *Location, TDeck &Deck, qint32 UniqueID) {
    RepaintCardLayer(Location, Deck, UniqueID, true, "SelectCard");
}

void TForm1::Fade(TLayeredImage *Location, qint32 UniqueID, int direction) {
    // The layer is found again after every frame: events run in between and
    // may move or remove the card.
    int alpha = 0;
    if (TDeck *zone = ZoneOfImage(Location)) {
        const int i = FindIndexByID(*zone, UniqueID);
        if (i >= 0 && i < Location->LayerCount())
            alpha = Location->Layer(i).MasterAlpha;
    }
    auto apply = [&] {
        if (TDeck *zone = ZoneOfImage(Location)) {
            const int i = FindIndexByID(*zone, UniqueID);
            if (i >= 0 && i < Location->LayerCount()) {
                Location->Layer(i).MasterAlpha = qBound(0, alpha, 255);
                Location->Changed();
            }
        }
    };
    // Readings of one millisecond clock, as a time of day would give them: a
    // frame shorter than a millisecond may still count one when it crosses a tick.
    QElapsedTimer clock;
    clock.start();
    RunFade(alpha, direction, App.AnimateCards, [&]() -> qint64 {
        const qint64 before = clock.elapsed();
        apply();
        Location->repaint();
        QCoreApplication::processEvents();
        return clock.elapsed() - before;
    });
    apply();
}

// Turns a card face down or up: the face fades out, the other face takes
// its rectangle, it fades in, and the card is repainted from its record.
void TForm1::TurnCardFace(TLayeredImage *Location, TDeck &Deck, qint32 UniqueID, bool Instant, bool faceDown,
                          const QString &routine) {
    int i = FindIndexByID(Deck, UniqueID);
    if (i < 0 || i >= Location->LayerCount()) {
        AddInconsistencyLine(routine);
        return;
    }
    Deck.Self[i].Flipped = faceDown;
    Location->Layer(i).MasterAlpha = 255;
    TDeck *zone = &Deck;
    if (!Instant) {
        Fade(Location, UniqueID, -1);
        zone = ZoneOfImage(Location); // the caller's reference may be stale after the fade
        if (!zone || (i = FindIndexByID(*zone, UniqueID)) < 0 || i >= Location->LayerCount())
            return;
    }
    const TCard card = zone->Self[i];
    TLayer &layer = Location->Layer(i);
    IntensityToAlpha(layer.Bitmap, maskOr(BANormal, imgSmallCard));
    if (faceDown)
        CopyFace(layer.Bitmap, imgFlipped);
    else if (card.PictureIndex >= 0 && card.PictureIndex < CardList.size())
        CopyFace(layer.Bitmap, CardList[card.PictureIndex]);
    if (!faceDown && card.DefPic)
        FitTextToCard2(card, Location, i);
    Location->Changed();
    if (!Instant) {
        Fade(Location, UniqueID, +1);
        if (!(zone = ZoneOfImage(Location)))
            return;
    }
    UpdateCard(Location, *zone, UniqueID);
}

void TForm1::FlipCard(TLayeredImage *Location, TDeck &Deck, qint32 UniqueID, bool Instant) {
    TurnCardFace(Location, Deck, UniqueID, Instant, true, "FlipCard");
}

void TForm1::UnflipCard(TLayeredImage *Location, TDeck &Deck, qint32 UniqueID, bool Instant) {
    DeleteMorphNumber(UniqueID); // released even when the card is not found
    TurnCardFace(Location, Deck, UniqueID, Instant, false, "UnflipCard");
}
