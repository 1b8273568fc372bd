/*
 * Turns a card request into a display list of layers and texts; nothing is painted here. A custom
 * picture, if one is found, gives background, border, picture and gloss. Otherwise the card file
 * is read and its fields become texts on a frame picture. Layers are appended from bottom to top,
 * since the painter draws them in list order. Layer rectangles are in slot pixels while text
 * positions count from the frame picture's own corner, yet both are computed from the request's
 * width and height.
 */
#include "CardFace.h"

#include "platform/Compat.h"

#include <QFileInfo>

namespace quillmarch {

namespace {

// Every fraction of the slot's size is taken to the nearest pixel on its own.
int px(double value) {
    return int(RoundHalfEven(value));
}

// Besides the empty value, exactly one space counts as blank; two spaces or a tab count as
// content.
bool blankOrEmpty(const QByteArray &value) {
    return value.isEmpty() || value == " ";
}

// Works on bytes, so only printable ASCII counts: the UTF-8 bytes of an accented letter lie
// outside '!' to '~'.
bool hasVisibleCharacter(const QByteArray &value) {
    for (char c : value)
        if (c >= '!' && c <= '~')
            return true;
    return false;
}

TFaceLayer background(int w, int h) {
    TFaceLayer layer;
    layer.Name = QStringLiteral("Background");
    layer.Rect = QRect(0, 0, w, h);
    layer.Opacity = 15;
    return layer;
}

TFaceLayer border(const QString &picture, int w, int h) {
    TFaceLayer layer;
    layer.Name = QStringLiteral("Border");
    layer.Picture = picture;
    layer.Rect = QRect(0, 0, w, h);
    layer.Stretch = true;
    return layer;
}

TFaceLayer gloss(const QString &guiFolder, int w, int h) {
    TFaceLayer layer;
    layer.Name = QStringLiteral("Gloss");
    layer.Picture = guiFolder + "gloss.png";
    layer.Rect = QRect(0, 0, px(w * 0.69), h);
    layer.Opacity = 20;
    return layer;
}

// For a slot of 200 by 285 this gives left 7, top 6, width 186 and height 274, leaving 7 pixels at
// either side, 6 above and 5 below.
QRect inset(int w, int h) {
    return QRect(px(w * 0.035), px(h * 0.02), px(w * 0.93), px(h * 0.96));
}

TFaceText centred(const QByteArray &text, int size, bool bold, int x, int y) {
    TFaceText t;
    t.Text = QString::fromUtf8(text);
    t.PixelSize = size;
    t.Bold = bold;
    t.Place = TFaceText::Centred;
    t.Anchor = QPoint(x, y);
    return t;
}

TFaceText box(const QByteArray &text, int size, int left, int top, int right, int bottom,
              TFaceText::Placing place = TFaceText::Box) {
    TFaceText t;
    t.Text = QString::fromUtf8(text);
    t.PixelSize = size;
    t.Place = place;
    // A QRect made from two corners includes both of them, so a box from 17 to 166 is 150 pixels
    // wide.
    t.Rect = QRect(QPoint(left, top), QPoint(right, bottom));
    return t;
}

} // namespace

QStringList SetCodes(const QByteArray &sets) {
    QStringList codes;
    QString text = QString::fromUtf8(sets);
    while (!text.isEmpty()) {
        codes.append(text.right(3));
        // Takes off a code with its two-character separator: "LEA, LEB" gives "LEB", then "LEA".
        // With just three characters left, the minimum empties the text and the loop ends.
        text.chop(qMin<qsizetype>(5, text.size()));
    }
    return codes;
}

bool IsWhiteBorderSet(const QString &set) {
    static const QStringList sets = {"2ED", "3ED", "4ED", "5ED", "6ED", "7ED", "8ED",
                                     "9ED", "CHR", "PTK", "BTD", "S99", "BRB"};
    return sets.contains(set);
}

QString CustomPicture(const TFaceRequest &r) {
    // The logo ignores the switch that disables custom pictures, and it falls back to Logo.png in
    // the GUI folder without a check that the file is there.
    const bool logo = r.Card == LogoCard;
    if (!logo && r.CustomPicturesDisabled)
        return {};
    const bool magic = r.GameName == QLatin1String("Magic");
    // A set code of the card data must not lead out of the pictures folder.
    if (!magic || IsPlainName(r.CardSet)) {
        // Magic pictures lie in one folder per set, those of other games directly in the pictures
        // folder. The endings are tried in order, so "Name.jpg" wins over "Name.full.jpg".
        const QString base = r.CustomPictures + (magic ? r.CardSet + "/" : QString()) + FixIllegalCharacters(r.Card);
        for (const char *ending : {".jpg", ".full.jpg", "1.full.jpg"})
            if (QFileInfo(base + ending).isFile())
                return base + ending;
    }
    return logo ? r.GuiFolder + "Logo.png" : QString();
}

TCardFace ComposeFace(const TFaceRequest &r) {
    const int w = r.Width, h = r.Height;
    const QString custom = CustomPicture(r);
    if (!custom.isEmpty()) {
        TCardFace face;
        face.Drawn = true;
        face.Layers.append(background(w, h));
        face.Layers.append(border(r.GuiFolder + (IsWhiteBorderSet(r.CardSet) ? "WB.png" : "BB.png"), w, h));
        TFaceLayer picture;
        picture.Name = QStringLiteral("CustomPicture");
        picture.Picture = custom;
        // Outside Magic a card's picture takes the whole slot and lies over the border; Magic
        // cards and the logo are inset, so the border shows around them.
        picture.Rect = r.GameName == QLatin1String("Magic") || r.Card == LogoCard ? inset(w, h) : QRect(0, 0, w, h);
        face.Layers.append(picture);
        face.Layers.append(gloss(r.GuiFolder, w, h));
        return face;
    }
    TCardFile card;
    ReadCardFile(r.DatabaseFolder, CardFileName(r.DatabaseFolder, r.Card), card);
    // The outcome of the reading is not tested here; the overload asks card.Exists() and returns
    // an undrawn face if it is false.
    return ComposeFace(r, card);
}

TCardFace ComposeFace(const TFaceRequest &r, const TCardFile &card) {
    TCardFace face;
    if (!card.Exists())
        return face;
    const int w = r.Width, h = r.Height;
    const bool starTrek = r.GameName == QLatin1String("Star Trek");
    const bool magic = r.GameName == QLatin1String("Magic");
    // The indices below follow the order of these names, so a new field goes at the end. The
    // references point into f, which has to outlive them unchanged.
    const QList<QByteArray> f =
        card.Infos({"Color", "Cost", "Type", "Species", "Skills", "Power", "Integrity", "Cunning", "Strength", "Sets"});
    const QByteArray &color = f[0], &cost = f[1], &type = f[2], &species = f[3], &skills = f[4], &power = f[5],
                     &integrity = f[6], &cunning = f[7], &strength = f[8], &sets = f[9];
    const QByteArray text = card.Text();

    face.Drawn = true;
    face.Layers.append(background(w, h));
    face.Layers.append(border(r.GuiFolder + "BB.png", w, h));

    TFaceLayer frame;
    frame.Name = QStringLiteral("DefaultPicture");
    const QString colorName = QString::fromUtf8(color);
    // A colour that would name a file outside the GUI folder has no frame.
    frame.Picture = IsPlainName(colorName) ? r.GuiFolder + colorName + ".jpg" : QString();
    frame.Rect = inset(w, h);
    const int fw = frame.Rect.width();
    // In a slot 200 wide the texts run from x 17 to 166 on a frame picture 186 wide, which leaves
    // margins of 17 and 19 pixels.
    const int left = px(w * 0.085), right = w - 2 * px(w * 0.085), bottom = px(h * 0.91);
    // Star Trek text starts lower to leave room for the skills: at height 285 the skills begin at
    // 133 and the text at 156.
    const int textTop = starTrek ? h / 2 + px(h * 0.05) : h / 2 - px(h * 0.03);
    QList<TFaceText> &t = frame.Texts;
    if (hasVisibleCharacter(cost))
        t.append(centred(cost, 16, false, fw / 2, px(h * 0.1)));
    QByteArray typeLine = type;
    if (starTrek)
        typeLine += blankOrEmpty(species) ? QByteArray(" ") : "  " + species;
    t.append(centred(typeLine, 11, false, fw / 2, px(h * 0.42)));
    if (starTrek)
        t.append(box(skills, 9, left, h / 2 - px(h * 0.03), right, bottom));
    if (!blankOrEmpty(text))
        t.append(box(text, 11, left, textTop, right, bottom));
    // A value with "Loyalty" in it is longer, so its centre moves left, from 160 to 144 in a slot
    // 200 wide.
    if (magic && !blankOrEmpty(power))
        t.append(centred(power, 14, true, px(w * (power.contains("Loyalty") ? 0.72 : 0.8)), px(h * 0.86)));
    if (starTrek) {
        // The stats differ in their left edge and share the right one: in a slot 200 wide they
        // start at 17, 70 and 124, and their boxes end at 182.
        const int statRight = w - 2 * px(w * 0.045), statTop = px(h * 0.87);
        const struct {
            const char *label;
            const QByteArray &value;
            double x;
        } stats[] = {{"Integrity: ", integrity, 0.085}, {"Cunning: ", cunning, 0.35}, {"Strength: ", strength, 0.62}};
        // A card type without a stat (a mission has none) shows no empty label.
        for (const auto &s : stats)
            if (!s.value.trimmed().isEmpty())
                t.append(box(s.label + s.value, 10, px(w * s.x), statTop, statRight, bottom));
        TFaceText setsText = box(sets, 9, px(w * 0.8), px(h * 0.2), w - 2 * px(w * 0.005), bottom);
        setsText.Grey = true;
        t.append(setsText);
    } else {
        t.append(box(sets, 9, left, textTop, right, bottom, TFaceText::BoxBottom));
    }
    TFaceText name =
        centred(quillmarch::RevertIllegalCharacters(quillmarch::FixIllegalCharacters(r.Card)).toUtf8(), 16, true, fw / 2, px(h * 0.05));
    t.append(name);
    // The append copies the frame, so its texts have to be complete by now; t still refers to the
    // local frame, and later additions would not reach the face.
    face.Layers.append(frame);
    face.Layers.append(gloss(r.GuiFolder, w, h));
    return face;
}

} // namespace quillmarch
