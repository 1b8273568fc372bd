#pragma once
// Which file a card's small picture comes from: custom pictures under the
// pictures folder (by set folder and picture name, with numbered variants),
// else the game's default art by land name or colour. Names, set codes and
// colours come from decks, saved games and the peer, so none of them may
// lead a path out of its folder.
#include "GameFolder.h"

#include <QImage>
#include <QString>

#include <functional>

// The card that stands for the game's logo.
inline const QString LogoCardName = QStringLiteral("TessaroldeLogo");

// Own set code to the folder code of Magic Workstation's picture folders;
// "" for sets that have no folder there.
QString WorkstationSetCode(const QString &set);

// Base of a card's picture file names: a split card A/B is "A  B", other
// names lose the characters a file name cannot hold.
QString PictureBaseName(const QString &cardName);

// Folder and base name of the card's custom pictures (the suffixes follow),
// or "" when the set folder or the name would leave the pictures folder.
// An empty set folder means the pictures lie directly in the folder.
QString CustomPictureStem(const QString &picturesDirectory, const QString &setFolder, const QString &cardName);

// Whether stem + ".jpg", ".full.jpg" or "1.full.jpg" exists.
bool CustomPictureFileExists(const QString &stem, TDiskAnswers *answers = nullptr);
// The file to load for a stem: ".jpg", else ".full.jpg", else one of the
// numbered variants 1.. up to the first missing number (at most 4), chosen
// by pick(count) in [0, count); "" when there is none.
QString CustomPictureFile(const QString &stem, const std::function<int(int)> &pick);

// Default art of a card: the five basic lands by name, else "<colour>.jpg"
// when it exists, else "Colorless.jpg".
QString DefaultPictureFile(const TGameFolder &folder, const QString &cardName, const QString &colour);

// A default picture, read as DecodePictureFile reads a picture; a plain grey card when even the file cannot be read.
QImage LoadDefaultPicture(const QString &path);

// A custom picture in the small-card format: transparent 80 x 111, a white
// border rectangle 53 x 73 at (13, 19), the picture stretched without
// filtering to 51 x 71 at (14, 20).
QImage ComposeCustomCard(const QImage &picture);
// A copy of the small-card template with the picture resampled smoothly to
// 51 x 69 at (14, 21).
QImage ComposeTemplateCard(const QImage &smallCardTemplate, const QImage &picture);
