// Deck lists pasted from the clipboard, added after the deck's rows.
#include "DeckBuilderWindow.h"

#include "deckbuilder/ClipboardImport.h"
#include "deckbuilder/DeckModel.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quillmarch {

void TForm1::importClipboard(TClipboardImport kind) {
    const TGameFolder game = Game();
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    const QList<TDeckRow> rows =
        ClipboardRows(text, kind, [&game](const QString &name) { return DatabaseCard(game, name); });
    for (const TDeckRow &row : rows)
        DeckRows->PlaceRow(row);
    SetDeckTotal();
}

void TForm1::MenuItem1Click() {
    importClipboard(TClipboardImport::WholeDeck);
}

void TForm1::miClipboardMaindeckClick() {
    importClipboard(TClipboardImport::MainDeck);
}

void TForm1::miClipboardSideboardClick() {
    importClipboard(TClipboardImport::Sideboard);
}

} // namespace quillmarch
