// Saving the table, the autosave, and loading a saved game back: choosing the
// file, the deck security code check, and rebuilding the table from it.
#include "core/Protocol.h"
#include "core/Strings.h"
#include "core/ui/CommunicationsWindow.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "decks/CardDatabase.h"
#include "decks/GameFolder.h"
#include "decks/UnusableFile.h"
#include "platform/BoundedFile.h"
#include "platform/FileDialogFilter.h"
#include "platform/PrivateFiles.h"
#include "platform/ui/ImageControl.h"
#include "platform/ui/LayeredImage.h"
#include "platform/ui/Prompts.h"
#include "saves/AutosaveWriter.h"
#include "saves/SavedGame.h"
#include "session/ui/GameLinkWatch.h"
#include "session/ui/GameSockets.h"
#include "tableview/PileLayout.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace {

const QString SaveFilter = QStringLiteral("Savegame Files (*.sav)|*.sav|");

// The last `count` lines of the pane, oldest first: all a save keeps of it.
QStringList lastPaneLines(const QTextEdit *pane, int count) {
    QStringList lines;
    const QTextDocument *doc = pane->document();
    if (doc->isEmpty())
        return lines;
    for (QTextBlock b = doc->lastBlock(); b.isValid() && lines.size() < count; b = b.previous())
        lines.prepend(b.text());
    return lines;
}

bool sameFile(const QString &a, const QString &b) {
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

} // namespace

QString TForm1::SavesFolder() const {
    return UserPath("Games\\" + GameName + "\\Saves\\");
}

QString TForm1::AutosaveFileName() const {
    return SavesFolder() + "lastturn.sav";
}

QString TForm1::PreviousGameFileName() const {
    return SavesFolder() + "lastgame.sav";
}

QString TForm1::JournalFileName(const QString &saveFile) {
    const QFileInfo info(saveFile);
    return info.path() + "/" + info.completeBaseName() + ".jnl";
}

void TForm1::ConnectSavedGameMenus() {
    connect(SaveGame1, &QAction::triggered, this, [this] { Guarded([this] { SaveGame1Click(); }); });
    connect(LoadGame1, &QAction::triggered, this, [this] { Guarded([this] { LoadGame1Click(); }); });
    connect(miResumeGame, &QAction::triggered, this, [this] { Guarded([this] { miResumeGameClick(); }); });
    connect(miResumePreviousGame, &QAction::triggered, this,
            [this] { Guarded([this] { miResumePreviousGameClick(); }); });
    // Offered only while there is a previous game to load.
    connect(Play1, &QMenu::aboutToShow, this,
            [this] { miResumePreviousGame->setVisible(QFileInfo::exists(PreviousGameFileName())); });
    miResumePreviousGame->setVisible(false);
}

void TForm1::NewTableGame(bool sameGame) {
    KeepPreviousAutosave = !sameGame;
    LinkWatch->JournalStops();
}

bool TForm1::KeepPreviousGame() {
    if (!KeepPreviousAutosave)
        return true;
    const QString last = AutosaveFileName(), previous = PreviousGameFileName();
    // The last game's own autosave lands before its file is kept aside.
    SettleAutosave();
    // Nothing more goes into the last game's journal: it goes with its game.
    LinkWatch->JournalStops();
    if (QFileInfo::exists(last)) {
        for (const QString &file : {previous, JournalFileName(previous)})
            if (QFileInfo::exists(file) && !QFile::remove(file)) {
                AddChatLine("The autosave of your last game could not be kept: " + QDir::toNativeSeparators(file) +
                                " cannot be replaced.  The last game stays in " + QDir::toNativeSeparators(last) +
                                " and the game on the table is not autosaved.",
                            "Status");
                return false;
            }
        if (!QFile::rename(last, previous)) {
            AddChatLine("The autosave of your last game could not be kept as " + QDir::toNativeSeparators(previous) +
                            ".  It stays in " + QDir::toNativeSeparators(last) +
                            " and the game on the table is not autosaved.",
                        "Status");
            return false;
        }
        if (QFileInfo::exists(JournalFileName(last)))
            QFile::rename(JournalFileName(last), JournalFileName(previous));
    }
    KeepPreviousAutosave = false;
    return true;
}

void TForm1::GameLeftOnPurpose() {
    // The autosave keeps the table, but no longer names the game: a table
    // met again is not asked to play on from a game its player left.
    if (GameIdentity.isEmpty())
        return;
    GameIdentity.clear();
    SeatSecret.clear();
    LinkWatch->GameAdopted();
    WriteAutosave();
}

bool TForm1::AutosavedLastGame(TLastGame &last) {
    SettleAutosave();
    QList<QByteArray> lines;
    TSavedGame game;
    QString error;
    if (!ReadSavedGameFile(AutosaveFileName(), Passphrases.SaveStreamPassphrase, Passphrases.SaveLinePassphrase, lines,
                           game, error) ||
        game.GameIdentity.isEmpty())
        return false;
    last.Identity = game.GameIdentity;
    last.Secret = game.SeatSecret;
    last.Seat = game.SaverNumber;
    last.OtherPlayer = game.Players.value(game.SaverNumber == 0 ? 1 : 0).Name;
    last.Route = game.Route;
    last.Address = game.RouteAddress;
    last.Port = game.RoutePort;
    return true;
}

bool TForm1::AutosavedGameIdentity(QByteArray &identity, QByteArray &secret, QString &otherPlayer) {
    TLastGame game;
    if (!AutosavedLastGame(game))
        return false;
    identity = game.Identity;
    secret = game.Secret;
    otherPlayer = game.OtherPlayer;
    return true;
}

bool TForm1::TableHoldsAGame() const {
    if (PlayerList.size() >= 2)
        return true;
    for (const TPlayer &p : Player)
        for (const TDeck &zone : p.Tabletop.Deck)
            if (!zone.Self.isEmpty())
                return true;
    return false;
}

TSavedGame TForm1::CurrentSavedGame() {
    TSaveJob job;
    SaveJob(QString(), job);
    TGameFolder folder = job.Folder;
    folder.TokenCards = &job.TokenCards;
    FixOpponentHand(job.Game, folder);
    return job.Game;
}

bool TForm1::SaveJob(const QString &path, TSaveJob &job) {
    TSavedGame &game = job.Game;
    game = TSavedGame();
    game.Code0 = Player.value(0).SecurityCode;
    game.Code1 = Player.value(1).SecurityCode;
    game.PhaseName = CurrentPhase.isEmpty() ? QStringLiteral("None") : CurrentPhase;
    game.ChatLines = SavedChatLines(lastPaneLines(reChat, SavedChatLineCount));
    game.Turn = Turn;
    game.SaverNumber = PlayerNumber;
    game.GameName = GameName;
    game.GameIdentity = GameIdentity;
    game.SeatSecret = SeatSecret;
    // Where the other table is, for a table started again.
    if (!GameIdentity.isEmpty()) {
        if (ServerBasedGame) {
            game.Route = "relay";
        } else if (ServerSocket && ServerSocket->FCon.Listening()) {
            game.Route = "host";
            game.RoutePort = ServerSocket->FCon.ListeningPort();
        } else if (!LastDialAddress.isEmpty()) {
            game.Route = "dial";
            game.RouteAddress = LastDialAddress;
            game.RoutePort = LastDialPort;
        }
    }
    for (qint32 p = 0; p < qMin(qint32(Player.size()), 2); ++p) {
        const TPlayer &record = Player[p];
        TSavedPlayer saved;
        saved.Name = record.Name;
        saved.Life = record.Life;
        saved.Poison = record.Poison;
        saved.Turn = record.Turn;
        // Shared with the table until either changes: taking it costs little.
        saved.Zones = record.Tabletop.Deck;
        // A rubber band being drawn is this table's drawing: a game sent
        // again with its markers showed them as cards on both tables.
        for (TDeck &zone : saved.Zones)
            if (std::any_of(zone.Self.cbegin(), zone.Self.cend(), [](const TCard &c) { return IsBandMarker(c.Name); }))
                zone.Self.removeIf([](const TCard &card) { return IsBandMarker(card.Name); });
        game.Players.append(saved);
    }
    job.Path = path;
    // In the file only: the other table holds the opponent's hand as this
    // one does and would never learn of a change made to it here.
    job.Folder = CurrentGameFolder();
    job.Folder.Answers = nullptr;
    job.TokenCards = TokenCards;
    job.LineKey = Passphrases.SaveLinePassphrase;
    job.StreamKey = Passphrases.SaveStreamPassphrase;
    return Player.size() >= 2;
}

bool TForm1::SaveGame(const QString &SaveFileName) {
    // The phase replay of a load would otherwise write a half-built table
    // over the very autosave being loaded.
    if (LoadingSavedGame && sameFile(SaveFileName, AutosaveFileName()))
        return true;
    QString error;
    TSaveJob job;
    if (!SaveJob(SaveFileName, job)) {
        error = "there is no game on the table";
    } else {
        // Only the autosave and the last game kept beside it, with which a
        // table started again returns to its game, keep the seat secret: a
        // save file may be given to others.
        if (!sameFile(SaveFileName, AutosaveFileName()) && !sameFile(SaveFileName, PreviousGameFileName()))
            job.Game.SeatSecret.clear();
        // A file the autosave writes as well is written after it.
        else
            SettleAutosave();
        if (WriteSaveJob(job, error))
            return true;
    }
    ReportUnsavedGame(SaveFileName, error);
    return false;
}

bool TForm1::WriteSavedGame(const QString &SaveFileName, const TSavedGame &game) {
    QString error;
    QByteArray bytes;
    if (!EncodeSavedGameFile(SavedGameLines(game, Passphrases.SaveLinePassphrase), Passphrases.SaveStreamPassphrase,
                             bytes))
        error = "the game could not be enciphered";
    else if (WriteSavedGameFile(SaveFileName, bytes, error))
        return true;
    ReportUnsavedGame(SaveFileName, error);
    return false;
}

void TForm1::ReportUnsavedGame(const QString &FileName, const QString &error) {
    AddChatLine("The game could not be saved to " + QDir::toNativeSeparators(FileName) + ": " + error + ".", "Status");
}

bool TForm1::WriteAutosave(bool wait, bool promptly) {
    // A game opened for viewing is not the game played, and a table being
    // built (a load's phase replay, a journal put back) holds no game yet:
    // the autosave keeps the game last played.
    if (ViewingLoadedGame || LoadingSavedGame || ReplayingJournal)
        return true;
    TSaveJob job;
    if (!SaveJob(AutosaveFileName(), job)) {
        if (wait)
            ReportUnsavedGame(AutosaveFileName(), "there is no game on the table");
        return false;
    }
    // A save that cannot be written must not hold the game up: the other
    // table has moved on (or will), so the phase change goes ahead.
    if (!KeepPreviousGame())
        return false;
    job.Game.JournalMark = LinkWatch->AutosaveMark();
    if (!job.Game.JournalMark.isEmpty())
        job.Game.Numbering = LinkWatch->Session.State();
    if (promptly && !wait)
        Autosaver->RequestSoon(std::move(job));
    else
        Autosaver->Request(std::move(job));
    return !wait || Autosaver->Finish();
}

void TForm1::SettleAutosave() {
    Autosaver->Finish();
}

void TForm1::SaveGame1Click() {
    if (ViewingLoadedGame) {
        const QString refusal = "You cannot save a game using another saved game while the original opponent is not "
                                "connected.";
        SendAndShowLine(refusal, "Turn");
        return;
    }
    MakePrivateFolder(SavesFolder());
    QString name = App.Prompts.SaveFileName(this, "Save your game", SavesFolder(), DialogFilter(SaveFilter));
    if (name.isEmpty())
        return;
    if (QFileInfo(name).suffix().isEmpty())
        name += ".sav";
    if (!SaveGame(name)) {
        App.Prompts.ShowMessage(this, "The game could not be saved to " + QDir::toNativeSeparators(name) + ".");
        return;
    }
    AddChatLine("The game was saved to " + QDir::toNativeSeparators(name) + ".", "Status");
}

QString TForm1::ReportUnloadableGame(const QString &FileName, const QString &detail) {
    // Which record of which zone broke is for the detail window; the player
    // learns which file and that the table stayed as it was, and why when it
    // is larger than any saved game or no file at all.
    App.Form8->AddDetail("Saved game " + QDir::toNativeSeparators(FileName) + ": " + detail);
    const QString text =
        UnusableFileMessage(FileName, "a saved game", BoundedFileProblem(FileName, MaxSavedGameBytes, "saved game"));
    AddChatLine(text, "Status");
    return text;
}

void TForm1::LoadGame1Click() {
    const QString name = App.Prompts.OpenFileName(this, "Load Game", SavesFolder(), DialogFilter(SaveFilter));
    if (name.isEmpty())
        return;
    ChooseLoadedGame(name, false);
}

void TForm1::miResumeGameClick() {
    ChooseLoadedGame(AutosaveFileName(), true);
}

void TForm1::miResumePreviousGameClick() {
    if (!QFileInfo::exists(PreviousGameFileName())) {
        AddChatLine("There is no previous game in " + QDir::toNativeSeparators(SavesFolder()) + ".", "Status");
        return;
    }
    ChooseLoadedGame(PreviousGameFileName(), true);
}

void TForm1::ChooseLoadedGame(const QString &FileName, bool resume) {
    LoadedFileName = FileName;
    // The autosave read is the one last asked for.
    if (sameFile(FileName, AutosaveFileName()))
        SettleAutosave();
    QList<QByteArray> lines;
    TSavedGame game;
    QString error;
    if (!ReadSavedGameFile(FileName, Passphrases.SaveStreamPassphrase, Passphrases.SaveLinePassphrase, lines, game,
                           error)) {
        App.Prompts.ShowMessage(this, ReportUnloadableGame(FileName, error));
        return;
    }
    // Another game's cards under this game's phase bar would make no sense.
    const QString foreign = ForeignGameProblem(game.GameName, GameName);
    if (!foreign.isEmpty()) {
        const QString text = QDir::toNativeSeparators(FileName) + " was not loaded: " + foreign + ". Choose " +
                             game.GameName + " in the Game menu to load it; nothing was changed.";
        AddChatLine(text, "Status");
        App.Prompts.ShowMessage(this, text);
        return;
    }
    const bool connected = GameLinkUp(*this);
    const bool debugShown = miDebugMenu->menuAction()->isVisible();
    const bool match0 = game.Code0 == Player.value(0).SecurityCode;
    const bool match1 = game.Code1 == Player.value(1).SecurityCode;
    switch (DecideLoad(debugShown, connected, match0, match1, resume)) {
    case TLoadDecision::LoadNow:
        if (FoldJournal(FileName))
            LoadGame(FileName);
        else
            RebuildFromSavedGame(game);
        break;
    case TLoadDecision::Request: {
        const QString other = PeerName();
        if (AwaitingLoadAnswer) {
            AddChatLine("A saved game is offered to " + other + " already; its answer is awaited.", "Status");
            break;
        }
        AwaitingLoadAnswer = true;
        OfferedGameName = QFileInfo(FileName).fileName();
        SendData(PeerCommand({"IWantToLoadAGame"}));
        AddChatLine("Offering " + other + " the saved game " + OfferedGameName + "; both tables hold it if " + other +
                        " agrees.  Until then the game on the table goes on.",
                    "Status");
        break;
    }
    case TLoadDecision::ViewOnly: {
        const QString name = QFileInfo(FileName).fileName();
        const QString limits = "drawing, looking at the library and saving are refused until a new game is set up";
        if (TableHoldsAGame() &&
            App.Prompts.AskYesNo(this, resume ? "Load Game from Autosave" : "Load Game",
                                 "No opponent is connected, so " + name + " opens for viewing only: " + limits +
                                     ".\n\nIt replaces what your table shows now.  Open it?") != TPrompts::Answer::Yes)
            break;
        ViewingLoadedGame = true;
        // The moves made after its last autosave are shown too.
        if (FoldJournal(FileName))
            LoadGame(FileName);
        else
            RebuildFromSavedGame(game);
        AddChatLine("Viewing " + name + " without its opponent, for viewing only: " + limits + ".", "Status");
        break;
    }
    case TLoadDecision::CodesDiffer: {
        const QString text =
            CodeCheckFailure(Player.value(0).Name, Player.value(1).Name, game.Code0, game.Code1, match0, match1);
        AddChatLine(text, "Turn");
        SendData(ChatCommand("Turn", EscapeChat(text)));
        break;
    }
    }
}

bool TForm1::LoadGame(const QString &LoadedFileName) {
    if (sameFile(LoadedFileName, AutosaveFileName()))
        SettleAutosave();
    QList<QByteArray> lines;
    TSavedGame game;
    QString error;
    if (!ReadSavedGameFile(LoadedFileName, Passphrases.SaveStreamPassphrase, Passphrases.SaveLinePassphrase, lines,
                           game, error)) {
        ReportUnloadableGame(LoadedFileName, error);
        return false;
    }
    RebuildFromSavedGame(game);
    return true;
}

// One saved zone back into player p's record d, with its image's layers
// where a window shows the zone.
void TForm1::RestoreSavedZone(qint32 p, qint32 d, const TDeck &from) {
    TDeck &zone = Player[p].Tabletop.Deck[d];
    zone.Tag = from.Tag;
    zone.Name = from.Name;
    zone.View = from.View;
    zone.Owner = p;
    zone.Locked = false;
    zone.Shuffled = false;
    zone.Self.clear();
    TLayeredImage *image = Player[p].Tabletop.Self.value(d);
    if (image)
        image->HelpKeyword = QString::number(p);
    if (!image) {
        // Kept as records only: no window shows this zone.
        for (TCard card : from.Self) {
            card.DefPic = card.Name != ArrowCardName && !CustomPictureExists(card);
            zone.Self.append(card);
        }
        return;
    }
    image->BeginUpdate();
    image->ClearLayers();
    for (const TCard &card : from.Self) {
        if (card.Name == ArrowCardName) {
            // The arrow's record keeps layer i on card i; it draws nothing itself.
            AddCard(zone, card);
            TLayer layer;
            layer.LayerOptions |= CARD_LAYERTYPE;
            layer.Visible = false;
            image->InsertLayer(image->LayerCount(), layer);
            continue;
        }
        RestoreSavedCard(image, zone, card);
    }
    image->EndUpdate();
    // The file keeps the places of a pile's cards, not its window's
    // width: the window fits the columns again, on both tables alike,
    // so that closing up a column later never takes it below zero.
    if (d >= ZoneGraveyard && d <= ZoneLibrary && !zone.Self.isEmpty()) {
        const qint32 width = PileWidthFor(zone.Self);
        SetPileWidth(image, width, width);
    }
}

// One saved card onto a shown zone: built as a new card would be, then given
// the file's texts.
void TForm1::RestoreSavedCard(TLayeredImage *image, TDeck &zone, const TCard &card) {
    CreateCard(image, card.X, card.Y, card.Name, card.UniqueID, card.Turned, card.Flipped, card.Counters, card.Owner,
               zone, card.Untaps, card.CardSet, card.Controller, card.Color, card.Points, card.Attacking,
               card.Transform, card.Note);
    if (zone.Self.isEmpty())
        return;
    // The file's texts hold, not the database's (tokens, changed cards).
    TCard &placed = zone.Self.last();
    const bool differs = placed.Text != card.Text || placed.Cost != card.Cost || placed.Kind != card.Kind ||
                         placed.Color != card.Color || placed.Counters != card.Counters;
    placed.Text = card.Text;
    placed.Cost = card.Cost;
    placed.Kind = card.Kind;
    // A colour other than the card database's was set with
    // "Change Color": the card shows that colour's picture again.
    const bool recoloured = CardColors().contains(card.Color) && placed.Color.trimmed() != card.Color.trimmed();
    placed.Color = card.Color;
    placed.Counters = card.Counters;
    if (recoloured)
        GiveColorPicture(placed);
    if (differs || recoloured)
        UpdateCard(image, zone, card.UniqueID);
}

// The life, poison and hand counts of the restored table on their labels.
void TForm1::ShowRestoredCounts() {
    const TPlayer &own = Player[PlayerNumber];
    const TPlayer &opponent = Player[OpponentNumber];
    lboHand->setText(QString::number(opponent.Tabletop.Deck[ZoneHand].Self.size()));
    // The labels always read the loaded counts, a count below zero too; the
    // icons show from the first counter on.
    lbiPoison->setText(QString::number(own.Poison));
    lboPoison->setText(QString::number(opponent.Poison));
    if (own.Poison > 0) {
        iPoison->show();
        lbiPoison->show();
    }
    if (opponent.Poison > 0) {
        oPoison->show();
        lboPoison->show();
        FormResize();
    }
    lbiLife->setText(QString::number(own.Life));
    lboLife->setText(QString::number(opponent.Life));
    for (QLabel *label : {lbiLife, lboLife, lbiPoison, lboPoison, lboHand})
        label->adjustSize();
    ttHand->update();
    ttNet1->update();
    TurnShape->setVisible(own.Turn);
}

void TForm1::RebuildFromSavedGame(const TSavedGame &game) {
    if (!ReplayingJournal) {
        // The autosave's own game again keeps its place; any other game puts
        // the last one aside at its first autosave.
        QByteArray autosaved, secret;
        QString other;
        NewTableGame(!game.GameIdentity.isEmpty() && AutosavedGameIdentity(autosaved, secret, other) &&
                     autosaved == game.GameIdentity);
    }
    RebuildTable(game);
    // A game both tables play now is autosaved at once: a table started
    // again finds this game, not the one before it.
    if (!ReplayingJournal && !ViewingLoadedGame && LinkWatch->InGame())
        WriteAutosave();
}

void TForm1::RebuildTable(const TSavedGame &game) {
    // Nothing else runs on the table while it is rebuilt: received commands
    // wait in the buffer, and no events are processed on the way.
    struct TLoading {
        TForm1 &f;
        bool sound;
        explicit TLoading(TForm1 &form) : f(form), sound(form.SoundEnabled) {
            f.LoadingSavedGame = true;
            f.SoundEnabled = false;
            f.LoadAnswers->Clear();
        }
        ~TLoading() {
            f.SoundEnabled = sound;
            f.LoadingSavedGame = false;
            f.LoadAnswers->Clear();
        }
    } loading(*this);
    // A rubber band being drawn loses its markers with the old zones.
    ProcessingRect = false;

    Action1->menuAction()->setVisible(true);
    View1->menuAction()->setVisible(true);
    Show1->menuAction()->setVisible(true);
    Connection1->menuAction()->setVisible(true);

    // The loading side takes the seat of the file; the reset binds the
    // images of that seat.
    PlayerNumber = game.SaverNumber;
    InitializeAll();
    // The game the file holds is the game this table plays now (a file
    // read here; one received from the other table carries no secret).
    if (!game.GameIdentity.isEmpty() && !game.SeatSecret.isEmpty()) {
        GameIdentity = game.GameIdentity;
        SeatSecret = game.SeatSecret;
        LinkWatch->GameAdopted();
    }
    Player[0].SecurityCode = game.Code0;
    Player[1].SecurityCode = game.Code1;
    // The phase before the cards: its replay removes every arrow, and the
    // saved arrows are yet to come. A name the current phase bar does not
    // know is passed over.
    CurrentPhase = QStringLiteral("None");
    if (game.PhaseName != "None")
        for (TImageControl *button : PhaseList)
            if (button->objectName() == "bi" + game.PhaseName) {
                ShowLoadedPhase(button);
                break;
            }
    for (const QString &line : game.ChatLines)
        if (line != BlankChatLine)
            AddChatLine(line, "Comment");
    Turn = game.Turn;
    Player[PlayerNumber].Tabletop.Self[ZoneBar] = ButtonBar;
    ButtonBar->HelpKeyword = QString::number(PlayerNumber);

    // Only a token's maker has its card file on disk: both tables take the
    // tokens' texts from the game, so that a token moved later reads alike.
    TokenCards.insert(SavedTokenCards(game));
    for (qint32 p = 0; p < game.Players.size() && p < Player.size(); ++p) {
        const TSavedPlayer &saved = game.Players[p];
        Player[p].Name = saved.Name;
        Player[p].Life = saved.Life;
        Player[p].Poison = saved.Poison;
        Player[p].Turn = saved.Turn;
        for (qint32 d = 0; d < saved.Zones.size() && d < ZoneCount; ++d)
            RestoreSavedZone(p, d, saved.Zones[d]);
    }
    ShowRestoredCounts();
    UpdateDeckLabels();

    // Commands that arrived during the rebuild are worked off next.
    QTimer::singleShot(0, this, [this] {
        if (!SocketCommunications.isEmpty())
            TessaroldeCommand(QByteArray());
    });
}
