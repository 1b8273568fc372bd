/*
 * Chooses the picture file for a card and draws it into the small-card format. A card name and set
 * folder are checked and joined into a stem, and the stem is probed with a fixed series of
 * suffixes to find a custom picture. The default art is picked separately, by land name or colour,
 * and its loader draws a plain card if the file cannot be decoded. The two compose functions only
 * work on images and return new ones.
 */
#include "CardPictures.h"

#include "CardDatabase.h"
#include "platform/PictureFile.h"

#include <QFileInfo>
#include <QPainter>

#include <array>
#include <utility>

namespace {

// Applied in order; a code an earlier entry changed is not changed again.
const std::array<std::pair<const char *, const char *>, 82> kWorkstationCodes = {{
    {"CON", "CNF"}, {"4ED", "4E"}, {"5ED", "5E"}, {"6ED", "6E"}, {"7ED", "7E"},  {"8ED", "8E"}, {"9ED", "9E"},
    {"LEA", "A"},   {"ALL", "AL"}, {"ARN", "AN"}, {"APC", "AP"}, {"ARN", "AN"},  {"ATQ", "AQ"}, {"ARE", ""},
    {"AT", ""},     {"LEB", "B"},  {"BD", ""},    {"BIN", ""},   {"CON", "CFX"}, {"CHR", "CH"}, {"LEB", "B"},
    {"CSP", "CS"},  {"LEB", "B"},  {"CST", ""},   {"CVP", ""},   {"DRK", "DK"},  {"DM", ""},    {"DPA", ""},
    {"DPB", ""},    {"DST", "DS"}, {"EXO", "EX"}, {"FBP", ""},   {"5FD", "FD"},  {"FEM", "FE"}, {"FNM", ""},
    {"GPT", "GP"},  {"GTW", ""},   {"H09", ""},   {"HML", "HL"}, {"HOP", ""},    {"I2P", ""},   {"ICE", "IA"},
    {"INV", "IN"},  {"JGC", ""},   {"JUD", "JU"}, {"JUN", ""},   {"FEM", "FE"},  {"LGN", "LE"}, {"LEG", "LG"},
    {"LND", ""},    {"MGD", ""},   {"MIR", "MI"}, {"MMQ", "MM"}, {"MPR", ""},    {"MRD", "MR"}, {"NMS", "NE"},
    {"ODY", "OD"},  {"ONS", "ON"}, {"P02", "P2"}, {"PTK", "P3"}, {"PRE", ""},    {"PLS", "PS"}, {"POR", "PT"},
    {"PTR", ""},    {"PCY", "PY"}, {"3ED", "R"},  {"REL", ""},   {"SCG", "SC"},  {"STH", "SH"}, {"S99", "ST"},
    {"STO", ""},    {"SUM", ""},   {"TMP", "TE"}, {"TOR", "TO"}, {"2ED", "U"},   {"UDS", "UD"}, {"UGL", "UG"},
    {"ULG", "UL"},  {"USG", "US"}, {"VIS", "VI"}, {"WTH", "WL"}, {"CUB", ""},
}};

// Compared in exact letter case; a land found here takes its picture by name, whatever its colour.
const QStringList kLandNames = {"Forest", "Mountain", "Island", "Swamp", "Plains"};

bool exists(const QString &path, TDiskAnswers *answers = nullptr) {
    return IsFile(path, answers);
}

} // namespace

// The first entry for a code decides, so "CON" gives "CNF" although a later entry names it again.
// A code not in the table is returned unchanged, while an empty result means there is no folder.
QString WorkstationSetCode(const QString &set) {
    for (const auto &[from, to] : kWorkstationCodes)
        if (set == QLatin1String(from))
            return QLatin1String(to);
    return set;
}

// "Who?" gives "Who" and "A/B" gives "A  B". Characters that serve as escapes, such as "~" or "#",
// are lost as well.
QString PictureBaseName(const QString &cardName) {
    return RemoveIllegalCharacters(CardLookupName(cardName));
}

QString CustomPictureStem(const QString &picturesDirectory, const QString &setFolder, const QString &cardName) {
    const QString base = PictureBaseName(cardName);
    // The check is made on the finished base name, after characters were removed, since that is
    // the text that enters the path.
    if (picturesDirectory.isEmpty() || base.isEmpty() || !IsPlainName(base))
        return QString();
    if (setFolder.isEmpty())
        return picturesDirectory + base;
    if (!IsPlainName(setFolder))
        return QString();
    return picturesDirectory + setFolder + QLatin1Char('/') + base;
}

bool CustomPictureFileExists(const QString &stem, TDiskAnswers *answers) {
    if (stem.isEmpty())
        return false;
    // Testing variant 1 is enough for the numbered pictures, because CustomPictureFile does not
    // look at higher numbers without it. Both functions must keep to the same suffixes.
    for (const char *suffix : {".jpg", ".full.jpg", "1.full.jpg"})
        if (exists(stem + QLatin1String(suffix), answers))
            return true;
    return false;
}

QString CustomPictureFile(const QString &stem, const std::function<int(int)> &pick) {
    if (stem.isEmpty())
        return QString();
    for (const char *suffix : {".jpg", ".full.jpg"})
        if (exists(stem + QLatin1String(suffix)))
            return stem + QLatin1String(suffix);
    auto variant = [&stem](int n) { return stem + QString::number(n) + QStringLiteral(".full.jpg"); };
    if (!exists(variant(1)))
        return QString();
    int count = 1;
    // Counting stops at the first gap: with variants 1, 2 and 4 on disk the count is 2, and 4 is
    // never chosen.
    while (count < 4 && exists(variant(count + 1)))
        ++count;
    // The pick is zero-based and is clamped, so a result outside the range still names a variant
    // that was found. With a count of 2, a pick of 1 or more loads variant 2.
    return variant(1 + qBound(0, pick(count), count - 1));
}

// The land picture and "Colorless.jpg" are returned without checking that they exist;
// LoadDefaultPicture copes with a file it cannot read.
QString DefaultPictureFile(const TGameFolder &folder, const QString &cardName, const QString &colour) {
    const QString defaults = GameSubfolder(folder, QStringLiteral("Defaults"));
    if (kLandNames.contains(cardName))
        return defaults + cardName + QStringLiteral(".jpg");
    // Card files write "Color: Red": the value keeps the blank after the colon.
    const QString name = colour.trimmed();
    // The colour becomes part of a path, so it must pass the plain-name check before the disk is
    // asked.
    if (!name.isEmpty() && IsPlainName(name) && exists(defaults + name + QStringLiteral(".jpg"), folder.Answers))
        return defaults + name + QStringLiteral(".jpg");
    return defaults + QStringLiteral("Colorless.jpg");
}

QImage LoadDefaultPicture(const QString &path) {
    QImage image = DecodePictureFile(path);
    if (!image.isNull())
        return image;
    // The substitute has the size of the composed custom card. The inner rectangle leaves a dark
    // frame 4 pixels wide: 80 - 2 * 4 = 72 and 111 - 2 * 4 = 103.
    image = QImage(80, 111, QImage::Format_ARGB32);
    image.fill(QColor(30, 30, 30));
    // The painter is a temporary that ends with this statement, so it no longer holds the image
    // when it is returned.
    QPainter(&image).fillRect(QRect(4, 4, 72, 103), QColor(170, 170, 175));
    return image;
}

QImage ComposeCustomCard(const QImage &picture) {
    QImage card(80, 111, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so the area around the card must be cleared explicitly.
    card.fill(Qt::transparent);
    QPainter p(&card);
    p.fillRect(QRect(13, 19, 53, 73), Qt::white);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The picture is 2 pixels smaller each way than the white rectangle and starts 1 pixel further
    // in, which leaves a white line of 1 pixel on all sides.
    p.drawImage(QRect(14, 20, 51, 71), picture);
    p.end();
    return card.convertToFormat(QImage::Format_ARGB32);
}

QImage ComposeTemplateCard(const QImage &smallCardTemplate, const QImage &picture) {
    // Even if the conversion shares the template's pixels, painting detaches the copy, so the
    // caller's template is not changed.
    QImage card = smallCardTemplate.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The proportions are not kept: the picture always fills 51 x 69, so no template pixels show
    // through beside an opaque one.
    const QImage face = picture.scaled(51, 69, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter p(&card);
    p.drawImage(14, 21, face);
    p.end();
    return card.convertToFormat(QImage::Format_ARGB32);
}
