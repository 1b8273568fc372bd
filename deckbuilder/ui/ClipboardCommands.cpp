// Deck lists pasted from the clipboard, added after the deck's rows or in
// place of them.
#include "DeckBuilderWindow.h"

#include "deckbuilder/ClipboardImport.h"
#include "deckbuilder/DeckModel.h"
#include "decks/DeckLimits.h"
#include "decks/DeckNotes.h"
#include "platform/ui/Prompts.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

#include <algorithm>

namespace quillmarch {

void TForm1::importClipboard(TClipboardImport kind, const QString &caption) {
    const TGameFolder game = Game();
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if (text.trimmed().isEmpty()) {
        report(QStringLiteral("The clipboard holds no text. Copy a deck list first: one card a line, as \"4 "
                              "Forest\"."));
        return;
    }
    // A list longer than any deck is refused before a line of it is taken
    // apart, as a deck file of that size is.
    if (const QString problem = DeckListProblem(text); !problem.isEmpty()) {
        report(QStringLiteral("The clipboard was not imported: %1.").arg(problem));
        return;
    }
    const QList<TDeckRow> rows =
        ClipboardRows(text, kind, [&game](const QString &name) { return DatabaseCard(game, name); });
    if (std::none_of(rows.begin(), rows.end(), IsCardRow)) {
        report(QStringLiteral("The clipboard holds no deck: none of its lines names a card of the %1 card database.")
                   .arg(ShownDeckText(GameName)));
        return;
    }
    // Rows not saved yet are not mixed with a pasted list, nor lost to it,
    // unasked.
    if (DeckRows->HasUnsavedChanges() && !DeckRows->IsEmptyDeck()) {
        switch (prompts_->AskChoice(this, caption,
                                    QStringLiteral("The deck in hand has changes that are not saved. Add the "
                                                   "clipboard's cards to it, or replace it with them (its changes "
                                                   "are lost)?"),
                                    QStringLiteral("Add"), QStringLiteral("Replace"))) {
        case TPrompts::Answer::Yes:
            break;
        case TPrompts::Answer::No:
            // A new deck, not saved yet.
            DeckRows->Clear();
            edDeck->clear();
            DeckRows->MarkSaved();
            setDeckPath(QString());
            break;
        default:
            return;
        }
    }
    for (const TDeckRow &row : rows)
        DeckRows->PlaceRow(row);
    SetDeckTotal();
}

void TForm1::MenuItem1Click() {
    importClipboard(TClipboardImport::WholeDeck, MenuItem1->text());
}

void TForm1::miClipboardMaindeckClick() {
    importClipboard(TClipboardImport::MainDeck, miClipboardMaindeck->text());
}

void TForm1::miClipboardSideboardClick() {
    importClipboard(TClipboardImport::Sideboard, miClipboardSideboard->text());
}

} // namespace quillmarch
