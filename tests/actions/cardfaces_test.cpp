// Colour, note, controller, face-down, transform and peek on one table.
#include "CardStateFixture.h"
#include "core/ui/MainUnit.h"
#include "tableview/CardBitmap.h"

#include <QBuffer>
#include <functional>

namespace {

// Runs the card menu's handlers on a single table and checks the record, the drawn picture, the
// commands sent and the chat line. A test puts cards down, opens the popup on one, calls a click
// handler and compares. Because sent() returns only what was logged since its last call, each call
// also sets the starting point for the next, and their order matters. The set-up writes one plain
// default picture per colour, so a single pixel tells which was loaded.
struct CardFaces : CardStateFixture {
    void SetUp() override {
        CardStateFixture::SetUp();
        const struct {
            const char *name;
            QColor colour;
        } defaults[] = {{"White", Qt::white},
                        {"Blue", Qt::blue},
                        {"Black", Qt::black},
                        {"Red", Qt::red},
                        {"Green", Qt::green},
                        {"Gold", QColor(200, 160, 0)},
                        {"Artifact", QColor(150, 120, 90)},
                        {"Colorless", Qt::gray}};
        for (const auto &d : defaults) {
            colours[d.name] = d.colour;
            QImage image(80, 111, QImage::Format_RGB32);
            image.fill(d.colour);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            image.save(&buffer, "JPG", 100);
            t->temp.write(QString("Games/Magic/Defaults/%1.jpg").arg(d.name), bytes);
        }
    }
    QMap<QString, QColor> colours;

    // JPEG does not keep colours exactly, so each channel may be off by up to 11. Gold and
    // Artifact are 50 apart in red, so no pixel passes for both.
    static bool near(QRgb a, QColor b) {
        return qAbs(qRed(a) - b.red()) < 12 && qAbs(qGreen(a) - b.green()) < 12 && qAbs(qBlue(a) - b.blue()) < 12;
    }
};

} // namespace

TEST_F(CardFaces, ColourFamilyChangesOnlyThatCardsPicture) {
    const struct {
        std::function<void(TForm1 &)> click;
        const char *value, *word;
    } rows[] = {
        {[](TForm1 &x) { x.White1Click(); }, "White", "white"},
        {[](TForm1 &x) { x.Blue1Click(); }, "Blue", "blue"},
        {[](TForm1 &x) { x.Black1Click(); }, "Black", "black"},
        {[](TForm1 &x) { x.Red1Click(); }, "Red", "red"},
        {[](TForm1 &x) { x.Green1Click(); }, "Green", "green"},
        {[](TForm1 &x) { x.Gold1Click(); }, "Gold", "gold"},
        {[](TForm1 &x) { x.Artifact1Click(); }, "Artifact", "artifact"},
        {[](TForm1 &x) { x.Land1Click(); }, "Colorless", "colorless"},
    };
    put(100001);
    put(100002); // shares the picture slot of the first card
    ASSERT_EQ(card(100001).PictureIndex, card(100002).PictureIndex);
    // QImage copies share pixels until one is written to, so this keeps the old picture even if
    // the slot is painted over later.
    const QImage shared = f->CardList[card(100002).PictureIndex];
    // The rows run on the same card without a reset, each starting from the colour the last one
    // left.
    for (const auto &r : rows) {
        SCOPED_TRACE(r.value);
        // PopupCard is a copy, so it is taken afresh after each change to the record.
        popup(100001);
        r.click(*f);
        EXPECT_EQ(card(100001).Color, r.value);
        EXPECT_TRUE(near(f->CardList[card(100001).PictureIndex].pixel(40, 55), colours[r.value]));
        // Comparing the whole list also shows that nothing more was sent; in the first round that
        // includes the two puts.
        EXPECT_EQ(sent(), QStringList({QString("SetColor|0|1|100001|%1|").arg(r.value),
                                       QString("Chat|Game|Red changes the color of Bear to %1.|").arg(r.word)}));
        // The recoloured card must move to a slot of its own, or the other Bear would change with
        // it.
        EXPECT_NE(card(100001).PictureIndex, card(100002).PictureIndex);
        EXPECT_EQ(f->CardList[card(100002).PictureIndex], shared);
        // The table shows the new picture on the card's face.
        EXPECT_TRUE(near(f->Image32->Layer(0).Bitmap.pixel(40, 40), colours[r.value]));
    }

    // Face down: the colour and slot change, the back stays, no name.
    card(100002).Flipped = true;
    // Flipped was set directly on the record, so the layer must be brought up to date before the
    // click.
    f->UpdateCard(f->Image32, t->zone(1), 100002);
    popup(100002);
    f->Red1Click();
    EXPECT_EQ(card(100002).Color, "Red");
    // value() gives an empty string when the list is too short, so a missing chat line fails the
    // check without a crash.
    EXPECT_EQ(sent().value(1), "Chat|Game|Red changes the color of a flipped card to red.|");
    // The back goes through ToCardFormat like a card picture, so the pixels can be compared
    // exactly and near() is not needed.
    const QImage back = ToCardFormat(f->imgFlipped);
    EXPECT_EQ(f->Image32->Layer(1).Bitmap.pixel(40, 40), back.pixel(40, 40));

    // The card left meanwhile: the comma line, nothing sent.
    f->CutCard(0, 1, 1);
    // PopupCard still names 100002, whose record at index 1 was just cut, so the handler finds no
    // card.
    f->Blue1Click();
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_TRUE(lastLine().startsWith("Tessarolde encountered a small bug in ColorClick.  Don't worry, we"));
}

TEST_F(CardFaces, NotePerCase) {
    put(100001);
    // Opened once for all rows, so the copy stays face up. The face-down row passes only if the
    // handler goes by the record on the table.
    popup(100001);
    const struct {
        const char *name;
        bool flipped;
        QString answer, note;
        QStringList sent;
    } rows[] = {
        {"a note",
         false,
         "blocks first",
         "blocks first",
         {"SetNote|0|1|100001|blocks first|", "Chat|Game|Red changes the note on Bear to blocks first.|"}},
        {"face down",
         true,
         "morph",
         "morph",
         {"SetNote|0|1|100001|morph|", "Chat|Game|Red changes the note on a flipped card.|"}},
        {"cancel", false, "\x1b", "morph", {}},
        {"a bar", false, "x|y", "morph", {}},
        {"too long",
         false,
         QString(300, 'n'),
         QString(100, 'n'),
         {"SetNote|0|1|100001|" + QString(100, 'n') + "|",
          "Chat|Game|Red changes the note on Bear to " + QString(100, 'n') + ".|"}},
    };
    // Row order matters: the cancelled answer and the one with a bar expect "morph", left by the
    // row before them. A bar separates the fields of a command, so such a note is refused, and 300
    // letters are cut to 100.
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        card(100001).Flipped = r.flipped;
        t->prompts.InputAnswers = {r.answer};
        f->pmSetNoteClick();
        EXPECT_EQ(card(100001).Note, r.note);
        EXPECT_EQ(sent(), r.sent);
    }
    EXPECT_EQ(t->prompts.Questions.last(), "Set Note");
}

TEST_F(CardFaces, SwitchControllerTwiceReturnsTheCard) {
    put(100001);
    popup(100001);
    f->GainControl1Click();
    EXPECT_EQ(card(100001).Controller, 1);
    // The popup is not opened again, so this click must start from controller 1 and not from the 0
    // first copied.
    f->GainControl1Click();
    EXPECT_EQ(card(100001).Controller, 0);
    // The last field is the controller before the switch: 0 on the first click, 1 on the second.
    EXPECT_EQ(sent(), QStringList({"SwitchController|0|1|100001|0|", "Chat|Game|Red switches controller of Bear.|",
                                   "SwitchController|0|1|100001|1|", "Chat|Game|Red switches controller of Bear.|"}));
}

TEST_F(CardFaces, FlipOnTheTableIsSentAndInTheHandStaysLocal) {
    put(100001);
    popup(100001);
    f->Flip1Click();
    EXPECT_TRUE(card(100001).Flipped);
    // The second flip needs a fresh copy, taken while the card is face down.
    popup(100001);
    f->Flip1Click();
    EXPECT_FALSE(card(100001).Flipped);
    EXPECT_EQ(sent(), QStringList({"FlipCard|0|1|100001|", "Chat|Game|Red flips Bear.|", "UnflipCard|0|1|100001|",
                                   "Chat|Game|Red flips Bear.|"}));

    put(100002, 0);
    popup(100002, 0);
    // Counted before the click, because a flip in the hand must add no chat line either.
    const qsizetype lines = ChatLines(*f).size();
    f->Flip1Click();
    EXPECT_TRUE(card(100002, 0).Flipped);
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(ChatLines(*f).size(), lines);
}

TEST_F(CardFaces, TransformKeepsTheTableStateAndComesBack) {
    t->cardFile("Dawn Hound", "Name: Dawn Hound\nColor: Green\nType: Creature\nPower: 2/2\nTransform: Dusk Hound\n"
                              "Text: By day.\n");
    t->cardFile("Dusk Hound", "Name: Dusk Hound\nColor: Red\nType: Creature\nPower: 4/3\nTransform: Dawn Hound\n"
                              "Text: By night.\n");
    // The 5/5 given here differs from the 2/2 in the file, so the checks can tell table points
    // from printed ones.
    put(100001, 1, true, false, "5/5", "2", "Dawn Hound");
    card(100001).Attacking = true;
    card(100001).Note = "mine";
    card(100001).Transform = "Dusk Hound";
    popup(100001);
    f->pmTransformClick();
    // A reference into the zone, read after the click, so these checks see the changed record
    // itself. Points, colour and Transform come from the new face; counters, turn, attack and
    // place stay, and the note is dropped.
    const TCard &c = card(100001);
    EXPECT_EQ(c.Name, "Dusk Hound");
    EXPECT_EQ(c.Points, "4/3");
    EXPECT_EQ(c.Color, "Red");
    EXPECT_EQ(c.Transform, "Dawn Hound");
    EXPECT_EQ(c.Counters, "2");
    EXPECT_TRUE(c.Turned);
    EXPECT_TRUE(c.Attacking);
    EXPECT_EQ(c.Note, "");
    EXPECT_EQ(angle(100001), 270);
    EXPECT_EQ(c.X, 100);
    EXPECT_EQ(sent(), QStringList({"Chat|Game|Red transforms Dawn Hound into Dusk Hound.|",
                                   "ChangeAndRedrawCard|0|1|100|120|Dusk Hound|0|100001|-1|2|0|1|-1|M10|0|Red|4/3|-1|"
                                   "Dawn Hound|"}));
    // The sound is noted by a separate script, so played(1) waits for the first entry before
    // comparing.
    EXPECT_EQ(played(1), QStringList({"Transform.wav"}));

    popup(100001);
    f->pmTransformClick();
    EXPECT_EQ(card(100001).Name, "Dawn Hound");
    // Coming back gives the file's 2/2; the 5/5 from the start is gone.
    EXPECT_EQ(card(100001).Points, "2/2");

    // Face down: it stays so, here and in the command, and no face is named.
    card(100001).Flipped = true;
    // Empties the log of the transform back, so that entries 0 and 1 below belong to the face-down
    // one.
    sent();
    popup(100001);
    f->pmTransformClick();
    EXPECT_TRUE(card(100001).Flipped);
    const QStringList s = sent();
    EXPECT_EQ(s.value(0), "Chat|Game|Red transforms a flipped card.|");
    // Counted from 0, field 6 tells whether the card is face down: -1 here, 0 in the face-up
    // command above.
    EXPECT_EQ(s.value(1).split('|').value(6), "-1");
    const QImage back = ToCardFormat(f->imgFlipped);
    EXPECT_EQ(f->Image32->Layer(0).Bitmap.pixel(40, 40), back.pixel(40, 40));
}

TEST_F(CardFaces, PeekShowsThePopupCardNotTheOneAboveIt) {
    t->picture("Wolf", QColor(0, 0, 200));
    put(100001, 1, false, true);
    put(100002, 1, false, false, "", "", "Wolf");
    card(100002).X = card(100001).X; // lies right on top of the face-down card
    // The new X is only in the record until the card is redrawn; then the Wolf's layer covers the
    // Bear.
    f->RedrawCard(f->Image32, 100002, t->zone(1));
    // Without this a Bear already in the preview would count as shown and not be drawn again.
    f->LastCard.clear();
    popup(100001);
    f->Peek1Click();
    // A search by point would meet the face-up Wolf first, so Bear here means that the popup's
    // card was used.
    EXPECT_EQ(f->LastCardName, "Bear");
    EXPECT_TRUE(card(100001).Flipped);
    EXPECT_EQ(sent(), QStringList({"Chat|Game|Red is peeking at facedown card 1.|"}));

    // Index 0 is the Bear, so the popup now names a card that is gone while the Wolf still lies
    // there.
    f->CutCard(0, 1, 0);
    f->Peek1Click();
    EXPECT_TRUE(lastLine().startsWith("Tessarolde encountered a small bug in Peek.  Don't worry, we"));
}
