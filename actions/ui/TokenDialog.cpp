// The token dialog: a token described, remembered for next time and put on
// the table; the replay of the other table's tokens.
#include "TokenDialog.h"
#include "actions/Tokens.h"
#include "core/CardRules.h"
#include "core/Protocol.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "decks/CardDatabase.h"
#include "platform/Compat.h"
#include "platform/IniFile.h"
#include "platform/ui/LayeredImage.h"
#include "platform/ui/Prompts.h"

#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// FormShow reads this section of the settings and bCreateClick writes it, so the key names in the
// two must match.
const QString kSection = QStringLiteral("Tokens");
}

// Lays the form out from top to bottom, with top as the running position: the order of the calls
// is the order on the screen. The texts set here are replaced by FormShow when the dialog is
// shown.
TForm6::TForm6(TInstance &app) : TForm(app, "Form6", "Create a Token", 320, 320) {
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(320, 320);
    int top = 12;
    // One call makes the caption and the field; the caption comes back through the reference to
    // its member pointer. A row moves top on by its height and 10, so the first takes it from 12
    // to 44.
    const auto row = [this, &top](const char *label, const char *name, QLabel *&caption, int height) {
        caption = new QLabel(label, this);
        caption->setGeometry(12, top + 3, 70, 18);
        auto *edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setGeometry(88, top, 220, height);
        edit->setAlignment(Qt::AlignLeft | (height > 22 ? Qt::AlignTop : Qt::AlignVCenter));
        top += height + 10;
        return edit;
    };
    ebName = row("Name", "ebName", lName, 22);
    ebName->setText("Untitled");
    ebCC = row("CC", "ebCC", lCC, 22);
    ebCC->setText("0");

    lColor = new QLabel("Color", this);
    lColor->setGeometry(12, top + 3, 70, 18);
    cbColor = new QComboBox(this);
    cbColor->setObjectName("cbColor");
    cbColor->setEditable(true);
    // Keeps typed colours out of the list, so the index saved in the settings goes on meaning the
    // same item of TokenColorItems.
    cbColor->setInsertPolicy(QComboBox::NoInsert);
    cbColor->addItems(TokenColorItems());
    cbColor->completer()->setCompletionMode(QCompleter::InlineCompletion);
    cbColor->setGeometry(88, top, 220, 22);
    cbColor->setCurrentIndex(0);
    // The same step as row makes for a field 22 high.
    top += 32;

    ebType = row("Type", "ebType", lType, 22);
    ebType->setText("Creature");
    ebText = row("Text", "ebText", lText, 41);
    ebPT = row("P/T", "ebPT", lPT, 22);
    ebCopies = row("Copies", "ebCopies", lCopies, 22);

    bCreate = new QPushButton("Create", this);
    bCreate->setObjectName("bCreate");
    bCreate->setGeometry(88, top + 4, 100, 28);
    bCreate->setDefault(true);
    bCreate->setAutoDefault(true);
    bCancel = new QPushButton("Cancel", this);
    bCancel->setObjectName("bCancel");
    bCancel->setGeometry(208, top + 4, 100, 28);
    connect(bCreate, &QPushButton::clicked, this, [this] { App.Form1->Guarded([this] { bCreateClick(); }); });
    connect(bCancel, &QPushButton::clicked, this, [this] { App.Form1->Guarded([this] { bCancelClick(); }); });
    // Enter in any field creates, as the dialog's default button.
    for (QLineEdit *edit : {ebName, ebCC, ebType, ebText, ebPT, ebCopies})
        connect(edit, &QLineEdit::returnPressed, bCreate, &QPushButton::click);
    FormCreate();
}

// Nothing to do once: the fields are filled at each show.
void TForm6::FormCreate() {}

void TForm6::showEvent(QShowEvent *event) {
    TForm::showEvent(event);
    move(App.Form1->frameGeometry().center() - rect().center());
    // Reloads the fields from the settings, so edits left behind by a cancelled dialog are gone at
    // the next show.
    FormShow();
    ebName->setFocus();
}

void TForm6::FormShow() {
    const TIniFile ini(App.Form1->SettingsFileName());
    ebName->setText(ini.ReadString(kSection, "Name", "Unnamed"));
    ebCC->setText(ini.ReadString(kSection, "CC", "0"));
    ebText->setText(ini.ReadString(kSection, "Text", ""));
    // The colour is kept as an item index. Text that is no number gives 0, "Artifact"; a saved -1
    // selects no item and leaves the box empty, which TokenColor turns into "Colorless".
    cbColor->setCurrentIndex(StrToIntDef(ini.ReadString(kSection, "Color", "0"), 0));
    ebPT->setText(ini.ReadString(kSection, "PT", "1/1"));
    ebType->setText(ini.ReadString(kSection, "Type", "Creature"));
    ebCopies->setText(ini.ReadString(kSection, "Copies", "1"));
}

// Returns the first reason against the token as a message, or an empty text. The typed texts are
// tested before the card database is asked, and nothing is changed, so bCreateClick can call it
// before it makes the first copy.
QString TForm6::TokenProblem() const {
    const QString name = ebName->text();
    const QString problem = TokenNameProblem(name);
    if (!problem.isEmpty())
        return problem;
    // These texts travel as fields of the CreateToken command, where a "|" would end one early and
    // shift those behind it.
    for (const QString &text :
         {name, ebCC->text(), cbColor->currentText(), ebType->text(), ebPT->text(), ebText->text()})
        if (text.contains('|'))
            return "A token's texts cannot hold \"|\".";
    // A trial card with the texts bCreateClick will use, so that CardRecordProblem judges the
    // token as it would be made. A text added there belongs here too.
    TCard token;
    token.Name = name;
    token.Cost = ebCC->text();
    token.Color = TokenColor(cbColor->currentText());
    token.Kind = ebType->text();
    token.Points = ebPT->text();
    token.Text = ebText->text();
    token.CardSet = "TK";
    token.Owner = App.Form1->PlayerNumber;
    token.Controller = std::uint8_t(App.Form1->PlayerNumber);
    const QString record = CardRecordProblem(token);
    if (!record.isEmpty())
        return "The token cannot be made: " + record + ".";
    // A real card's file stays as it is; only a token's own file is rewritten.
    const TGameFolder game = App.Form1->CurrentGameFolder();
    // A file whose "Sets" entry is "TK" counts as a token's own, so the same token can be made
    // again later. The entry is read only when the file exists.
    if (CardFileExists(game, name) && GetCardInfo(game, name, "Sets").trimmed() != "TK")
        return "\"" + name + "\" is a card of the card database. Give the token another name.";
    return QString();
}

// Checks the form once, then finishes each copy before starting the next: number, room, card file,
// settings, table, command to the peer. A stop halfway therefore leaves only whole tokens, known
// to both sides.
void TForm6::bCreateClick() {
    TForm1 &f = *App.Form1;
    // Text that is no number ends here with the conversion error; the dialog stays.
    const qint32 copies = StrToInt(ebCopies->text());
    if (copies > MaxTokenCopies) {
        App.Prompts.ShowMessage(this, "At most " + QString::number(MaxTokenCopies) +
                                          " copies of a token can be made at once.");
        return;
    }
    // With 0 or fewer copies both this check and the loop are skipped, and the dialog just closes.
    if (copies >= 1) {
        const QString problem = TokenProblem();
        if (!problem.isEmpty()) {
            App.Prompts.ShowMessage(this, problem);
            return;
        }
    }
    const TGameFolder game = f.CurrentGameFolder();
    for (qint32 i = 1; i <= copies; ++i) {
        const QString name = ebName->text();
        const QString cost = ebCC->text();
        const QString color = TokenColor(cbColor->currentText());
        const QString kind = ebType->text();
        const QString points = ebPT->text();
        const QString text = ebText->text();
        TCard token;
        token.Name = name;
        token.Cost = cost;
        token.Color = color;
        token.Kind = kind;
        token.Points = points;
        token.Text = text;
        token.CardSet = "TK";
        const qint32 id = f.NewCreatedID();
        // 0 means that no number was free. break still reaches hide(), unlike the failed file
        // write below, which returns and keeps the dialog open.
        if (id == 0) {
            f.TellUser(NoFreeCardNumberText);
            break;
        }
        // The copies made so far stay; the table's budget says why no more come.
        if (!f.TableHasRoom(CardLoad(token)))
            break;
        // The file comes before the table and the peer: if it cannot be written, this copy is
        // neither placed nor announced.
        QString error;
        if (!WriteTokenCardFile(game, name, color, cost, kind, points, text, &error)) {
            // Tokens already made stay; the dialog stays open.
            App.Prompts.ShowMessage(this, error);
            return;
        }
        // Saved only after the card file was written, so a token that failed is not the one
        // remembered.
        TIniFile ini(f.SettingsFileName());
        ini.WriteString(kSection, "Name", name);
        ini.WriteString(kSection, "CC", cost);
        ini.WriteString(kSection, "Text", text);
        // MatchFixedString ignores case: a typed "red" is saved as 4, the index of "Red", and a
        // colour outside the list as -1.
        ini.WriteString(kSection, "Color",
                        QString::number(cbColor->findText(cbColor->currentText(), Qt::MatchFixedString)));
        ini.WriteString(kSection, "PT", points);
        ini.WriteString(kSection, "Type", kind);
        ini.WriteString(kSection, "Copies", ebCopies->text());

        // Each copy lies 10 to the right of and 20 below the one before, so the copies do not
        // cover each other fully. On an 800 x 600 image the first is at 410, 320 and the second at
        // 420, 340.
        const qint32 x = f.Image32->width() / 2 + 10 * i;
        const qint32 y = f.Image32->height() / 2 + 20 * i;
        TDeck &table = f.Player[f.PlayerNumber].Tabletop.Deck[ZoneTable];
        f.CreateToken(f.Image32, x, y, name, cost, color, kind, points, text, id, false, false, true, QString(),
                      f.PlayerNumber, table);
        const QString line = f.Player[f.PlayerNumber].Name + " creates " + name + ".";
        f.SendAndShowLine(line, "Game");
        // Not turned, not face down, untaps, owned by the sender.
        f.SendData(PeerCommand({"CreateToken", f.PlayerNumber, ZoneTable, x, y, name, cost, color, kind, points, text,
                                id, "0", "0", "-1", f.PlayerNumber}));
    }
    hide();
}

// Saves nothing; the settings still hold the last token made.
void TForm6::bCancelClick() {
    hide();
}

// Reads the fields in the order bCreateClick sends them: player 1, zone 2, position 3 and 4, the
// six texts 5 to 10, number 11, three flags 12 to 14, owner 15. Changing the order at one end
// needs the same change at the other.
void TForm1::ReceiveCreateToken(const QStringList &F) {
    const qint32 player = FieldPlayer(F, 1);
    const qint32 zone = FieldZone(F, 2);
    const qint32 x = FieldInt(F, 3);
    const qint32 y = FieldInt(F, 4);
    const qint32 id = FieldInt(F, 11);
    const bool turned = StrToBool(Field(F, 12));
    const bool flipped = StrToBool(Field(F, 13));
    // The sender writes "-1" for yes, matching the true it passes to its own CreateToken.
    const bool untaps = StrToBool(Field(F, 14));
    const qint32 owner = FieldInt(F, 15);
    // This record serves the checks and the load count; CreateToken below is given the single
    // fields.
    TCard token;
    token.Name = Field(F, 5);
    token.Cost = Field(F, 6);
    token.Color = Field(F, 7);
    token.Kind = Field(F, 8);
    token.Points = Field(F, 9);
    token.Text = Field(F, 10);
    token.CardSet = "TK";
    token.Owner = owner;
    // The controller has 8 bits. An owner other than 0 or 1 becomes 255 instead of being cut down,
    // as 256 would turn into 0 and pass for the first player.
    token.Controller = std::uint8_t(owner < 0 || owner > 1 ? 255 : owner);
    token.X = x;
    token.Y = y;
    token.UniqueID = id;
    // All the tests come before CreateToken, so a command refused by any of them puts no token on
    // the table.
    RequireAcceptableCard(F, token);
    // From here on t is the zone's number on this side; the message below quotes the number as it
    // was sent.
    const qint32 t = DefineNetworkedTabletops(zone, player);
    // A zone that exists but has no image also gives null and is refused. Only after this test is
    // Deck indexed with t.
    TLayeredImage *image = ZoneExists(PlayerNumber, t) ? Player[PlayerNumber].Tabletop.Self.value(t) : nullptr;
    if (!image)
        throw EDroppedCommand(QString("Ignored \"CreateToken\" from the other player: zone %1 has no table here.")
                                  .arg(zone)
                                  .toStdString());
    RequireRoom(F, Player[PlayerNumber].Tabletop.Deck[t], 1);
    // The same budget as for the user's own tokens, but here a full table ends the command without
    // an exception.
    if (!TableHasRoom(CardLoad(token)))
        return;
    CreateToken(image, x, y, Field(F, 5), Field(F, 6), Field(F, 7), Field(F, 8), Field(F, 9), Field(F, 10), id, turned,
                flipped, untaps, QString(), owner, Player[PlayerNumber].Tabletop.Deck[t]);
}
