// The main window's card pictures: the lookup of a card's picture file and
// the bitmaps added to CardList.
#include "core/CardRules.h"
#include "core/ui/MainUnit.h"
#include "decks/CardDatabase.h"
#include "decks/CardPictures.h"
#include "platform/PictureFile.h"
#include "platform/ui/LayeredImage.h"
#include "tableview/CardBitmapCache.h"

#include <QRandomGenerator>

namespace {

bool isLogo(const TCard &card) {
    return card.Name == LogoCardName;
}

} // namespace

// Changes the caller's CardSet as well as returning it, so a caller that must keep the card's own
// set passes a copy. A set still empty is filled from the first three characters of the card's
// "Sets" text: " ICE LEA" gives "ICE".
QString TForm1::GetTessOrMWSSet(QString &CardSet, const QString &CardName) const {
    if (miWorkstationPictures->isChecked())
        CardSet = WorkstationSetCode(CardSet);
    if (CardSet.isEmpty())
        CardSet = GetCardInfo(CurrentGameFolder(), CardName, "Sets").trimmed().left(3);
    return CardSet;
}

namespace {

// The card shows its default art; the player learns why, once a picture
// and game, as of a card file.
void reportPicture(TForm1 &form, const QString &name, const QString &why) {
    const QString line = "The picture of " + name + " could not be loaded (" + why + "); the default picture is shown.";
    // The whole line is the key, so the same picture failing for another reason is reported again.
    if (!form.ReportedCardFiles.contains(line)) {
        form.ReportedCardFiles.insert(line);
        form.AddChatLine(line, "Status");
    }
}

QString customStem(const TForm1 &form, const TCard &card) {
    // A copy, because GetTessOrMWSSet rewrites its argument. Star Trek pictures are looked up
    // without a set folder.
    QString set = card.CardSet;
    const QString folder = form.GameName == "Star Trek" ? QString() : form.GetTessOrMWSSet(set, card.Name);
    return CustomPictureStem(form.CustomPicturesDirectory, folder, card.Name);
}

} // namespace

bool TForm1::CustomPictureExists(const TCard &Card) const {
    // The logo card counts as having a picture without a look at the disk;
    // GetCustomPictureFileName gives its fixed file.
    return CustomPictureFileExists(customStem(*this, Card), CurrentGameFolder().Answers) || isLogo(Card);
}

QString TForm1::GetCustomPictureFileName(const TCard &Card) const {
    if (isLogo(Card))
        return DataPath("Games\\" + GameName + "\\GUI\\Logo.png");
    // The function returns 0 to count - 1 at random, so two calls for the same card may name
    // different files.
    return CustomPictureFile(customStem(*this, Card),
                             [](int count) { return int(QRandomGenerator::global()->bounded(count)); });
}

// Tries a slot already filed under the key, then the card's own picture file, then the default
// art. Whichever succeeds sets PictureIndex and DefPic together.
void TForm1::SetCardPicture(const QString &Name, TCard &Card) {
    const QString key = Card.CardSet + Name;
    if (cbLoadPictures->isChecked() && CustomPictureExists(Card)) {
        // The newest slot under the key, or -1. Reusing it saves reading and composing the file
        // again.
        const int known = int(CardNames.lastIndexOf(key));
        if (known >= 0 && known < CardList.size()) {
            Card.PictureIndex = known;
            Card.DefPic = false;
            return;
        }
        QString why;
        const QImage picture = DecodePictureFile(GetCustomPictureFileName(Card), &why);
        if (!picture.isNull()) {
            CardList.append(ComposeCustomCard(picture));
            Card.PictureIndex = int(CardList.size()) - 1;
            Card.DefPic = false;
            CardNames.append(Card.CardSet + Card.Name);
            return;
        }
        // A picture that does not decode: the card shows its default art.
        reportPicture(*this, Name, why);
    }
    // The default picture depends on the colour, so it is read from the card file when the card
    // has none yet, and stays in the card afterwards.
    if (Card.Color.isEmpty())
        Card.Color = ReadCardFileTexts(CurrentGameFolder(), Name).Color;
    Card.PictureIndex = CardPictureSlot(
        key, BitmapCache->DefaultPicture(DefaultPictureFile(CurrentGameFolder(), Card.Name, Card.Color)));
    Card.DefPic = true;
}

// Returns a slot holding this very image under the key, adding one if needed. Equal cache keys
// mean the same shared image data, a cheap test without comparing pixels; another picture filed
// under the same key fails it and gets a new slot beside it.
qint32 TForm1::CardPictureSlot(const QString &key, const QImage &picture) {
    const qint32 known = qint32(CardNames.lastIndexOf(key));
    if (known >= 0 && known < CardList.size() && CardList[known].cacheKey() == picture.cacheKey())
        return known;
    // Cards come and go all game long: slots of cards long gone are dropped
    // rather than kept to the end of the game.
    if (CardList.size() >= 4 * MaxCardsOnTable)
        CompactCardPictures();
    // Appended after the compaction, which renumbers the slots: an index taken earlier could point
    // to another picture.
    CardList.append(picture);
    CardNames.append(key);
    return qint32(CardList.size()) - 1;
}

// Keeps the slots that cards in the players' zones still use and numbers them anew in the order
// they are met. Cards with indexes 7, 3 and 7 end with 1, 2 and 1. An index held anywhere else is
// stale afterwards.
void TForm1::CompactCardPictures() {
    // Slot 0 stays: records that arrived without a picture name it.
    QHash<qint32, qint32> kept{{0, 0}};
    // value() supplies a null image when the list is empty, so slot 0 exists in either case.
    QList<QImage> list{CardList.value(0)};
    QStringList names{CardNames.value(0)};
    for (TPlayer &player : Player)
        for (TDeck &zone : player.Tabletop.Deck)
            for (TCard &card : zone.Self) {
                if (card.PictureIndex < 0 || card.PictureIndex >= CardList.size())
                    continue;
                auto slot = kept.constFind(card.PictureIndex);
                if (slot == kept.cend()) {
                    slot = kept.insert(card.PictureIndex, qint32(list.size()));
                    list.append(CardList[card.PictureIndex]);
                    names.append(CardNames.value(card.PictureIndex));
                }
                // A card must be visited just once, since its new index looked up again would be
                // taken for an old one.
                card.PictureIndex = *slot;
            }
    // Replaced after the walk, which still reads the old lists by the old indexes.
    CardList = list;
    CardNames = names;
}

// Adds a slot for each card except arrows, without looking for a known one. Four copies of a card
// thus take four slots, and may show different art where several files exist.
void TForm1::SetDeckPictures(TDeck &PrimaryDeck) {
    for (TCard &card : PrimaryDeck.Self) {
        if (card.Name == ArrowCardName)
            continue;
        if (CustomPictureExists(card) && cbLoadPictures->isChecked()) {
            QString why;
            const QImage picture = DecodePictureFile(GetCustomPictureFileName(card), &why);
            if (!picture.isNull()) {
                CardList.append(ComposeTemplateCard(imgSmallCard, picture));
                card.PictureIndex = int(CardList.size()) - 1;
                card.DefPic = false;
                CardNames.append(card.Name);
                continue;
            }
            reportPicture(*this, card.Name, why);
        }
        CardList.append(BitmapCache->DefaultPicture(DefaultPictureFile(CurrentGameFolder(), card.Name, card.Color)));
        CardNames.append(card.Name);
        card.PictureIndex = int(CardList.size()) - 1;
        card.DefPic = true;
    }
}

// Brings the cards on the table in line with the picture options and returns how many now look
// different. Cards without a usable picture file keep or regain their default art.
int TForm1::RefreshCardPictures() {
    int changed = 0;
    // Each image once, with the zone it draws.
    QList<TLayeredImage *> images;
    for (const TPlayer &player : Player)
        for (TLayeredImage *image : player.Tabletop.Self)
            if (image && !images.contains(image))
                images.append(image);
    for (TLayeredImage *image : images) {
        TDeck *zone = ImageZone(image);
        if (!zone)
            continue;
        TDeck &deck = *zone;
        QList<qint32> ids;
        // Layers match cards by position, so the walk stops at the shorter of the two. The ids are
        // gathered first and looked up again below, so no index has to stay valid across a
        // repaint.
        for (qint32 i = 0; i < deck.Self.size() && i < image->LayerCount(); ++i)
            if (!IsPseudoCard(deck.Self[i].Name) && !isLogo(deck.Self[i]))
                ids.append(deck.Self[i].UniqueID);
        for (qint32 id : ids) {
            const qint32 i = FindIndexByID(deck, id);
            if (i < 0)
                continue;
            TCard &card = deck.Self[i];
            const bool custom = cbLoadPictures->isChecked() && CustomPictureExists(card);
            // A card with its default picture keeps it while no picture of its own is wanted.
            if (!custom && card.DefPic)
                continue;
            // The image is kept rather than its index, because the card gets another slot and
            // SetCardPicture may renumber them. A card without a valid slot compares as a null
            // image.
            const QImage before =
                card.PictureIndex >= 0 && card.PictureIndex < CardList.size() ? CardList[card.PictureIndex] : QImage();
            if (custom) {
                // Read afresh: the other option may name another folder for the same card.
                const QImage picture = DecodePictureFile(GetCustomPictureFileName(card));
                // A file that cannot be decoded leaves the card with the picture it has.
                if (picture.isNull())
                    continue;
                // As the game's set-up composes a deck's pictures.
                CardList.append(ComposeTemplateCard(imgSmallCard, picture));
                CardNames.append(card.CardSet + card.Name);
                card.PictureIndex = int(CardList.size()) - 1;
                card.DefPic = false;
            } else {
                // With custom false, SetCardPicture's own test fails too, so this leads to the
                // default art.
                SetCardPicture(card.Name, card);
            }
            // Compares the pixels, so the same art read into a new slot is neither counted nor
            // repainted.
            if (CardList[card.PictureIndex] == before)
                continue;
            ++changed;
            RepaintCardLayer(image, deck, id, card.Selected, "UpdateCard");
        }
    }
    return changed;
}
