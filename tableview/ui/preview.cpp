// The large card preview at the window's left edge.
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "decks/CardDatabase.h"
#include "platform/Compat.h"
#include "platform/PictureCache.h"
#include "platform/PictureFile.h"
#include "platform/ui/LayeredImage.h"
#include "platform/ui/VirtualScreen.h"
#include "tableview/CardBitmap.h"
#include "tableview/CardPreview.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QPainter>

// Draws the large picture of one card and answers clicks on it. DisplayCard finds the card under a
// point and hands it to DisplayCard2, which composes the layers into FlatBitmap and asks the
// virtual screen to redraw; the Redraw handler connected here then copies FlatBitmap out.
// LastCard, LastCardSet and LastCardName remember what was drawn: the first stops needless
// redrawing, the other two let RedrawPreview and a click start again from the shown card.
void TForm1::SetUpTableView() {
    imgFlipped = MakeCardBack();
    imgSmallCard = MakeCardMask();
    // With this as the context object, Qt drops the connection when the form is destroyed, so the
    // lambda cannot run on a dead form.
    connect(BGRAVirtualScreen, &TVirtualScreen::Redraw, this,
            [this](TVirtualScreen *, QImage &bitmap) { BGRAVirtualScreenRedraw(bitmap); });
    connect(BGRAVirtualScreen, &TVirtualScreen::Click, this,
            [this](TVirtualScreen *) { Guarded([this] { BGRAVirtualScreenClick(); }); });
}

void TForm1::DisplayCard(TLayeredImage *Location, qint32 X, qint32 Y, const TDeck &Deck, bool ProcessingEffect) {
    if (ProcessingEffect || !Location)
        return;
    const QPointF point(X, Y);
    // Layers and records share their index, and the highest index is tried first. The smaller
    // count is the limit: with 5 layers and 4 records the search starts at 3.
    for (int i = qMin(Location->LayerCount(), int(Deck.Self.size())) - 1; i >= 0; --i) {
        Location->Layer(i).AlphaHit = true;
        if (!Location->HitTest(i, point))
            continue;
        const TCard &card = Deck.Self[i];
        // A hit that fails this test does not end the search; the loop goes on to the next lower
        // layer under the point.
        if (!IsPseudoCard(card.Name) && Location->Layer(i).Kind() == quint32(CARD_LAYERTYPE) && !card.Flipped) {
            DisplayCard2(card);
            return;
        }
    }
}

void TForm1::DisplayCard2(const TCard &DisplayCard) {
    const int w = BGRAVirtualScreen->width(), h = BGRAVirtualScreen->height();
    const QString n = FixIllegalCharacters(DisplayCard.Name);
    const QString s = DisplayCard.CardSet;
    const QString gui = "Games\\" + GameName + "\\GUI\\";
    const bool logo = n == "TessaroldeLogo";

    // The frames and the logo are the same at every start: kept decoded.
    // Card pictures are read as they are.
    const auto framePicture = [this](const QString &path, QSize size) {
        // An empty path gives a null picture, so a missing frame file leaves its layer empty while
        // the rest is still composed.
        return path.isEmpty() ? QImage() : ScaledPicture(ReadPicture(path), size);
    };
    const QString background = DataPath("Other\\Background.png"), gloss = DataPath(gui + "gloss.png");
    TPreviewLayers layers;
    const auto frameLayers = [&] {
        layers.Background = framePicture(background, QSize(w, h));
        // The gloss covers 69% of the width, so a preview 300 wide gets a gloss 207 wide.
        layers.Gloss = framePicture(gloss, QSize(int(RoundHalfEven(0.69 * w)), h));
        layers.GlossOpacity = GlossOpacity(GlossLevel);
    };

    // The card already shown fails the last condition and then leaves at the same comparison
    // further down. With the box unchecked, a card that has a picture is drawn from its card file
    // instead.
    if (CustomPictureExists(DisplayCard) && cbLoadPictures->isChecked() && s + n != LastCard) {
        const QString file = GetCustomPictureFileName(DisplayCard);
        // The logo leaves the three remembered fields alone, so a click before any card was shown
        // finds LastCardName empty and does nothing.
        if (!logo) {
            LastCard = s + n;
            LastCardSet = s;
            LastCardName = DisplayCard.Name;
        }
        const QString border = DataPath(gui + (IsWhiteBorderSet(s) ? "WB.png" : "BB.png"));
        // A lambda, so that KeptPicture can be handed the work instead of its result; the frames
        // are read only when it runs.
        const auto compose = [&] {
            frameLayers();
            layers.PictureRect = PreviewPictureRect(w, h, GameName == "Magic" || logo);
            layers.Picture = logo ? framePicture(file, layers.PictureRect.size())
                                  : ScaledPicture(DecodePictureFile(file), layers.PictureRect.size());
            layers.Border = framePicture(border, QSize(w, h));
            return ComposePreview(w, h, layers);
        };
        // The logo of every start: kept as drawn, for these files, this size
        // and gloss, and this build of the program.
        const QFileInfo program(QCoreApplication::applicationFilePath());
        // Names what the four files do not tell: preview size, gloss, whether the game is Magic (1
        // or 0), and the program's size and modification time, which stand for the build.
        const QByteArray recipe = QStringLiteral("preview %1x%2 gloss %3 %4 of %5 %6")
                                      .arg(w)
                                      .arg(h)
                                      .arg(GlossOpacity(GlossLevel))
                                      .arg(GameName == "Magic")
                                      .arg(program.size())
                                      .arg(program.lastModified().toMSecsSinceEpoch())
                                      .toUtf8();
        // Without a path for each frame file nothing is kept, and the logo is composed directly.
        FlatBitmap =
            logo && KeepScaledPictures && !background.isEmpty() && !gloss.isEmpty() && !border.isEmpty()
                ? KeptPicture({background, gloss, file, border}, recipe, PictureCacheFolder(App.Places.Cache), compose)
                : compose();
        BGRAVirtualScreen->RedrawBitmap();
        return;
    }

    if (s + n == LastCard)
        return;
    // The card file is found as the card database finds it, so split cards
    // get their text too and no name leaves the Database folder.
    const TGameFolder game = CurrentGameFolder();
    QStringList lines;
    // Returning before the fields are set leaves the old preview and its record together, and the
    // same card is tried again next time.
    if (!ReadCardLines(game, DisplayCard.Name, lines))
        return;
    LastCard = s + n;
    LastCardSet = s;
    LastCardName = DisplayCard.Name;

    frameLayers();
    auto field = [&lines](const QString &name) { return CardFieldFromLines(lines, name); };
    layers.PictureRect = PreviewPictureRect(w, h, true);
    const QString colour = field("Color").trimmed();
    QImage picture;
    // The colour comes from the card file and becomes part of a path, so one with a slash or
    // backslash is not looked up and gets the plain grey below.
    if (!colour.contains('/') && !colour.contains('\\'))
        picture = framePicture(DataPath(gui + colour + ".jpg"), layers.PictureRect.size());
    if (picture.isNull()) {
        picture = QImage(layers.PictureRect.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(QColor(90, 90, 90));
    }
    // The texts are painted onto this picture, and QPainter cannot paint on every format a file
    // may load as, such as Indexed8.
    picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    DrawPreviewTexts(picture, PreviewTexts(w, h, GameName, RevertIllegalCharacters(n), field, CardTextFromLines(lines),
                                           QApplication::palette().color(QPalette::ButtonText)));
    layers.Picture = picture;
    layers.Border = framePicture(DataPath(gui + "BB.png"), QSize(w, h));
    FlatBitmap = ComposePreview(w, h, layers);
    BGRAVirtualScreen->RedrawBitmap();
}

void TForm1::RedrawPreview() {
    if (LastCardName.isEmpty())
        return;
    TCard card;
    card.Name = LastCardName;
    card.CardSet = LastCardSet;
    // Only the comparison key goes; name and set have already been copied into the record.
    LastCard.clear(); // drawn even though it is the card shown
    DisplayCard2(card);
}

void TForm1::BGRAVirtualScreenClick() {
    if (LastCardName.isEmpty())
        return;
    const TGameFolder game = CurrentGameFolder();
    // The other face's file can name this one in turn, so repeated clicks go back and forth
    // between the two.
    const QString other = GetCardInfo(game, LastCardName, "Transform").trimmed();
    if (other.isEmpty())
        return;
    TCard card;
    card.Name = other;
    SetCardInfo(game, card);
    // Transform gives only a name, so the other face is taken from the same set as the one shown.
    card.CardSet = LastCardSet;
    SetCardPicture(card.Name, card);
    DisplayCard2(card);
}

void TForm1::BGRAVirtualScreenRedraw(QImage &bitmap) {
    QPainter painter(&bitmap);
    // Source mode replaces pixels instead of blending them, so the black stays only where
    // FlatBitmap does not reach.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(bitmap.rect(), Qt::black);
    if (!FlatBitmap.isNull())
        painter.drawImage(0, 0, FlatBitmap);
}

void TForm1::ResampleTableTopBitmap(const QImage &Hidden, TLayeredImage *Resized) {
    // A set whose picture did not load keeps the backdrop the image has.
    if (!Resized || Hidden.isNull() || Resized->width() < 1 || Resized->height() < 1)
        return;
    // Stretched to fill the image both ways: 800x600 on 600x300 shrinks to three quarters across
    // and to half down.
    Resized->Bitmap = Hidden.scaled(Resized->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    Resized->update();
}
