// Until the card picture lookup lands: a card takes the CardList slot that
// CardNames gives for its name, else one plain picture per colour; only the
// program's logo counts as a picture of its own.
#include "core/ui/MainUnit.h"
#include "decks/CardDatabase.h"

#include <QPainter>

void TForm1::SetCardPicture(const QString &Name, TCard &Card) {
    Card.DefPic = true;
    const int known = CardNames.indexOf(Name);
    if (known >= 0 && known < CardList.size()) {
        Card.PictureIndex = known;
        return;
    }
    if (Card.Color.isEmpty())
        Card.Color = GetCardInfo(CurrentGameFolder(), Name, "Color");
    const QString key = "Default " + Card.Color.trimmed();
    const int slot = CardNames.indexOf(key);
    if (slot >= 0 && slot < CardList.size()) {
        Card.PictureIndex = slot;
        return;
    }
    static const QHash<QString, QColor> colours = {{"White", QColor(235, 230, 210)},   {"Blue", QColor(60, 110, 190)},
                                                   {"Black", QColor(60, 55, 60)},      {"Red", QColor(200, 70, 50)},
                                                   {"Green", QColor(60, 140, 70)},     {"Gold", QColor(210, 170, 60)},
                                                   {"Artifact", QColor(150, 140, 130)}};
    QImage picture(80, 111, QImage::Format_ARGB32);
    picture.fill(QColor(30, 30, 30));
    QPainter p(&picture);
    p.fillRect(QRect(4, 4, 72, 103), colours.value(Card.Color.trimmed(), QColor(170, 170, 175)));
    p.end();
    CardList.append(picture);
    CardNames.append(key);
    Card.PictureIndex = int(CardList.size()) - 1;
}

bool TForm1::CustomPictureExists(const TCard &Card) const {
    return Card.Name == "TessaroldeLogo";
}

QString TForm1::GetCustomPictureFileName(const TCard &Card) const {
    if (Card.Name == "TessaroldeLogo")
        return DataPath("Games\\" + GameName + "\\GUI\\Logo.png");
    return QString();
}
