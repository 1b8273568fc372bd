// Load Deck, Save Deck and Export Deck of the deck builder's File menu.
#include "DeckBuilderWindow.h"

#include "core/Strings.h"
#include "deckbuilder/DeckFiles.h"
#include "deckbuilder/DeckModel.h"
#include "deckbuilder/QuillmarchSettings.h"
#include "decks/DeckNotes.h"
#include "decks/GameFolder.h"
#include "platform/FileDialogFilter.h"
#include "platform/ui/Prompts.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QTableView>

namespace quillmarch {

namespace {

const QString kLoadFilter = QStringLiteral(
    "Deck Files (*.deck,*.dec, *.mwDeck, *.cod, *.txt)|*.deck;*.dec;*.mwDeck;*.cod;*.txt|Tessarolde 2 Deck "
    "(*.deck)|*.deck|Tessarolde 1 Deck (*.dec)|*.dec|Magic Workstation Deck (*.mwDeck)|*.mwDeck|Cockatrice Deck "
    "(*.cod)|*.cod|All Files (*.*)|*.*");

} // namespace

bool TForm1::showGridDeck(bool read, const TGridDeck &deck, const QString &error) {
    // Read whole before the grid is touched: a file that fails to load
    // leaves the deck being edited as it was.
    if (!read) {
        prompts_->ReportError(this, error);
        return false;
    }
    DeckRows->SetRows(deck.Rows);
    DeckRows->MarkSaved();
    edDeck->setText(deck.DeckName);
    if (!deck.Messages.isEmpty())
        prompts_->ShowMessage(this, DeckNotesText(deck.Messages));
    return true;
}

bool TForm1::LoadTessarolde2Deck(const QString &path) {
    TGridDeck deck;
    QString error;
    const bool read = ReadTessarolde2GridDeck({DataFolder, GameName}, path, deck, error);
    return showGridDeck(read, deck, error);
}

bool TForm1::LoadDeck(const QString &path) {
    TGridDeck deck;
    QString error;
    const bool read = ReadOldGridDeck(Game(), path, deck, error);
    return showGridDeck(read, deck, error);
}

bool TForm1::LoadMagicWorkstationDeck(const QString &path) {
    TGridDeck deck;
    QString error;
    const bool read = ReadMagicWorkstationGridDeck(Game(), path, deck, error);
    return showGridDeck(read, deck, error);
}

bool TForm1::LoadCockatriceDeck(const QString &path) {
    TGridDeck deck;
    QString error;
    const bool read = ReadCockatriceGridDeck(Game(), path, deck, error);
    return showGridDeck(read, deck, error);
}

void TForm1::LoadDeck1Click() {
    if (!ChangesKept(QStringLiteral("loading another deck")))
        return;
    const QString path = prompts_->OpenFileName(this, QString(), deckDialogStart(QString()), DialogFilter(kLoadFilter));
    if (path.isEmpty())
        return;
    bool loaded = false;
    switch (GridDeckReader(path)) {
    case TGridDeckReader::MagicWorkstation:
        loaded = LoadMagicWorkstationDeck(path);
        break;
    case TGridDeckReader::Cockatrice:
        loaded = LoadCockatriceDeck(path);
        break;
    case TGridDeckReader::Tessarolde2:
        loaded = LoadTessarolde2Deck(path);
        break;
    case TGridDeckReader::Old:
        loaded = LoadDeck(path);
        break;
    case TGridDeckReader::Export:
    case TGridDeckReader::None: {
        // Says what this program cannot read, and what it can.
        TGridDeck none;
        QString error;
        ReadGridDeck(Game(), path, none, error);
        prompts_->ReportError(this, error);
        break;
    }
    }
    if (loaded) {
        deckPath_ = path;
        TIniFile ini(SettingsFile());
        WriteLastDeck(ini, path);
    }
    SetDeckTotal();
}

bool TForm1::ChangesKept(const QString &before) {
    if (!DeckRows->HasUnsavedChanges())
        return true;
    switch (prompts_->AskSaveChanges(
        this, QStringLiteral("Unsaved Changes"),
        QStringLiteral("The deck has changes that are not saved. Save them before %1?").arg(before))) {
    case TPrompts::Answer::No:
        return true;
    case TPrompts::Answer::Yes:
        break;
    default:
        return false;
    }
    // The deck's own .deck file is written again without a dialog; any other
    // deck goes through Save Deck.
    if (GridDeckReader(deckPath_) == TGridDeckReader::Tessarolde2) {
        QString error;
        if (WriteDeckFile(deckPath_, DeckRows->Rows(), error)) {
            DeckRows->MarkSaved();
            return true;
        }
        prompts_->ReportError(this, error);
        return false;
    }
    SaveDeck1Click();
    return !DeckRows->HasUnsavedChanges();
}

QString TForm1::deckDialogStart(const QString &extension) const {
    // Save proposes the deck's own file name, Export the same name as .csv.
    QString name;
    if (!extension.isEmpty() && !deckPath_.isEmpty()) {
        const QFileInfo deck(deckPath_);
        // A deck read from another format is saved as a .deck of its name.
        const bool ownFormat = GridDeckReader(deckPath_) == TGridDeckReader::Tessarolde2;
        name = extension == QLatin1String(".deck") && ownFormat ? deck.fileName() : deck.completeBaseName() + extension;
    }
    const TIniFile ini(SettingsFile());
    return DeckDialogStart(deckPath_, ReadLastDeck(ini), UserGameSubfolder(Game(), QStringLiteral("Decks")), name);
}

void TForm1::saveDeckAs(const QString &filter, const QString &extension) {
    QString path = prompts_->SaveFileName(this, QString(), deckDialogStart(extension), DialogFilter(filter));
    if (path.isEmpty())
        return;
    path = DeckPathWithExtension(path, extension);
    if (QFileInfo::exists(path) && prompts_->AskYesNo(this, QStringLiteral("File already exists."),
                                                      QStringLiteral("Overwrite?")) != TPrompts::Answer::Yes)
        return;
    QString error;
    if (!WriteDeckFile(path, DeckRows->Rows(), error)) {
        prompts_->ReportError(this, error);
    } else if (extension == QLatin1String(".deck")) {
        // An export is for other programs: it does not count as saved.
        deckPath_ = path;
        DeckRows->MarkSaved();
    }
}

void TForm1::SaveDeck1Click() {
    saveDeckAs(QStringLiteral("Deck File (*.deck)|*.deck|All Files (*.*)|*.*"), QStringLiteral(".deck"));
}

void TForm1::ExportDeck1Click() {
    saveDeckAs(QStringLiteral("Deck File (*.csv)|*.csv|All Files (*.*)|*.*"), QStringLiteral(".csv"));
}

} // namespace quillmarch
