// The table reset: empty zones, fresh player records, icons and settings. It
// binds the zone windows' images to the player records, so it sits above them.
#include "actions/ui/zones/ExileViewer.h"
#include "actions/ui/zones/GraveyardViewer.h"
#include "actions/ui/zones/LibraryViewer.h"
#include "actions/ui/zones/OpponentExileViewer.h"
#include "actions/ui/zones/OpponentGraveyardViewer.h"
#include "actions/ui/zones/OpponentHandViewer.h"
#include "actions/ui/zones/OpponentLibraryViewer.h"
#include "actions/ui/zones/OpponentSideboardViewer.h"
#include "actions/ui/zones/SideboardViewer.h"
#include "connection/PlayerList.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/CommandLine.h"
#include "platform/IniFile.h"
#include "platform/SystemUser.h"
#include "platform/ui/ImageControl.h"
#include "platform/ui/LayeredImage.h"
#include "saves/AutosaveWriter.h"
#include "tableview/CardBitmapCache.h"

#include <QAction>
#include <QHash>
#include <QImage>
#include <QLabel>

// Lists the images of both players' zones in no zone order, so an index here is not a zone number.
// The viewers' images are reached through App, so the zone windows must be built before this is
// called.
QList<TLayeredImage *> TForm1::ZoneImages() const {
    return {Image32,
            ttNet1,
            ttHand,
            App.formoHand->ttoHand,
            App.formLibrary->ttLibrary,
            App.formoLibrary->ttoLibrary,
            App.formGrave->ttGrave,
            App.formoGrave->ttoGrave,
            App.formSideboard->ttSideboard,
            App.formoSideboard->ttoSideboard,
            App.formExile->ttExile,
            App.formoExile->ttoExile};
}

// Puts the table back to its start. The order matters: the waiting autosave is written while the
// old table still stands, the images are emptied, the player records are reset, and only then are
// names and images written into the new records. FormShow runs it, so it must work both on a fresh
// window and on a used one.
void TForm1::InitializeAll() {
    // An autosave still waiting holds the table about to go: it is written.
    Autosaver->Flush();
    TableFullSaid = false;
    Phase = TPhase::PassTurn;
    MorphList.clear();
    ReportedCardFiles.clear();
    // Emptied before ResetPlayerRecords, so that no image still shows layers for cards whose
    // records are gone.
    for (TLayeredImage *image : ZoneImages())
        image->ClearLayers();

    const QString icons = DataPath("Icons\\" + IconSet + "\\");
    const struct {
        TImageControl *icon;
        const char *file;
        TCountLabel *label;
        const char *text;
        bool hideLabel;
    } hud[] = {
        {iLife, "iLife.png", lbiLife, "20", false},
        {iPoison, "iPoison.png", lbiPoison, "0", true},
        {oLife, "oLife.png", lboLife, "20", false},
        {oPoison, "iPoison.png", lboPoison, "0", true},
        {oHand, "oHand.png", lboHand, "0", false},
        {oGraveyard, "iGrave.png", nullptr, nullptr, false},
        {oLibraryImage, "iLibrary.png", nullptr, nullptr, false},
        {oExileImage, "iExile.png", nullptr, nullptr, false},
        {iGrave, "iGrave.png", nullptr, nullptr, false},
        {iLibrary, "iLibrary.png", nullptr, nullptr, false},
        {iExile, "iExile.png", nullptr, nullptr, false},
        {iSideboard, "iSideboard.png", nullptr, nullptr, false},
    };
    // Both sides show some of the same icons: each file is read once.
    QHash<QString, QImage> loaded;
    // The file name is the key, so iGrave.png, used by oGraveyard and iGrave, comes from disk
    // once. A picture that could not be read is kept under its key too and is not tried again for
    // the second icon.
    for (const auto &row : hud) {
        const QString file = icons + QLatin1String(row.file);
        if (!loaded.contains(file))
            loaded.insert(file, ReadPicture(file));
        row.icon->SetPicture(loaded.value(file));
        if (!row.label)
            continue;
        row.label->setText(QLatin1String(row.text));
        // Hides the poison icons together with their labels, as both players start with a count of
        // 0. The flag counts only for rows with a label, since rows without one have already been
        // skipped.
        if (row.hideLabel) {
            row.icon->hide();
            row.label->hide();
        }
    }

    Turn = 0;
    Passed = true;
    // No phase of a game shown before (one opened for viewing among them)
    // stays lit: the other table starts from none.
    if (CurrentPhase != QLatin1String("None") ||
        std::any_of(PhaseList.cbegin(), PhaseList.cend(), [](const TImageControl *b) { return b->Tag != 0; }))
        ResetPhaseBar();

    // These numbers index Tabletop.Deck and match the positions in the image lists bound below: 0
    // hand, 3 graveyard, 4 exile, 5 sideboard, 6 library. oHandMouseMove looks a zone up by this
    // Tag, so a change here must be made in those lists as well.
    iGrave->Tag = 3;
    iExile->Tag = 4;
    iSideboard->Tag = 5;
    iLibrary->Tag = 6;
    oGraveyard->Tag = 3;
    oLibraryImage->Tag = 6;
    oExileImage->Tag = 4;
    ttHand->Tag = 0;
    Image32->Tag = 1;
    ButtonBar->Tag = 2;
    ttNet1->Tag = 7;
    App.formGrave->ttGrave->Tag = 3;
    App.formExile->ttExile->Tag = 4;
    App.formSideboard->ttSideboard->Tag = 5;
    App.formLibrary->ttLibrary->Tag = 6;

    // Must run before the name and the image lists are stored in Player further down, or the reset
    // would come after them.
    ResetPlayerRecords();
    BetterRandomize();

    {
        const TIniFile ini = TIniFile(SettingsFileName()).Snapshot();
        // A player who has not chosen a name is known by the lobby account,
        // or else by the name used on this computer; the same for the whole run.
        if (MyName.isEmpty())
            MyName = DefaultPlayerName(ini.ReadString("Settings", "Username", ""), SystemUserName());
        // A stored name wins; MyName only fills in when the settings hold none.
        Player[PlayerNumber].Name = ini.ReadString("Settings", "Name", MyName);
        // On a developer's machine FormDestroy writes this number back raised by one once it is
        // above 7000.
        BuildNumber = ini.ReadInteger("Settings", "Build", 1135);
        const bool mute = ini.ReadBool("Settings", "MuteSounds", false);
        SoundEnabled = !mute;
        miMuteSounds->setChecked(mute);
        miAutoarrangeHand->setChecked(ini.ReadBool("Settings", "AutoarrangeHand", true));
        SnaptoGrid->setChecked(ini.ReadBool("Settings", "SnapToGrid", true));
        miShowLayers->setChecked(ini.ReadBool("Debug", "ShowLayerNumber", false));
        cbLoadPictures->setChecked(ini.ReadBool("Settings", "UseCustomPictures", true));
        miWorkstationPictures->setChecked(ini.ReadBool("Settings", "UseMagicWorkstationPictures", false));
        // The version --version and the packages give; the build number is
        // the lobby's business.
        setWindowTitle("Tessarolde " + ProgramVersion());
    }

    // The card list, the drawn bitmaps and the names are dropped together, so the next game does
    // not start with entries from the table before.
    CardList.clear();
    BitmapCache->Clear();
    CardNames = QStringList();

    BAShadow = ReadPicture(DataPath("Other\\Alpha.jpg"));
    BANormal = ReadPicture(DataPath("Other\\Normal.jpg"));

    // A reference, so the assignment fills the player's record itself. Each position is a zone
    // number: ttHand stands at 0 and ttLibrary at 6. Position 2 has no image and stays null.
    QList<TLayeredImage *> &mine = Player[PlayerNumber].Tabletop.Self;
    mine = {ttHand,
            Image32,
            nullptr,
            App.formGrave->ttGrave,
            App.formExile->ttExile,
            App.formSideboard->ttSideboard,
            App.formLibrary->ttLibrary,
            ttNet1};
    // There are two players, numbered 0 and 1, so the opponent is the other number. It has to be
    // set before the next line uses it as an index.
    OpponentNumber = PlayerNumber == 0 ? 1 : 0;
    // Same zone order as the own list, but 1 and 7 are null as well: Image32 and ttNet1 are
    // entered in the own list only. Code that takes an image from here has to test it for null.
    Player[OpponentNumber].Tabletop.Self = {App.formoHand->ttoHand,
                                            nullptr,
                                            nullptr,
                                            App.formoGrave->ttoGrave,
                                            App.formoExile->ttoExile,
                                            App.formoSideboard->ttoSideboard,
                                            App.formoLibrary->ttoLibrary,
                                            nullptr};

    // HelpKeyword carries the number of the player who owns the zone, as text. If PlayerNumber is
    // 1, the own icons get "1" and the opponent's "0". It is set at each reset because it follows
    // PlayerNumber.
    const QString me = QString::number(PlayerNumber);
    const QString them = QString::number(OpponentNumber);
    iGrave->HelpKeyword = me;
    iExile->HelpKeyword = me;
    iSideboard->HelpKeyword = me;
    iLibrary->HelpKeyword = me;
    oGraveyard->HelpKeyword = them;
    oLibraryImage->HelpKeyword = them;
    oExileImage->HelpKeyword = them;
    App.formoHand->ttoHand->HelpKeyword = them;
}
