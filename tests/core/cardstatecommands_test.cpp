// The other table's card-state, view and player commands replayed here.
#include "actions/ui/zones/OpponentGraveyardViewer.h"
#include "actions/ui/zones/OpponentHandViewer.h"
#include "actions/ui/zones/OpponentLibraryViewer.h"
#include "actions/ui/zones/OpponentSideboardViewer.h"
#include "core/Protocol.h"
#include "platform/ui/ImageControl.h"
#include "tests/actions/CardStateFixture.h"

#include <QBuffer>
#include <QLabel>

namespace {

// Feeds framed commands to the main form as if the peer had sent them, then checks the cards,
// players, labels, viewers and chat. SetUp gives every test one card per side. Zones arrive as the
// sender numbers them, so its zone 1 is zone 7 here and its zone 7 is zone 1 here. Rows within a
// test run in order on the same table, so a row may depend on the state the previous one left.
struct Replays : CardStateFixture {
    int packet = 0;
    // The counter rises before use, so the first frame of each test is number 1 and every later
    // one is one higher.
    void receive(const QByteArray &command) { f->TessaroldeCommand(CommandFrame(++packet, command, DefaultPeerKey())); }
    QString inconsistency(const QString &routine) const {
        return "Tessarolde encountered a small bug in " + routine +
               ".  Don't worry; we corrected it for you, so "
               "you're fine.  However, if you can recreate this bug and make this message appear again, let us know "
               "what you did to cause it so we can fix it.  Thanks!";
    }
    void SetUp() override {
        CardStateFixture::SetUp();
        // The peer (player 1) owns a card on its table, zone 7 here; this
        // player's own card lies on zone 1.
        put(200001, 7);
        // The peer controls the card at the start, so the SwitchController rows can be seen moving
        // it to 0 and back to 1.
        card(200001, 7).Owner = card(200001, 7).Controller = 1;
        put(100001, 1);
    }
};

} // namespace

TEST_F(Replays, CardStatePerKeyword) {
    // The fields are keyword, seat, zone, card and value. For TurnCard and Attack, 0 switches the
    // state on and -1 switches it off. SwitchController counts from the sender's side: its 1 makes
    // Controller 0 here, and its 0 makes it 1.
    const struct {
        const char *command;
        std::function<bool(Replays &)> holds;
    } rows[] = {
        {"TurnCard|1|1|200001|0|", [](Replays &r) { return r.card(200001, 7).Turned && r.angle(200001, 7) == 270; }},
        // Tapped again: still 270 degrees, never upside down.
        {"TurnCard|1|1|200001|0|", [](Replays &r) { return r.card(200001, 7).Turned && r.angle(200001, 7) == 270; }},
        {"TurnCard|1|1|200001|-1|", [](Replays &r) { return !r.card(200001, 7).Turned && r.angle(200001, 7) == 0; }},
        {"TurnCard|1|1|200001|-1|", [](Replays &r) { return !r.card(200001, 7).Turned && r.angle(200001, 7) == 0; }},
        // Zone 7 in the sender's view is this player's own table.
        {"TurnCard|1|7|100001|0|", [](Replays &r) { return r.card(100001).Turned && r.angle(100001) == 270; }},
        {"Attack|1|1|200001|0|", [](Replays &r) { return r.card(200001, 7).Attacking; }},
        {"Attack|1|1|200001|-1|", [](Replays &r) { return !r.card(200001, 7).Attacking; }},
        {"UntapsAsNormal|1|1|200001|", [](Replays &r) { return !r.card(200001, 7).Untaps; }},
        {"FlipCard|1|1|200001|", [](Replays &r) { return r.card(200001, 7).Flipped; }},
        {"UnflipCard|1|1|200001|", [](Replays &r) { return !r.card(200001, 7).Flipped; }},
        {"SwitchController|1|1|200001|1|", [](Replays &r) { return r.card(200001, 7).Controller == 0; }},
        {"SwitchController|1|1|200001|0|", [](Replays &r) { return r.card(200001, 7).Controller == 1; }},
        {"SetColor|1|1|200001|Blue|", [](Replays &r) { return r.card(200001, 7).Color == "Blue"; }},
        {"SetCounters|1|1|200001|3|", [](Replays &r) { return r.card(200001, 7).Counters == "3"; }},
        {"SetCounters|1|1|200001||", [](Replays &r) { return r.card(200001, 7).Counters.isEmpty(); }},
        {"SetNote|1|1|200001|watch it|", [](Replays &r) { return r.card(200001, 7).Note == "watch it"; }},
        // A "|" in a note cuts it into fields; the rest is an unused field.
        {"SetNote|1|1|200001|a|b|", [](Replays &r) { return r.card(200001, 7).Note == "a"; }},
        {"SetPT|1|1|200001|4/4|", [](Replays &r) { return r.card(200001, 7).Points == "4/4"; }},
        {"SetSecurityCode|1|-123456|", [](Replays &r) { return r.f->Player[1].SecurityCode == -123456; }},
    };
    for (const auto &r : rows) {
        receive(r.command);
        EXPECT_TRUE(r.holds(*this)) << r.command;
        // Checked after each command rather than once at the end, so a flag left set is reported
        // with the command that left it.
        EXPECT_FALSE(f->ProcessingEffect) << r.command;
    }
    EXPECT_TRUE(t->prompts.Errors.isEmpty());
    // A replay sends nothing back: the log holds only what was received.
    QStringList received;
    for (const auto &r : rows)
        received.append(r.command);
    // The whole log is compared, in order and with repeats, so one extra command sent in answer to
    // any row would fail here.
    EXPECT_EQ(sent(), received);
    t->expectPaired();
}

TEST_F(Replays, MissingCardsAndBadFieldsLeaveTheTableAsItWas) {
    // The two wordings differ only in the mark after "worry". Comparing up to that point pins
    // which of them each keyword uses.
    const QString semicolon = "Don't worry; we";
    const QString comma = "Don't worry, we";
    // Three groups: card 999, which is not on the table; well-formed fields with values outside
    // what is allowed, such as seat 9, zone 12 or a colour that is a path; and fields that cannot
    // be read or are absent. "SetCounters|1|1|200001|" lacks its value and is refused, while the
    // same command with one more "|" carries an empty value and clears the counters.
    const struct {
        const char *command;
        QString line; // the last chat line starts with it; "" = a field that is no number or flag
    } rows[] = {
        {"TurnCard|1|1|999|0|", "Tessarolde encountered a small bug in Communications TurnCard.  " + semicolon},
        {"Attack|1|1|999|0|", "Tessarolde encountered a small bug in UpdateCard.  " + comma},
        {"UntapsAsNormal|1|1|999|", "Tessarolde encountered a small bug in UntapsAsNormal.  " + comma},
        {"FlipCard|1|1|999|", "Tessarolde encountered a small bug in FlipCard.  " + comma},
        {"UnflipCard|1|1|999|", "Tessarolde encountered a small bug in UnflipCard.  " + comma},
        {"SwitchController|1|1|999|0|",
         "Tessarolde encountered a small bug in Communications SwitchController.  " + semicolon},
        {"SetColor|1|1|999|Red|", "Tessarolde encountered a small bug in Communications SetColor.  " + semicolon},
        {"SetCounters|1|1|999|2|", "Tessarolde encountered a small bug in Communications SetCounters.  " + semicolon},
        {"SetNote|1|1|999|x|", "Tessarolde encountered a small bug in Communications SetNote.  " + semicolon},
        {"SetPT|1|1|999|1/1|", "Tessarolde encountered a small bug in Communications SetPT.  " + semicolon},
        {"SetColor|1|1|200001|..\\..\\Other\\Alpha|", "Ignored \"SetColor\" from the other player"},
        {"SetColor|1|1|200001|../../secret|", "Ignored \"SetColor\" from the other player"},
        {"SetColor|1|1|200001|Purple|", "Ignored \"SetColor\" from the other player"},
        {"SwitchController|1|1|200001|5|", "Ignored \"SwitchController\" from the other player"},
        {"SwitchController|1|1|200001|-1|", "Ignored \"SwitchController\" from the other player"},
        {"TurnCard|9|1|200001|0|", "Ignored \"TurnCard\" from the other player"},
        {"SetNote|1|12|200001|x|", "Ignored \"SetNote\" from the other player"},
        {"SetSecurityCode|4|1|", "Ignored \"SetSecurityCode\" from the other player"},
        {"TurnCard|1|1|abc|0|", ""},
        {"TurnCard|1|1|200001|maybe|", ""},
        {"SetCounters|1|1|200001|", ""},
    };
    // A copy taken before the first row. As every row must leave the card equal to it, the rows do
    // not influence one another.
    const TCard before = card(200001, 7);
    const qsizetype pictures = f->CardList.size();
    // Each refusal's own line: none folds into the one before.
    f->RefusalFoldMs = 0;
    for (const auto &r : rows) {
        receive(r.command);
        EXPECT_TRUE(t->prompts.Errors.isEmpty()) << r.command;
        if (r.line.isEmpty()) {
            // Takes the text before the first "|", so "TurnCard|1|1|abc|0|" gives "TurnCard". Only
            // the start of the line is compared, which leaves the sender's name and the reason
            // open.
            const QString keyword = QString(r.command).section('|', 0, 0);
            EXPECT_TRUE(lastLine().startsWith("Ignored \"" + keyword + "\" from ")) << r.command << "\n"
                                                                                    << lastLine().toStdString();
        } else {
            EXPECT_TRUE(lastLine().startsWith(r.line)) << r.command << "\n" << lastLine().toStdString();
        }
        EXPECT_EQ(card(200001, 7), before) << r.command;
        EXPECT_FALSE(f->ProcessingEffect) << r.command;
    }
    EXPECT_EQ(lastLine(), ChatLines(*f).last());
    // A refused colour must not leave a new picture behind in the list either.
    EXPECT_EQ(f->CardList.size(), pictures);
    // The one SetSecurityCode row carries the value 1 for seat 4; it must not end up on the peer's
    // seat instead.
    EXPECT_EQ(f->Player[1].SecurityCode, 0);
    t->expectPaired();
}

TEST_F(Replays, ReceivedColourGetsItsOwnPictureFromTheDefaults) {
    QImage red(80, 111, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    red.save(&buffer, "JPG", 100);
    // The file has to be in place before the command arrives, since the card's new picture comes
    // from it.
    t->temp.write("Games/Magic/Defaults/Red.jpg", bytes);
    put(200002, 7);
    // The premise of the test: both cards start on one shared picture, so recolouring that picture
    // in place would change the other card too.
    ASSERT_EQ(card(200002, 7).PictureIndex, card(200001, 7).PictureIndex);
    // QImage copies on write, so this keeps the old pixels even if the entry in CardList is
    // painted over later.
    const QImage shared = f->CardList[card(200001, 7).PictureIndex];
    receive("SetColor|1|1|200002|Red|");
    // The index is read again after the command, because the card should now point to another
    // entry. The pixel is the middle of the 80 by 111 picture, and the limits of 240 and 20 allow
    // for JPG loss, which rules out an exact comparison.
    const QRgb p = f->CardList[card(200002, 7).PictureIndex].pixel(40, 55);
    EXPECT_GT(qRed(p), 240);
    EXPECT_LT(qGreen(p), 20);
    EXPECT_EQ(f->CardList[card(200001, 7).PictureIndex], shared);
}

TEST_F(Replays, ShowDeckOpensTheOpponentsViewer) {
    const struct {
        const char *command;
        QWidget *viewer;
    } rows[] = {
        {"ShowDeck|1|Tabletop|0|", f->App.formoHand},
        {"ShowDeck|1|Tabletop|5|", f->App.formoSideboard},
        {"ShowDeck|1|Tabletop|6|", f->App.formoLibrary},
    };
    // Runs first, while no viewer has been opened yet. Number 3 opens no window, and the main form
    // is left out of the check.
    receive("ShowDeck|1|Tabletop|3|");
    for (QWidget *w : f->App.Windows())
        if (w != f)
            EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    for (const auto &r : rows) {
        receive(r.command);
        EXPECT_TRUE(r.viewer->isVisible()) << r.command;
        r.viewer->hide();
    }
    // Unlike 3, the number 9 is refused with a line in the chat.
    receive("ShowDeck|1|Tabletop|9|");
    EXPECT_TRUE(lastLine().startsWith("Ignored \"ShowDeck\""));
}

TEST_F(Replays, LifeAndPoisonChangeOnlyTheNamedPlayersLabel) {
    // Both labels start alike, so a value written to the wrong one shows up.
    f->lboLife->setText("20");
    f->lbiLife->setText("20");
    receive("SetLife|7|0|"); // names this player
    EXPECT_EQ(f->Player[0].Life, 7);
    EXPECT_EQ(f->lbiLife->text(), "7");
    EXPECT_EQ(f->lboLife->text(), "20");
    EXPECT_EQ(f->Player[1].Life, 20);
    receive("SetPoison|3|0|");
    EXPECT_EQ(f->Player[0].Poison, 3);
    EXPECT_EQ(f->lbiPoison->text(), "3");
    // isHidden tells whether the widget itself was hidden; isVisible would also be false merely
    // because its window is not shown.
    EXPECT_TRUE(f->oPoison->isHidden());
    // Now the peer's seat is named: 12 goes to lboLife, while lbiLife keeps the 7 from the first
    // command.
    receive("SetLife|12|1|");
    EXPECT_EQ(f->lboLife->text(), "12");
    EXPECT_EQ(f->lbiLife->text(), "7");
}
