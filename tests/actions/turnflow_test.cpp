// The phase bar: click rules, the effects of a phase change, the menu
// commands, the replay of the other table's phase and the autosave.
#include "PhaseBarFolder.h"
#include "core/Protocol.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "support/CraftedFiles.h"
#include "support/QtPrint.h"
#include "support/TwoTables.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

struct TurnFlow : OneTableTest {
    TempFolder tools;
    QByteArray oldPath = qgetenv("PATH");
    qint32 packet = 0;
    int logMark = 0;
    QStringList chatBefore;

    void SetUp() override {
        // A stand-in for the sound player notes every file it is given.
        const QString script =
            tools.write("bin/paplay", "#!/bin/sh\necho \"$1\" >> \"" + tools.path().toUtf8() + "played.txt\"\n");
        QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
        qputenv("PATH", tools.path().toUtf8() + "bin:" + oldPath);
        for (const char *sound : {"TakeTurn.wav", "EndTurn.wav", "Phase.wav", "Draw.wav", "Untap.wav"})
            folder.write(QString("Sounds/") + sound, TinyWave());
        OneTableTest::SetUp();
        InstallPhaseBar(*f, folder);
        mark();
    }
    void TearDown() override {
        app.reset();
        qputenv("PATH", oldPath);
    }

    // From here on, sent() and newChat() report what follows.
    bool soundsIdle() {
        for (const auto &t : f->SoundThread)
            if (!t->Finished)
                return false;
        return true;
    }
    void mark() {
        WaitUntil([this] { return soundsIdle(); }, 3000);
        logMark = int(GameLogLines(folder).size());
        chatBefore = ChatLines(*f);
        QFile::remove(tools.path() + "played.txt");
    }
    // Commands written to the game log since mark(): what was sent, and
    // anything received.
    QStringList sent() { return GameLogLines(folder).mid(logMark); }
    QStringList newChat() {
        // An empty pane reads as one empty line.
        const QStringList all = ChatLines(*f);
        if (chatBefore == QStringList({""}))
            return all == QStringList({""}) ? QStringList() : all;
        return all.mid(chatBefore.size());
    }
    QStringList played() {
        WaitUntil([this] { return soundsIdle(); }, 3000);
        const QString text = QString::fromUtf8(tools.read("played.txt")).trimmed();
        QStringList names;
        for (const QString &line : text.split('\n', Qt::SkipEmptyParts))
            names.append(line.section('/', -1));
        return names;
    }

    void click(const QString &name, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers shift = Qt::NoModifier) {
        TImageControl *b = PhaseButton(*f, name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        emit b->MouseUp(b, button, shift, 5, 5);
    }
    void receive(const QString &command) {
        f->TessaroldeCommand(CommandFrame(++packet, command.toUtf8(), f->Passphrases.PeerCommandPassphrase));
    }
    TDeck &zone(int z) { return f->Player[f->PlayerNumber].Tabletop.Deck[z]; }
    qint32 marked() {
        for (int i = 0; i < f->PhaseList.size(); ++i)
            if (f->PhaseList[i]->Tag == 1)
                return i;
        return -1;
    }
    int activePicture() {
        int found = -1;
        for (int i = 0; i < f->PhaseList.size(); ++i)
            if (f->PhaseList[i]->Picture.width() == 44)
                found = found == -1 ? i : -2;
        return found;
    }
    // A tapped own card on the own table.
    qint32 tappedCard(qint32 id, bool untaps = true) {
        f->CreateCard(f->Image32, 100, 60, "Forest", id, true, false, QString(), f->PlayerNumber, zone(ZoneTable),
                      untaps, "", f->PlayerNumber, "Green", "", false, "", "");
        return id;
    }
};

} // namespace

TEST_F(TurnFlow, ClickRulesOverTheBar) {
    const struct {
        const char *current, *button;
        Qt::MouseButton mouse;
        bool shift;
        bool changed, drew;
    } rows[] = {
        {"Upkeep", "Draw", Qt::LeftButton, false, true, true},   // the draw step proper
        {"Draw", "Draw", Qt::LeftButton, false, false, true},    // again: another card only
        {"Untap", "Draw", Qt::LeftButton, false, false, true},   // out of order: draws only
        {"Untap", "Draw", Qt::LeftButton, true, true, false},    // Shift: the phase without a card
        {"Upkeep", "Draw", Qt::RightButton, false, false, true}, // right click draws only
        {"Upkeep", "Draw", Qt::RightButton, true, true, false},  // Shift wins over the right click
        {"Untap", "Main", Qt::RightButton, false, true, false},  // no draw step: right = left
        {"Main", "Upkeep", Qt::LeftButton, false, true, false},  // any order is allowed
        {"None", "Draw", Qt::LeftButton, false, false, true},    // before the first phase
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.current) + " -> " + row.button + (row.shift ? " +Shift" : "") +
                     (row.mouse == Qt::RightButton ? " right" : " left"));
        FillLibrary(*f, 2, 150000 + 10 * int(&row - rows));
        f->CurrentPhase = row.current;
        const qsizetype hand = zone(ZoneHand).Self.size();
        const qsizetype library = zone(ZoneLibrary).Self.size();
        mark();
        click(row.button, row.mouse, row.shift ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(sent().contains(QString("Phase|%1|").arg(row.button)), row.changed)
            << sent().join("\n").toStdString();
        EXPECT_EQ(zone(ZoneHand).Self.size() - hand, row.drew ? 1 : 0);
        EXPECT_EQ(library - zone(ZoneLibrary).Self.size(), row.drew ? 1 : 0);
        EXPECT_EQ(sent().contains("Chat|Game|Red draws a card.|"), row.drew);
        // A draw-only click leaves the phase as it was, as the other table has it.
        EXPECT_EQ(f->CurrentPhase, row.changed ? row.button : row.current);
        if (row.changed)
            EXPECT_EQ(f->PhaseList[marked()]->HelpKeyword, row.button);
    }
}

TEST_F(TurnFlow, DrawOnlyClickLeavesMarksAndPicturesAndEmptyLibraryOnlyTellsTheUser) {
    click("Untap");
    ASSERT_EQ(marked(), 1);
    FillLibrary(*f, 1);
    mark();
    click("Draw");
    EXPECT_EQ(marked(), 1);
    EXPECT_EQ(activePicture(), 1);
    EXPECT_EQ(f->CurrentPhase, "Untap");
    EXPECT_EQ(zone(ZoneHand).Self.size(), 1);
    EXPECT_EQ(f->LastDrawnUID, 150000);

    // The library is now empty: the phase change happens, the draw cannot.
    f->CurrentPhase = "Upkeep";
    mark();
    click("Draw");
    EXPECT_TRUE(sent().contains("Phase|Draw|"));
    EXPECT_EQ(prompts.Messages, QStringList({"Your library is empty."}));
    EXPECT_FALSE(sent().contains("Chat|Game|Red draws a card.|"));
    EXPECT_EQ(zone(ZoneHand).Self.size(), 1);
}

TEST_F(TurnFlow, APhaseChangeSoundsAnnouncesMarksAndCountsTurns) {
    click("TurnTake");
    EXPECT_EQ(sent(), QStringList({"Phase|TurnTake|", "Chat|Phase|Red enters TurnTake.|"}));
    EXPECT_EQ(newChat(), QStringList({"Red enters TurnTake."}));
    EXPECT_EQ(played(), QStringList({"TakeTurn.wav"}));
    EXPECT_EQ(marked(), 0);
    EXPECT_EQ(activePicture(), 0);
    EXPECT_FALSE(f->TurnShape->isHidden());
    EXPECT_EQ(f->Turn, 1);

    // The active button again: sent and sounded, not announced.
    mark();
    click("TurnTake");
    EXPECT_EQ(sent(), QStringList({"Phase|TurnTake|"}));
    EXPECT_TRUE(newChat().isEmpty());
    EXPECT_EQ(f->Turn, 2);

    mark();
    click("Main");
    EXPECT_EQ(played(), QStringList({"Phase.wav"}));
    EXPECT_EQ(marked(), 4);
    EXPECT_EQ(activePicture(), 4);
    for (int i = 0; i < f->PhaseList.size(); ++i)
        EXPECT_EQ(f->PhaseList[i]->Tag, i == 4 ? 1 : 0);

    mark();
    click("TurnPass");
    EXPECT_EQ(played(), QStringList({"EndTurn.wav"}));
    EXPECT_TRUE(f->TurnShape->isHidden());
    EXPECT_EQ(f->Turn, 2);
    EXPECT_EQ(f->CurrentPhase, "TurnPass");
    f->SettleAutosave();
    EXPECT_TRUE(folder.exists("Games/Magic/Saves/lastturn.sav"));
}

TEST_F(TurnFlow, RotateUntapsOwnCardsUnlessShiftAndEveryChangeRemovesArrows) {
    const qint32 held = tappedCard(150001, false); // does not untap as normal
    const qint32 tapped = tappedCard(150002);
    click("Untap", Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(f->FindCardByID(zone(ZoneTable), tapped).Turned);

    click("Untap");
    EXPECT_FALSE(f->FindCardByID(zone(ZoneTable), tapped).Turned);
    EXPECT_EQ(f->Image32->Layer(f->FindIndexByID(zone(ZoneTable), tapped)).Angle, 0);
    EXPECT_TRUE(f->FindCardByID(zone(ZoneTable), held).Turned);

    // An arrow: one record in each table and on the bar, each with a layer.
    const struct {
        int zone;
        TLayeredImage *image;
    } parts[] = {{ZoneTable, f->Image32}, {ZoneOpponentTable, f->ttNet1}, {ZoneBar, f->ButtonBar}};
    for (qint32 id : {170001, 170002})
        for (const auto &p : parts) {
            TCard arrow;
            arrow.Name = ArrowCardName;
            arrow.UniqueID = id;
            f->AddCard(zone(p.zone), arrow);
            p.image->AddLayer(TLayer());
        }
    click("Main", Qt::LeftButton, Qt::ShiftModifier);
    for (const auto &p : parts) {
        for (const TCard &c : zone(p.zone).Self)
            EXPECT_NE(c.Name, ArrowCardName) << "zone " << p.zone;
        EXPECT_EQ(p.image->LayerCount(), zone(p.zone).Self.size()) << "zone " << p.zone;
    }
    EXPECT_EQ(zone(ZoneTable).Self.size(), 2);
}

TEST_F(TurnFlow, MenuCommandsClickTheBar) {
    f->miAdvancePhase->trigger(); // nothing marked yet: the first button
    EXPECT_EQ(f->CurrentPhase, "TurnTake");
    f->miAdvancePhase->trigger();
    f->miAdvancePhase->trigger();
    EXPECT_EQ(f->CurrentPhase, "Upkeep");

    // Replays move the game, not the own mark.
    receive("Phase|Main|");
    EXPECT_EQ(f->CurrentPhase, "Main");
    // Onto the draw step out of the upkeep: a card, no phase change.
    f->miAdvancePhase->trigger();
    EXPECT_EQ(f->CurrentPhase, "Main");

    // "Only": onto the Rotate button without untapping, onto the draw step
    // without drawing.
    click("TurnTake");
    const qint32 tapped = tappedCard(150003);
    FillLibrary(*f, 3);
    f->miAdvancePhaseOnly->trigger();
    EXPECT_EQ(f->CurrentPhase, "Untap");
    EXPECT_TRUE(f->FindCardByID(zone(ZoneTable), tapped).Turned);
    f->miAdvancePhaseOnly->trigger();
    mark();
    f->miAdvancePhaseOnly->trigger();
    EXPECT_EQ(f->CurrentPhase, "Draw");
    EXPECT_TRUE(sent().contains("Phase|Draw|"));
    EXPECT_EQ(zone(ZoneHand).Self.size(), 0);
    // In a saved game viewed alone even "Only" shows the refusal.
    f->ViewingLoadedGame = true;
    click("Upkeep");
    mark();
    f->miAdvancePhaseOnly->trigger();
    const QString refusal =
        "You cannot draw from the library of a loaded game while the original opponent is not connected.";
    ASSERT_FALSE(newChat().isEmpty());
    EXPECT_EQ(newChat().last(), refusal);
    EXPECT_TRUE(sent().contains("Chat|Turn|" + refusal + "|"));
    EXPECT_EQ(zone(ZoneHand).Self.size(), 0);
    f->ViewingLoadedGame = false;

    // The last button wraps to the first.
    click("TurnPass");
    f->miAdvancePhase->trigger();
    EXPECT_EQ(f->CurrentPhase, "TurnTake");

    mark();
    f->miTakeTurnAndUntap->trigger();
    EXPECT_EQ(f->CurrentPhase, "Untap");
    EXPECT_FALSE(f->FindCardByID(zone(ZoneTable), tapped).Turned);
    QStringList phases = sent().filter(QRegularExpression("^Phase\\|"));
    EXPECT_EQ(phases, QStringList({"Phase|TurnTake|", "Phase|Untap|"}));

    mark();
    f->miEndPhaseAndTurn->trigger();
    phases = sent().filter(QRegularExpression("^Phase\\|"));
    EXPECT_EQ(phases, QStringList({"Phase|Main|", "Phase|TurnPass|"}));
    EXPECT_TRUE(f->TurnShape->isHidden());
}

TEST_F(TurnFlow, TheReplaySendsNothingAndDrawsNothing) {
    click("Main");
    const qint32 tapped = tappedCard(150004);
    FillLibrary(*f, 2);
    TCard arrow;
    arrow.Name = ArrowCardName;
    arrow.UniqueID = 170009;
    f->AddCard(zone(ZoneBar), arrow);
    f->ButtonBar->AddLayer(TLayer());
    const qint32 turn = f->Turn;
    const bool shape = f->TurnShape->isHidden();
    mark();
    for (const QString &phase : {"Upkeep", "Draw", "Untap", "TurnTake"}) {
        receive("Phase|" + phase + "|");
        EXPECT_EQ(f->CurrentPhase, phase);
    }
    EXPECT_EQ(sent(), QStringList({"Phase|Upkeep|", "Phase|Draw|", "Phase|Untap|", "Phase|TurnTake|"}))
        << "only the received commands are logged";
    EXPECT_TRUE(newChat().isEmpty());
    EXPECT_EQ(zone(ZoneHand).Self.size(), 0);
    EXPECT_EQ(zone(ZoneLibrary).Self.size(), 2);
    EXPECT_TRUE(f->FindCardByID(zone(ZoneTable), tapped).Turned);
    EXPECT_EQ(marked(), 4);
    EXPECT_EQ(activePicture(), 0);
    EXPECT_EQ(f->Turn, turn);
    EXPECT_EQ(f->TurnShape->isHidden(), shape);
    EXPECT_TRUE(zone(ZoneBar).Self.isEmpty());
    EXPECT_EQ(f->ButtonBar->LayerCount(), 0);
    EXPECT_EQ(played().size(), 4);

    // A phase this bar does not have changes nothing.
    mark();
    receive("Phase|Upkeep2|");
    EXPECT_EQ(f->CurrentPhase, "TurnTake");
    ASSERT_EQ(newChat().size(), 1);
    EXPECT_TRUE(newChat()[0].startsWith("Ignored \"Phase\"")) << newChat()[0].toStdString();
}

TEST_F(TurnFlow, AFailedAutosaveNeverStopsAPhaseChangeOrItsReplay) {
    const struct {
        const char *why;
        void (*breakSave)(const TempFolder &);
    } rows[] = {
        // An old save is there, but the name is taken by a folder.
        {"save cannot be replaced",
         [](const TempFolder &t) {
             QFile::remove(t.path() + "Games/Magic/Saves/lastturn.sav");
             QDir().mkpath(t.path() + "Games/Magic/Saves/lastturn.sav/old");
         }},
        // The Saves folder cannot be made: a file holds its name.
        {"no Saves folder",
         [](const TempFolder &t) {
             QDir(t.path() + "Games/Magic/Saves").removeRecursively();
             t.write("Games/Magic/Saves", "not a folder");
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.why);
        click("Main");
        f->SettleAutosave();
        ASSERT_TRUE(folder.exists("Games/Magic/Saves/lastturn.sav"));
        row.breakSave(folder);
        mark();
        click("TurnPass");
        EXPECT_EQ(f->CurrentPhase, "TurnPass");
        EXPECT_TRUE(sent().contains("Phase|TurnPass|"));
        EXPECT_EQ(marked(), 5);
        EXPECT_TRUE(prompts.Errors.isEmpty()) << prompts.Errors.join("\n").toStdString();
        // Written off the window's thread: the failure is said once it is known.
        f->SettleAutosave();
        EXPECT_FALSE(newChat().filter("lastturn.sav").isEmpty()) << newChat().join("\n").toStdString();

        mark();
        receive("Phase|Upkeep|");
        EXPECT_EQ(f->CurrentPhase, "Upkeep");
        EXPECT_EQ(activePicture(), 2);
        f->SettleAutosave();
        EXPECT_FALSE(newChat().filter("lastturn.sav").isEmpty());

        // Mended again for the next row.
        QDir(folder.path() + "Games/Magic/Saves").removeRecursively();
        QFile::remove(folder.path() + "Games/Magic/Saves");
        QDir().mkpath(folder.path() + "Games/Magic/Saves");
    }
}

// The autosave keeps the phase the table shows once a click is done: resuming
// from it comes back to that phase, marked, and "Advance Phase Only" goes on
// one phase from there, whatever was clicked after the save.
TEST_F(TurnFlow, ResumingComesBackToThePhaseLastShownAndAdvancesOneFromIt) {
    for (const QString &phase : {"TurnTake", "Untap", "Upkeep"})
        click(phase);
    ASSERT_EQ(f->CurrentPhase, "Upkeep");
    // The other player moves the phase on; the autosave follows what shows.
    receive("Phase|Main|");
    ASSERT_EQ(f->CurrentPhase, "Main");
    // Clicks made after the save leave their marks behind.
    f->PhaseList[1]->Tag = 1;
    f->PhaseList[2]->Tag = 0;
    f->miResumeGame->trigger();
    EXPECT_EQ(f->CurrentPhase, "Main");
    EXPECT_EQ(f->PhaseList[marked()]->HelpKeyword, "Main");
    EXPECT_EQ(f->PhaseList[activePicture()]->HelpKeyword, "Main");
    mark();
    f->miAdvancePhaseOnly->trigger();
    EXPECT_EQ(f->CurrentPhase, "TurnPass");
    EXPECT_EQ(sent().filter(QRegularExpression("^Phase\\|")), QStringList({"Phase|TurnPass|"}));
}
