// The Options menu: the check-mark toggles stored in the settings file, the
// card gloss, the custom pictures folder and the player's name, with the
// replay of the other player's name.
#include "core/CardRules.h"
#include "core/Protocol.h"
#include "core/Strings.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "lobby/ui/ircChat.h"
#include "platform/Compat.h"
#include "platform/DataFolder.h"
#include "platform/IniFile.h"
#include "platform/ui/Prompts.h"
#include "session/ui/GameSockets.h"
#include "settings/GameSettings.h"
#include "settings/ui/Macros.h"

#include <QAction>
#include <QDir>
#include <QListWidget>

namespace {

void storeCheckMark(const QString &iniFile, const char *key, const QAction *item) {
    TIniFile(iniFile).WriteString("Settings", QLatin1String(key), BoolToStr(item->isChecked()));
}

} // namespace

void TForm1::ConnectSettingsMenus() {
    const struct {
        QAction *item;
        void (TForm1::*handler)();
    } handlers[] = {
        {SnaptoGrid, &TForm1::SnaptoGridClick},
        {miAutoarrangeHand, &TForm1::miAutoarrangeHandClick},
        {miMuteSounds, &TForm1::miMuteSoundsClick},
        {cbLoadPictures, &TForm1::cbLoadPicturesClick},
        {miWorkstationPictures, &TForm1::miWorkstationPicturesClick},
        {miCardGloss, &TForm1::miCardGlossClick},
        {miPicturesDirectory, &TForm1::miPicturesDirectoryClick},
        {miSetName, &TForm1::SetName1Click},
        {miClearLog, &TForm1::ClearLogFile1Click},
        {SetMacros1, &TForm1::SetMacros1Click},
    };
    for (const auto &h : handlers) {
        auto handler = h.handler;
        connect(h.item, &QAction::triggered, this,
                [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    }
    for (QAction *item : MacroItems())
        connect(item, &QAction::triggered, this, [this, item] { Guarded([this, item] { M1Click(item); }); });
}

void TForm1::SnaptoGridClick() {
    storeCheckMark(SettingsFileName(), "SnapToGrid", SnaptoGrid);
}

void TForm1::miAutoarrangeHandClick() {
    storeCheckMark(SettingsFileName(), "AutoarrangeHand", miAutoarrangeHand);
}

void TForm1::miMuteSoundsClick() {
    SoundEnabled = !miMuteSounds->isChecked();
    storeCheckMark(SettingsFileName(), "MuteSounds", miMuteSounds);
}

// The cards on the table and the preview show the pictures the options now
// give them, and a Status line says what changed: the option shows at once,
// not only on cards drawn later.
static void showPictureOption(TForm1 &f, const QString &option, bool on) {
    const int changed = f.RefreshCardPictures();
    f.RedrawPreview();
    const QString state = option + (on ? " is on: " : " is off: ");
    QString line;
    if (changed > 0)
        line = state + QString::number(changed) +
               (changed == 1 ? " card changed its picture." : " cards changed their pictures.");
    else
        line = state + "no card on the table has a picture of its own in " +
               QDir::toNativeSeparators(f.CustomPicturesDirectory) + ".";
    f.AddChatLine(line, "Status");
}

void TForm1::cbLoadPicturesClick() {
    storeCheckMark(SettingsFileName(), "UseCustomPictures", cbLoadPictures);
    showPictureOption(*this, "Use Custom Pictures", cbLoadPictures->isChecked());
}

void TForm1::miWorkstationPicturesClick() {
    storeCheckMark(SettingsFileName(), "UseMagicWorkstationPictures", miWorkstationPictures);
    showPictureOption(*this, "Use Magic Workstation Pictures", miWorkstationPictures->isChecked());
}

void TForm1::miCardGlossClick() {
    TNumberQuestion question;
    question.Caption = "Card Gloss";
    question.Prompt = "How much card gloss would you like, between 0 and 100?";
    question.What = "Card gloss";
    question.Kept = "the card gloss stays at " + QString::number(GlossLevel);
    // The range the question names: what is stored is what was asked for.
    question.Low = 0;
    question.High = 100;
    qint32 level = 0;
    QString shown;
    if (!AskWholeNumber(question, level, shown))
        return;
    GlossLevel = level;
    TIniFile(SettingsFileName()).WriteInteger("Settings", "CardGlossLevel", GlossLevel);
    // The card in the preview shows the new gloss at once.
    RedrawPreview();
}

void TForm1::miPicturesDirectoryClick() {
    const QString folder =
        App.Prompts.FolderName(this, "Change Pictures Directory", NearestExistingFolder(CustomPicturesDirectory));
    if (folder.isEmpty())
        return;
    TIniFile(SettingsFileName()).WriteString(GameName, kPicturesKey, folder);
    CustomPicturesDirectory = folder + "/";
}

void TForm1::SetName1Click() {
    QString name;
    if (!App.Prompts.InputQuery(this, "Set Name", "Enter your name.", name))
        return;
    if (name.isEmpty())
        name = "Unnamed Player";
    // "|" ends a field of every command that carries the name, ":" an entry
    // of the player list; a saved game holds the name.
    if (name.contains('|')) {
        App.Prompts.ShowMessage(this, "A name cannot contain \"|\".");
        return;
    }
    if (const QString problem = PlayerNameProblem(name); !problem.isEmpty()) {
        QString text = problem;
        text[0] = text[0].toUpper();
        App.Prompts.ShowMessage(this, text + ".");
        return;
    }
    const int opponent = PlayerLimit - 1 - PlayerNumber;
    if (opponent >= 0 && opponent < Player.size() && opponent != PlayerNumber && Player[opponent].Name == name)
        return;
    if (PlayerNumber < 0 || PlayerNumber >= Player.size())
        return;
    const QString old = Player[PlayerNumber].Name;
    Player[PlayerNumber].Name = name;
    TIniFile(SettingsFileName()).WriteString("Settings", "Name", name);
    if (auto *players = App.Form2->findChild<QListWidget *>("lbPlayers"))
        if (players->count() > 1 && PlayerNumber < players->count())
            players->item(PlayerNumber)->setText(name);
    // The peer takes the new name without a line of its own: its "SetName"
    // line says the player has connected, and the chat line below tells the
    // rename. Every copy knows "SetNameSilent".
    if (GameLinkUp(*this))
        SendData(PeerCommand({"SetNameSilent", PlayerNumber, name}));
    SendAndShowLine(old + " changes name to " + name + ".", "Status");
    if (App.xmppChatForm)
        App.xmppChatForm->IrcSetNick(name);
}

void TForm1::ClearLogFile1Click() {
    if (App.Prompts.AskYesNo(this, "Clear Log File",
                             "Start the game log afresh? Everything it holds so far is lost.") != TPrompts::Answer::Yes)
        return;
    // From now on the log is a fresh gamelog.txt, whichever file was open.
    LogFile.OpenEmpty(UserFolder, Passphrases.GameLogPassphrase);
    const QString name = Player.isEmpty() ? MyName : Player[PlayerNumber].Name;
    AddChatLine(name + " clears their log file.", "Status");
    SendData(ChatCommand("Status", name + " clears their log file."));
    LogFile.WriteStamp();
}

namespace {
void setName(TForm1 &f, const QStringList &F, bool announce) {
    const qint32 player = f.FieldPlayer(F, 1);
    const QString name = TForm1::Field(F, 2);
    // The other table names its own player only.
    if (player == f.PlayerNumber)
        throw EDroppedCommand(
            QString("Ignored \"%1\" from the other player: it names only its own player.").arg(F[0]).toStdString());
    // A name a saved game could not hold back would make every save fail.
    if (const QString problem = PlayerNameProblem(name); !problem.isEmpty())
        throw EDroppedCommand(QString("Ignored \"%1\" from the other player: %2.").arg(F[0], problem).toStdString());
    if (F[1] == "1") {
        if (f.PlayerList.size() < 2)
            throw EConvertError("List index (1) out of bounds");
        // In a relayed game the list holds the central server's addresses,
        // which a new display name must not replace.
        if (!f.ServerBasedGame)
            f.PlayerList[1] = name;
    }
    if (announce)
        f.AddChatLine(name + " has connected" + ".", "Game");
    f.Player[player].Name = name;
}
} // namespace

void TForm1::ReceiveSetName(const QStringList &F) {
    setName(*this, F, true);
}

void TForm1::ReceiveSetNameSilent(const QStringList &F) {
    setName(*this, F, false);
}
