// Counters and power and toughness: the arithmetic, the popup and wheel
// variants and the two input queries.
#include "CardStateFixture.h"
#include "actions/CardStateText.h"
#include "core/ui/MainUnit.h"

#include <functional>

namespace {
using Counters = CardStateFixture;
}

TEST(CardStateText, PowerToughnessSteps) {
    const struct {
        const char *before;
        int delta;
        const char *after;
    } rows[] = {
        {"2/3", 1, "3/4"},        {"*/*", 1, "1/1"},    {"1+*/2", 1, "1+*/3"}, {"-1/-1", 1, "0/0"},
        {"", 1, "1/1"},           {"5", 1, "1/1"},      {"1/2/3", 1, "2/2/3"}, {"*/1", 1, "1/2"},
        {"nothing", -1, "-1/-1"}, {"0/0", -1, "-1/-1"}, {"+2/x", -1, "1/x"},   {"2147483647/1", 1, "2147483648/2"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(StepPowerToughness(r.before, r.delta), r.after) << r.before;
}

// Empty text counts as 0. Stepping down stops at 0 and also lifts a negative count to 0, so "-3"
// gives 0 and not -4, and the lowest 32-bit value cannot underflow. Stepping up keeps the sign: -3
// becomes -2. Letters, a leading space or "$" make the call fail, and so does a step up from
// 2147483647.
TEST(CardStateText, CountersUpAndDown) {
    const struct {
        const char *before;
        bool up;
        bool ok;
        qint32 oldValue, newValue;
    } rows[] = {
        {"", true, true, 0, 1},
        {"1", false, true, 1, 0},
        {"", false, true, 0, 0},
        {"-3", false, true, -3, 0},
        {"-3", true, true, -3, -2},
        {"abc", true, false, 0, 0},
        {"abc", false, false, 0, 0},
        {" 1", true, false, 0, 0},
        {"$10", true, false, 0, 0},
        {"2147483647", true, false, 0, 0},
        {"-2147483648", false, true, -2147483648, 0},
    };
    for (const auto &r : rows) {
        qint32 o = 0, n = 0;
        EXPECT_EQ(r.up ? CountersUp(r.before, o, n) : CountersDown(r.before, o, n), r.ok) << r.before;
        // The old and new values are compared just for calls that succeed; a failed row promises
        // nothing about them here.
        if (r.ok) {
            EXPECT_EQ(o, r.oldValue) << r.before;
            EXPECT_EQ(n, r.newValue) << r.before;
        }
    }
    // Zero is written as empty text, which the step functions read back as 0. This is why removing
    // the last counter leaves an empty field on the card.
    EXPECT_EQ(CountersText(0), "");
    EXPECT_EQ(CountersText(-2), "-2");
}

TEST(CardStateText, QuarterTurnAlwaysAddsUpToNinety) {
    const struct {
        const char *name;
        // Plays the clock: it gets the degrees of one frame and returns the milliseconds that
        // frame took. Some rows keep their own frame count, hence the mutable lambdas.
        std::function<qint64(int)> frameTime;
    } rows[] = {
        {"one millisecond a frame", [](int) { return qint64(1); }},
        {"a slow first frame jumps after 1 degree", [](int) { return qint64(100); }},
        {"frames of no time, then one", [n = 0](int) mutable { return qint64(++n % 3 == 0 ? 1 : 0); }},
        {"the whole budget at once", [](int) { return qint64(500); }},
        {"a clock that goes back once", [n = 0](int) mutable { return qint64(n++ == 0 ? -5 : 2); }},
    };
    for (const auto &r : rows) {
        int turned = 0, frames = 0;
        const int jump = RunQuarterTurn(true, [&](int step) {
            turned += step;
            ++frames;
            // A clock that never advances would never end: give up the test then.
            return frames > 100000 ? qint64(1000) : r.frameTime(step);
        });
        // The invariant of the animation: the degrees turned frame by frame plus the returned
        // remainder make 90, however slow, stalled or backward the clock is. A caller that ignored
        // the remainder could leave a card at a slanted angle.
        EXPECT_EQ(turned + jump, 90) << r.name;
        EXPECT_LT(frames, 100000) << r.name;
    }
    int first = 0;
    EXPECT_EQ(RunQuarterTurn(true,
                             [&](int step) {
                                 // Keeps the step of the first frame and ignores later ones. That
                                 // frame turns 1 degree and reports 100 milliseconds, which uses
                                 // up the time, so 90 - 1 = 89 degrees come back as the jump.
                                 first = first ? first : step;
                                 return qint64(100);
                             }),
              89);
    EXPECT_EQ(first, 1);

    // With false as the first argument the whole turn is one 90 degree step. It ends after one
    // frame even though the clock reports no time, and nothing is left to jump.
    int turned = 0, frames = 0;
    EXPECT_EQ(RunQuarterTurn(false,
                             [&](int step) {
                                 turned += step;
                                 ++frames;
                                 return qint64(0);
                             }),
              0);
    EXPECT_EQ(turned, 90);
    EXPECT_EQ(frames, 1);
}

// Each case checks the text stored on the card and the exact lines sent. Removing from an empty
// field still sends a command and a "0 to 0" chat line. Text that is no number stays on the card
// and sends nothing. A flipped card is not named in the chat.
TEST_F(Counters, AddAndRemovePerCase) {
    const struct {
        const char *before;
        bool add, flipped;
        QString stored;
        QStringList sent;
    } rows[] = {
        {"",
         true,
         false,
         "1",
         {"SetCounters|0|1|100001|1|", "Chat|Game|Red changes the number of counters on Bear from 0 to 1.|"}},
        {"1",
         false,
         false,
         "",
         {"SetCounters|0|1|100001||", "Chat|Game|Red changes the number of counters on Bear from 1 to 0.|"}},
        {"",
         false,
         false,
         "",
         {"SetCounters|0|1|100001||", "Chat|Game|Red changes the number of counters on Bear from 0 to 0.|"}},
        {"-3",
         false,
         false,
         "",
         {"SetCounters|0|1|100001||", "Chat|Game|Red changes the number of counters on Bear from -3 to 0.|"}},
        {"-3",
         true,
         true,
         "-2",
         {"SetCounters|0|1|100001|-2|",
          "Chat|Game|Red changes the number of counters on a flipped card from -3 to -2.|"}},
        {"abc", true, false, "abc", {}},
        {"abc", false, false, "abc", {}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.before);
        f->Image32->ClearLayers();
        // The layers and the records are emptied together, so that the same identifier can be put
        // on the table again for the next case.
        t->zone(1).Self.clear();
        put(100001, 1, false, r.flipped, "", r.before);
        // Reading the sent lines also consumes them. This call drops whatever the setup logged, so
        // the later comparison sees the click alone.
        sent();
        popup(100001);
        if (r.add)
            f->AddCounter1Click();
        else
            f->RemoveCounter1Click();
        EXPECT_EQ(card(100001).Counters, r.stored);
        EXPECT_EQ(sent(), r.sent);
        if (r.sent.isEmpty())
            EXPECT_TRUE(lastLine().contains("not a number")) << lastLine().toStdString();
    }
}

// The popup entry changes the power and toughness and also the counter field, and sends two lines
// for each, SetPT first. The call with false changes the power and toughness alone: 3/3 becomes
// 4/4, the counter stays at 1 and two lines go out.
TEST_F(Counters, PopupPlacesACounterAndTheWheelDoesNot) {
    put(100001, 1, false, false, "2/2");
    popup(100001);
    f->pmAddPlusOneOneCounterClick();
    EXPECT_EQ(card(100001).Points, "3/3");
    EXPECT_EQ(card(100001).Counters, "1");
    EXPECT_EQ(sent(),
              QStringList(
                  {"SetPT|0|1|100001|3/3|", "Chat|Game|Red changes the power and toughness on Bear from 2/2 to 3/3.|",
                   "SetCounters|0|1|100001|1|", "Chat|Game|Red changes the number of counters on Bear from 0 to 1.|"}));
    f->AddPlusOneOneCounter(card(100001), false);
    EXPECT_EQ(card(100001).Points, "4/4");
    EXPECT_EQ(card(100001).Counters, "1");
    EXPECT_EQ(sent().size(), 2);

    // -1/-1 counters: "Remove" on */1 gives 1/2, "Add" on nothing gives -1/-1.
    card(100001).Points = "*/1";
    f->pmRemoveMinusOneOneCounterClick();
    EXPECT_EQ(card(100001).Points, "1/2");
    EXPECT_EQ(card(100001).Counters, "");
    card(100001).Points.clear();
    // Drops the lines of the removal, so that index 1 below is the chat line of the next click.
    sent();
    f->pmAddMinusOneOneCounterClick();
    EXPECT_EQ(card(100001).Points, "-1/-1");
    EXPECT_EQ(sent().value(1), "Chat|Game|Red changes the power and toughness on Bear from nothing to -1/-1.|");

    // Face down: no name and no old value.
    card(100001).Flipped = true;
    f->pmRemovePlusOneOneCounterClick();
    EXPECT_EQ(sent().value(1), "Chat|Game|Red sets -2/-2 power and toughness on a flipped card.|");
}

// The rows share one card and run in order, so each starts from what the one before left: "from
// abcde to ." needs the first row. Both inputs are cut to five characters, which turns "10/10xx"
// into 10/10. An empty answer is valid and clears the field, whereas the escape character stands
// for Cancel and changes nothing.
TEST_F(Counters, TypedTextsAreCutCheckedAndCancelled) {
    put(100001, 1, false, false, "2/2", "4");
    popup(100001);
    const struct {
        const char *name;
        std::function<void(TForm1 &)> action;
        QString answer;
        QString counters, points;
        QStringList sent;
    } rows[] = {
        {"seven letters",
         [](TForm1 &x) { x.Counter1Click(); },
         "abcdefg",
         "abcde",
         "2/2",
         {"SetCounters|0|1|100001|abcde|", "Chat|Game|Red changes the number of counters on Bear from 4 to abcde.|"}},
        {"empty",
         [](TForm1 &x) { x.Counter1Click(); },
         "",
         "",
         "2/2",
         {"SetCounters|0|1|100001||", "Chat|Game|Red changes the number of counters on Bear from abcde to .|"}},
        {"cancel", [](TForm1 &x) { x.Counter1Click(); }, "\x1b", "", "2/2", {}},
        {"a bar", [](TForm1 &x) { x.Counter1Click(); }, "1|2", "", "2/2", {}},
        {"power and toughness",
         [](TForm1 &x) { x.SetPT1Click(); },
         "10/10xx",
         "",
         "10/10",
         {"SetPT|0|1|100001|10/10|", "Chat|Game|Red changes the power and toughness on Bear from 2/2 to 10/10.|"}},
        {"no power and toughness",
         [](TForm1 &x) { x.SetPT1Click(); },
         "",
         "",
         "",
         {"SetPT|0|1|100001||", "Chat|Game|Red changes the power and toughness on Bear from 10/10 to nothing.|"}},
        {"a bar in power and toughness", [](TForm1 &x) { x.SetPT1Click(); }, "|1|", "", "", {}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        // The message list grows over the rows, so each row compares with the count at its start.
        // An answer with a bar adds one message and is refused, since the bar separates the fields
        // of a command.
        const qsizetype messages = t->prompts.Messages.size();
        t->prompts.InputAnswers = {r.answer};
        r.action(*f);
        EXPECT_EQ(card(100001).Counters, r.counters);
        EXPECT_EQ(card(100001).Points, r.points);
        EXPECT_EQ(sent(), r.sent);
        EXPECT_EQ(t->prompts.Messages.size(), messages + (r.answer.contains('|') ? 1 : 0));
    }
    EXPECT_EQ(t->prompts.Questions.first(), "How Many Counters");
    EXPECT_EQ(t->prompts.Questions.last(), "New power and toughness");
}
