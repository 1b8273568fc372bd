// The table's budget: how many cards, and how much text, both players' zones
// hold together; what is past it is left off and said once.
#include "MainUnit.h"
#include "core/CardRules.h"

TTableLoad TForm1::TableLoad() const {
    TTableLoad load;
    for (const TPlayer &player : Player)
        for (const TDeck &zone : player.Tabletop.Deck)
            for (const TCard &card : zone.Self)
                load += CardLoad(card);
    return load;
}

bool TForm1::TableHasRoom(const TTableLoad &adding, bool moving) {
    const QString problem = TableRoomProblem(TableLoad(), adding, moving);
    if (problem.isEmpty()) {
        TableFullSaid = false;
        return true;
    }
    if (!TableFullSaid) {
        TableFullSaid = true;
        AddChatLine("The table is full: " + problem +
                        ". No more cards are put on it, from either side, until some leave it; everything on it "
                        "stays.",
                    "Status");
    }
    return false;
}
