// The card's texts on its layer bitmap.
#include "tableview/CardText.h"
#include "core/ui/MainUnit.h"
#include "platform/ui/LayeredImage.h"
#include "tableview/CardBitmapCache.h"

#include <QAction>

#include <cmath>

void TForm1::FitTextToCard2(const TCard &Card, TLayeredImage *Location, int LayerIndex) {
    if (!Location || LayerIndex < 0 || LayerIndex >= Location->LayerCount())
        return;
    TOverlayOptions options;
    options.ShowLayerNumber = miShowLayers->isChecked();
    options.ShowUID = miShowUID->isChecked();
    options.ShowPosition = miShowCardPosition->isChecked();
    options.LayerIndex = LayerIndex;
    // A tapped card's marks read upright across it, whichever way it lies.
    options.Upright = Card.Turned && std::fmod(std::abs(Location->Layer(LayerIndex).Angle), 180.0) == 90.0;
    // A face-down card in a pile is numbered by its place from the top, the
    // same at every look; elsewhere it keeps the number it was given.
    const TDeck *pile = Location->Tag >= ZoneGraveyard && Location->Tag <= ZoneLibrary ? ImageZone(Location) : nullptr;
    if (Card.Flipped)
        options.MorphNumber = pile ? PileFaceDownNumber(*pile, LayerIndex) : GetMorphNumber(Card.UniqueID);
    TLayer &layer = Location->Layer(LayerIndex);
    layer.Bitmap = BitmapCache->WithOverlay(layer.Bitmap, CardOverlay(Card, options, BitmapCache->Texts.Measurer()));
    if (Card.Flipped && pile)
        layer.Bitmap.setText(FaceDownNumberKey, QString::number(options.MorphNumber));
    Location->Changed();
}
