#pragma once
// A table or a saved game as lines of text, one per player, zone and card,
// holding exactly what a saved game keeps; two equal lists are equal tables.
#include "core/ui/MainUnit.h"
#include "platform/Compat.h"
#include "saves/SavedGame.h"

#include <QStringList>

inline QString StoredCardRecord(const TCard &card) {
    if (card.Name == ArrowCardName)
        return card.Name + "|" + QString::number(card.UniqueID);
    return CardLine(card);
}

inline QStringList SavedRecords(const TSavedGame &game) {
    QStringList out;
    out << QString("codes %1 %2 turn %3 seat %4 phase %5")
               .arg(game.Code0)
               .arg(game.Code1)
               .arg(game.Turn)
               .arg(game.SaverNumber)
               .arg(game.PhaseName);
    for (int p = 0; p < game.Players.size(); ++p) {
        const TSavedPlayer &player = game.Players[p];
        out << QString("player %1 %2 life %3 poison %4 turn %5")
                   .arg(p)
                   .arg(player.Name)
                   .arg(player.Life)
                   .arg(player.Poison)
                   .arg(BoolToStr(player.Turn));
        for (int d = 0; d < player.Zones.size(); ++d) {
            const TDeck &zone = player.Zones[d];
            out << QString("zone %1.%2 tag %3 %4 %5 cards %6")
                       .arg(p)
                       .arg(d)
                       .arg(zone.Tag)
                       .arg(zone.Name, zone.View)
                       .arg(zone.Self.size());
            for (const TCard &card : zone.Self)
                out << StoredCardRecord(card);
        }
    }
    return out;
}

// The table as it stands, without the changes a save makes to it.
inline TSavedGame TableAsSaved(const TForm1 &f) {
    TSavedGame game;
    game.Code0 = f.Player.value(0).SecurityCode;
    game.Code1 = f.Player.value(1).SecurityCode;
    game.PhaseName = f.CurrentPhase;
    game.Turn = f.Turn;
    game.SaverNumber = f.PlayerNumber;
    for (const TPlayer &p : f.Player) {
        TSavedPlayer saved;
        saved.Name = p.Name;
        saved.Life = p.Life;
        saved.Poison = p.Poison;
        saved.Turn = p.Turn;
        saved.Zones = p.Tabletop.Deck;
        game.Players.append(saved);
    }
    return game;
}

inline QStringList TableRecords(const TForm1 &f) {
    return SavedRecords(TableAsSaved(f));
}

// The table as a save by this side writes it: the other player's hand in the
// form a save gives it, in the file only.
inline TSavedGame TableAsSavedBy(const TForm1 &f) {
    TSavedGame game = TableAsSaved(f);
    FixOpponentHand(game, f.CurrentGameFolder());
    return game;
}

// A saved game file read back with the table's own keys; false with the
// reason when it cannot be read.
inline bool ReadSaveOf(const TForm1 &f, const QString &path, TSavedGame &game, QString &error) {
    QList<QByteArray> lines;
    return ReadSavedGameFile(path, f.Passphrases.SaveStreamPassphrase, f.Passphrases.SaveLinePassphrase, lines, game,
                             error);
}
