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

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTableView>

namespace quillmarch {

namespace {

// Label and pattern pairs in the form DialogFilter takes. The entry picked in the dialog has no
// effect on reading: LoadDeck1Click chooses the reader from the path alone, so a deck opened under
// All Files loads the same way.
const QString kLoadFilter = QStringLiteral(
    "Deck Files (*.deck,*.dec, *.mwDeck, *.cod, *.txt)|*.deck;*.dec;*.mwDeck;*.cod;*.txt|Tessarolde 2 Deck "
    "(*.deck)|*.deck|Tessarolde 1 Deck (*.dec)|*.dec|Magic Workstation Deck (*.mwDeck)|*.mwDeck|Cockatrice Deck "
    "(*.cod)|*.cod|All Files (*.*)|*.*");
const QString kSaveFilter = QStringLiteral("Deck File (*.deck)|*.deck|All Files (*.*)|*.*");
const QString kExportFilter = QStringLiteral("Deck File (*.csv)|*.csv|All Files (*.*)|*.*");

} // namespace

// Common last step of the four loaders, which each read into a local TGridDeck and pass on the
// outcome. The result tells LoadDeck1Click whether the path now belongs to the deck in the grid.
bool TForm1::showGridDeck(bool read, const TGridDeck &deck, const QString &error) {
    // Read whole before the grid is touched: a file that fails to load
    // leaves the deck being edited as it was.
    if (!read) {
        prompts_->ReportError(this, error);
        return false;
    }
    DeckRows->SetRows(deck.Rows);
    edDeck->setText(deck.DeckName);
    // Must follow both calls above: setting the name box sends the name on to DeckRows, so marking
    // earlier could leave a freshly loaded deck counted as changed.
    DeckRows->MarkSaved();
    // Notes do not make the load a failure. They are shown once the deck is in place, and the
    // result is still true.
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
    // Asked before the file dialog, because the loaders replace the rows without asking again.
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
        // Called for its error text only. The deck it fills is dropped and loaded stays false, so
        // the grid, the path and the remembered last deck all stay as they were.
        ReadGridDeck(Game(), path, none, error);
        prompts_->ReportError(this, error);
        break;
    }
    }
    // Only a successful load takes over the path. After a failed one deckPath_ still names the
    // former deck's file, so Save Deck cannot write that deck over the file that would not load.
    if (loaded) {
        setDeckPath(path);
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
    // Choosing to save is not enough: if the write fails or the Save As dialog is cancelled, this
    // is false and the caller keeps the deck.
    return saveDeck();
}

bool TForm1::saveDeck() {
    // The deck's own .deck file is written again without a dialog; any other
    // deck goes through Save Deck As.
    if (GridDeckReader(deckPath_) != TGridDeckReader::Tessarolde2)
        return saveDeckAs(kSaveFilter, QStringLiteral(".deck"));
    QString error;
    if (!WriteDeckFile(deckPath_, DeckFileBytes(DeckRows->Rows(), DeckRows->DeckName()), error)) {
        prompts_->ReportError(this, error);
        return false;
    }
    // Reached only after a successful write, so a deck that could not be written still counts as
    // changed.
    DeckRows->MarkSaved();
    return true;
}

QString TForm1::deckDialogStart(const QString &extension) const {
    // Save proposes the deck's own file name, Export the same name as .csv.
    QString name;
    if (!extension.isEmpty() && !deckPath_.isEmpty()) {
        const QFileInfo deck(deckPath_);
        // A deck read from another format is saved as a .deck of its name.
        const bool ownFormat = GridDeckReader(deckPath_) == TGridDeckReader::Tessarolde2;
        // From "Elves.deck", Save proposes "Elves.deck" and Export "Elves.csv". A deck read from
        // "Elves.v2.cod" is proposed as "Elves.v2.deck", since completeBaseName drops only the
        // last suffix.
        name = extension == QLatin1String(".deck") && ownFormat ? deck.fileName() : deck.completeBaseName() + extension;
    }
    const TIniFile ini(SettingsFile());
    return DeckDialogStart(deckPath_, ReadLastDeck(ini), UserGameSubfolder(Game(), QStringLiteral("Decks")), name);
}

// Serves both Save Deck As and Export Deck; the extension argument, not the typed name or the
// chosen filter, decides which content is written.
bool TForm1::saveDeckAs(const QString &filter, const QString &extension) {
    QString path = prompts_->SaveFileName(this, QString(), deckDialogStart(extension), DialogFilter(filter));
    if (path.isEmpty())
        return false;
    // Settled before the existence check, so the overwrite question is about the file that will
    // really be written and not the name as typed.
    path = DeckPathWithExtension(path, extension);
    const QFileInfo file(path);
    if (file.exists() && prompts_->AskYesNo(this, QStringLiteral("File already exists."),
                                            QStringLiteral("\"%1\" already exists in %2. Overwrite it?")
                                                .arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath()))) !=
                             TPrompts::Answer::Yes)
        return false;
    const bool deckFile = extension == QLatin1String(".deck");
    const QByteArray content =
        deckFile ? DeckFileBytes(DeckRows->Rows(), DeckRows->DeckName()) : DeckExportBytes(DeckRows->Rows());
    QString error;
    if (!WriteDeckFile(path, content, error)) {
        prompts_->ReportError(this, error);
        return false;
    }
    // An export is for other programs: it does not count as saved.
    if (deckFile) {
        setDeckPath(path);
        DeckRows->MarkSaved();
    }
    // False for an export even though its file was written, because the deck itself is still
    // unsaved.
    return deckFile;
}

void TForm1::SaveDeck1Click() {
    saveDeck();
}

void TForm1::SaveDeckAs1Click() {
    saveDeckAs(kSaveFilter, QStringLiteral(".deck"));
}

void TForm1::ExportDeck1Click() {
    saveDeckAs(kExportFilter, QStringLiteral(".csv"));
}

void TForm1::setDeckPath(const QString &path) {
    // Set the path through this method, not directly, so that the window title follows it.
    deckPath_ = path;
    UpdateTitle();
}

void TForm1::UpdateTitle() {
    // The title goes first: Qt puts the modified mark where the title holds its [*] placeholder,
    // and setWindowModified expects to find it there.
    setWindowTitle(DeckWindowTitle(DeckRows->DeckName(), deckPath_));
    setWindowModified(DeckRows->HasUnsavedChanges());
}

} // namespace quillmarch
