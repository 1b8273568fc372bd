// Card files as both programs read them: the table program's field and text
// readers (and a card filled from its file), the deck builder's card file.
#include "FuzzApp.h"
#include "core/TableRecords.h"
#include "deckbuilder/CardReader.h"
#include "decks/CardDatabase.h"
#include "decks/GameFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::ensureApp();
    const TGameFolder &folder = fuzz::gameFolder();
    const QByteArray content = fuzz::bytes(data, size);
    fuzz::writeScratch(GameSubfolder(folder, "Database").mid(fuzz::scratchFolder().size() + 1) + "Fuzzed Card.card",
                       data, size);
    TCard card;
    card.Name = "Fuzzed Card";
    SetCardInfo(folder, card);
    GetCardInfo(folder, card.Name, "Sets");
    GetCardText(folder, card.Name);
    ByteToSet(folder, 0, card.Name);
    ByteToSet(folder, 2, card.Name);
    DecodeText(content);

    const quillmarch::TCardFile file = quillmarch::TCardFile::FromBytes(content);
    file.Infos({"Name", "Color", "Cost", "Type", "Sets", "Power", "Transform"});
    file.Text();
    file.ConvertedCostText();
    quillmarch::ConvertedCost(content);
    quillmarch::RemoveLineBreaks(content);
    return 0;
}
