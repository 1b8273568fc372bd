// A hostile other table: a raw socket on the host's game port floods every
// command the table knows with bad fields, and sends far places and huge
// numbers in every command that makes a card. The host opens no box, says so
// in one folded line, keeps its memory and stack flat and its window
// answering, and its table can still be saved and sent again.
#include "TableSyncFixture.h"
#include "core/CardRules.h"
#include "core/Protocol.h"
#include "core/StateDigest.h"
#include "saves/SavedGame.h"
#include "session/ui/GameSockets.h"
#include "support/ResidentMemory.h"
#include "support/SavedRecords.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Commands of the keyword with fields a table cannot take: too few, no
// numbers, numbers past 32 bits, numbers at the ends of 32 bits, far places
// and runs of separators.
QList<QByteArray> badForms(const QString &keyword, QRandomGenerator &random) {
    QList<QByteArray> out;
    const auto fields = [&](const QString &value, int n) {
        QString c = keyword + "|";
        for (int i = 0; i < n; ++i)
            c += value + "|";
        return c.toUtf8();
    };
    out << (keyword + "|").toUtf8() << fields("x", 22) << fields("99999999999", 22) << fields("2147483647", 22)
        << fields("-2147483648", 22) << fields("1e400", 22) << fields("", 22);
    // Random numbers in the fields of a card command: far places, odd ids.
    QString mixed = keyword + "|";
    for (int i = 0; i < 22; ++i)
        mixed += QString::number(qint32(random.generate())) + "|";
    out << mixed.toUtf8();
    return out;
}

// The host of a game whose other seat is a raw socket in the test.
struct HostilePeer : ::testing::Test {
    TempFolder folder;
    TScriptedPrompts prompts;
    std::unique_ptr<TInstance> app;
    TForm1 *f = nullptr;
    QTcpSocket peer;
    qint32 packet = 0;
    QStringList promptsInDispatch;

    void SetUp() override {
        folder.write("Tessarolde.ini", "[Settings]\nName=Red\n");
        app = std::make_unique<TInstance>(folder.path(), &prompts);
        f = app->Form1;
        f->InitializeAll();
        prompts.HoldQuestions = true;
        prompts.OnPrompt = [this](const QString &what) {
            if (f->Dispatching())
                promptsInDispatch.append(what);
        };
        const quint16 port = HostOnLoopback(*f);
        ASSERT_TRUE(WaitUntil([&] { return f->ClientConnected(); })) << ChatLines(*f).join(QChar(10)).toStdString();
        peer.connectToHost("127.0.0.1", port);
        ASSERT_TRUE(peer.waitForConnected(2000));
        ASSERT_TRUE(WaitUntil([&] { return f->ServerSocket->FCon.Connections().size() == 2; }));
        f->PlayerList = {"Red", "Blue"};
        f->Player[0].Name = "Red";
        f->Player[1].Name = "Blue";
        f->CreateCard(f->Image32, 100, 80, "Bear", 100001, false, false, QString(), 0,
                      f->Player[0].Tabletop.Deck[ZoneTable], true, "M10", 0, QString(), "2/2", false, QString(),
                      QString());
    }

    void send(const QByteArray &command) { peer.write(CommandFrame(++packet, command, DefaultPeerKey())); }
    // Sends a marker and waits until the host has worked off everything before it.
    bool drained(int timeoutMs = 20000) {
        const QString marker = "drained " + QString::number(packet + 1);
        send("Chat|Game|" + marker.toUtf8() + "|");
        return WaitUntil(
            [&] {
                peer.readAll();
                return ChatLines(*f).contains(marker);
            },
            timeoutMs);
    }
};

} // namespace

// Every keyword in turn, flooded with bad fields (each for TESS_FLOOD_MS, 120
// by default; 10000 is the soak a release is checked with).
TEST_F(HostilePeer, AFloodOfEveryCommandWithBadFieldsOpensNoBoxAndKeepsTheTableAnswering) {
    const int perKeyword =
        qEnvironmentVariableIsSet("TESS_FLOOD_MS") ? qEnvironmentVariableIntValue("TESS_FLOOD_MS") : 120;
    QRandomGenerator random(38);
    QStringList keywords = TForm1::CommandTable().keys();
    keywords.sort();
    // Ending the game is what this command does, whatever its fields.
    keywords.removeAll("TerminateConnection");

    // The window's answer: the longest the event loop went without running a
    // 10 ms timer, and the deepest the dispatcher was entered.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    int deepest = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (sinceTick.isValid())
            longestGap = qMax(longestGap, sinceTick.elapsed());
        sinceTick.start();
        deepest = qMax(deepest, f->DispatchDepth);
    });

    // A first round lets the pane, the caches and the allocator fill.
    for (const QString &keyword : std::as_const(keywords))
        for (const QByteArray &c : badForms(keyword, random))
            send(c);
    ASSERT_TRUE(drained());
    const qint64 before = ResidentBytes();
    tick.start();

    QStringList slowest;
    for (const QString &keyword : std::as_const(keywords)) {
        const QList<QByteArray> forms = badForms(keyword, random);
        QElapsedTimer clock;
        clock.start();
        int next = 0;
        // Every 5 ms a burst of ten, as a peer writing as fast as it can.
        while (clock.elapsed() < perKeyword) {
            for (int i = 0; i < 10; ++i)
                send(forms[next++ % forms.size()]);
            PumpEvents(5);
            peer.readAll();
        }
        ASSERT_TRUE(drained()) << keyword.toStdString();
        ASSERT_TRUE(f->ClientConnected()) << keyword.toStdString();
    }
    tick.stop();
    const qint64 after = ResidentBytes();
    std::printf("flooded %lld keywords for %d ms each: resident memory %lld -> %lld KB, longest event-loop gap %lld "
                "ms, dispatcher depth %d\n",
                qint64(keywords.size()), perKeyword, before / 1024, after / 1024, longestGap, deepest);

    EXPECT_TRUE(promptsInDispatch.isEmpty()) << promptsInDispatch.join('\n').toStdString();
    EXPECT_TRUE(prompts.Errors.isEmpty());
    EXPECT_TRUE(prompts.Messages.isEmpty()) << prompts.Messages.join('\n').toStdString();
    EXPECT_LE(prompts.OpenQuestions.size(), 1);
    EXPECT_LE(deepest, 1) << "handlers never nest";
    EXPECT_LT(after - before, 64ll * 1024 * 1024) << "memory stays flat";
    // A hang, not a speed target: the window went on answering.
    EXPECT_LT(longestGap, 2000);
    const QStringList lines = ChatLines(*f);
    EXPECT_LE(lines.filter(QRegularExpression("^Ignored [0-9]+ malformed commands from Blue\\.$")).size(), 2)
        << lines.filter("malformed").join('\n').toStdString();
    EXPECT_LE(lines.size(), MaxChatPaneLines);
    // The table still plays and saves.
    const QString save = f->SavesFolder() + "after-flood.sav";
    ASSERT_TRUE(f->SaveGame(save));
    TSavedGame game;
    QString error;
    EXPECT_TRUE(ReadSaveOf(*f, save, game, error)) << error.toStdString();
}

// The question commands, flooded: one question open at a time, each kind
// once, none opened while the commands are handled.
TEST_F(HostilePeer, AFloodOfQuestionsOpensOneQuestionAtATime) {
    TStateDigest differing = MakeStateDigest(*f);
    differing.Life[1] = 3;
    QElapsedTimer clock;
    clock.start();
    qsizetype mostOpen = 0;
    while (clock.elapsed() < 1500) {
        for (int i = 0; i < 5; ++i) {
            send("IWantToLoadAGame|");
            send("ReconnectMePls|");
            send(StateDigestCommand(differing).toUtf8());
            send("NewGameOffer|5eed|");
        }
        PumpEvents(5);
        peer.readAll();
        mostOpen = qMax(mostOpen, prompts.OpenQuestions.size());
        // The player answers the one open now and then.
        if (clock.elapsed() > 500 && !prompts.OpenQuestions.isEmpty() && prompts.Questions.size() < 3)
            prompts.AnswerOpenQuestion(TPrompts::Answer::No);
    }
    ASSERT_TRUE(drained());
    EXPECT_EQ(mostOpen, 1);
    EXPECT_TRUE(promptsInDispatch.isEmpty()) << promptsInDispatch.join('\n').toStdString();
    // Answered ones come again on the next request; never two at once.
    EXPECT_GE(prompts.Questions.size(), 1);
    EXPECT_LE(prompts.Questions.size(), 4);
    EXPECT_LE(ChatLines(*f).filter("malformed commands").size(), 2);
    // What the table says of each question, it says once.
    for (const QString &said : {"Blue is attempting to load a game.", "Blue offers a new game."})
        EXPECT_EQ(ChatLines(*f).count(said), 1) << said.toStdString();
    EXPECT_EQ(ChatLines(*f).filter("The tables differ: ").size(), 1);
}

// The other table cannot move this table off its seat or rename its player:
// a list of players is no answer the host awaits, and a name names only the
// sender's own player.
TEST_F(HostilePeer, ThePeerCannotMoveOrRenameTheHostsSeat) {
    f->RefusalFoldMs = 0;
    send("SetPlayers|Blue:Red:|");
    send("SetName|0|Mallory|");
    send("SetNameSilent|0|Mallory|");
    ASSERT_TRUE(drained());
    EXPECT_EQ(f->PlayerNumber, 0);
    EXPECT_EQ(f->Player[0].Name, "Red");
    EXPECT_EQ(f->PlayerList, QStringList({"Red", "Blue"}));
    const QStringList lines = ChatLines(*f);
    EXPECT_TRUE(lines.contains("Ignored a list of players from Blue: this table did not ask for one."))
        << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter("it names only its own player.").size(), 2) << lines.join('\n').toStdString();
    // What it may say of itself it still says.
    send("SetNameSilent|1|Azure|");
    ASSERT_TRUE(drained());
    EXPECT_EQ(f->Player[1].Name, "Azure");
    EXPECT_EQ(f->PlayerList, QStringList({"Red", "Azure"}));
    EXPECT_TRUE(promptsInDispatch.isEmpty());
    EXPECT_TRUE(prompts.Messages.isEmpty());
}

// Far places and huge numbers in every command that makes or moves a card,
// names and lines a saved game could not hold: refused, and afterwards the
// table is saved and sent to the other table again as before.
TEST_F(TableSyncFixture, FarPlacesAndHugeNumbersAreRefusedAndSaveAndResyncStillWork) {
    for (int seat = 0; seat < 2; ++seat) {
        deal(seat, 3);
        play(seat, 1, 120, 100);
    }
    ASSERT_TRUE(inStep()) << difference().toStdString();
    TForm1 &h = t.H(), &j = t.J();
    h.RefusalFoldMs = 0;
    const QStringList before = TableRecords(h);
    const QString far = QString::number(MaxCardCoordinate + 1);
    const QString farCard = "Bear|0|150001|0||1|1|-1|M10|1||2/2|0|||";
    const struct {
        const char *what;
        QString command;
    } hostile[] = {
        {"created far right", "CreateCard|1|1|" + far + "|100|" + farCard},
        {"created far up", "CreateCard|1|1|100|-2147483648|" + farCard},
        {"created number 0", "CreateCard|1|1|100|100|Bear|0|0|0||1|1|-1|M10|1||2/2|0|||"},
        {"created negative number", "CreateCard|1|1|100|100|Bear|0|-7|0||1|1|-1|M10|1||2/2|0|||"},
        {"token far", "CreateToken|1|1|2000000000|80|Goblin|R|Red|Creature|1/1||150002|0|0|-1|1|"},
        {"token far down", "CreateToken|1|1|80|-" + far + "|Goblin|R|Red|Creature|1/1||150003|0|0|-1|1|"},
        {"added far", "AddCard|1|Tabletop|1|Bear|150004|M10|Green|2/2||" + far + "|5|"},
        {"moved far", "MoveCard|1|1|" + QString::number(id(1, 1)) + "|0|0|" + far + "|10|"},
        {"moved to infinity", "MoveCard|1|1|" + QString::number(id(1, 1)) + "|0|0|inf|10|"},
        {"moved to nothing", "MoveCard|1|1|" + QString::number(id(1, 1)) + "|0|0|nan|10|"},
        {"pile too wide", "ResizeArea|1|6|" + QString::number(MaxPileWidth + 1) + "|"},
        {"name too long", "SetName|1|" + QString(MaxPlayerNameLength + 1, 'B') + "|"},
        {"name with a control character", "SetNameSilent|1|Bl" + QString(QChar(1)) + "ue|"},
        {"joiner's name with a colon", "AddPlayer|Bl:ue|"},
    };
    for (const auto &c : hostile) {
        SCOPED_TRACE(c.what);
        const qsizetype lines = ChatLines(h).size();
        j.SendData(c.command);
        ASSERT_TRUE(WaitUntil([&] { return ChatLines(h).size() > lines; }));
        EXPECT_TRUE(ChatLines(h).mid(lines).join('\n').contains("Ignored") ||
                    ChatLines(h).mid(lines).join('\n').contains("small bug"))
            << ChatLines(h).mid(lines).join('\n').toStdString();
        EXPECT_EQ(TableRecords(h), before);
        EXPECT_EQ(h.Player[1].Name, "Blue");
    }
    // A zone larger than a save holds, and a chat line no save holds.
    QString deck = "ReceiveDeck|1|Tabletop|6|";
    for (int i = 0; i < MaxCardsPerZone + 1; ++i)
        deck += "Bear|" + QString::number(160000 + i) + "|M10|";
    j.SendData(deck);
    j.SendData("Chat|Game|" + QString(150000, 'c') + QChar(2) + "|");
    ASSERT_TRUE(WaitUntil([&] { return ChatLines(h).last().startsWith("cccc"); }, 10000));
    EXPECT_EQ(TableRecords(h), before);
    EXPECT_EQ(ChatLines(h).last().size(), MaxChatLineLength);
    EXPECT_TRUE(t.hostPrompts.Errors.isEmpty());
    EXPECT_TRUE(t.hostPrompts.Messages.isEmpty());

    // Saved and read back, and the joiner takes the host's game again.
    const QString save = h.SavesFolder() + "after-hostile.sav";
    ASSERT_TRUE(h.SaveGame(save));
    TSavedGame game;
    QString error;
    EXPECT_TRUE(ReadSaveOf(h, save, game, error)) << error.toStdString();
    const qsizetype hostFrom = ChatLines(h).size(), joinerFrom = ChatLines(j).size();
    j.miResynchroniseClick();
    ASSERT_TRUE(WaitUntil([&] { return BothFinishedLoading(h, j, hostFrom, joinerFrom); }, 15000))
        << ChatLines(h).mid(hostFrom).join('\n').toStdString();
    EXPECT_FALSE(ChatLines(h).mid(hostFrom).join(QChar(10)).contains("could not be sent"))
        << ChatLines(h).mid(hostFrom).join(QChar(10)).toStdString();
    EXPECT_TRUE(inStep()) << difference().toStdString();
}

// Arrows hold a picture of every table each: a flood of them stops at what a
// table draws, and an arrow drawn already is not drawn twice.
TEST_F(HostilePeer, AFloodOfArrowsStopsAtWhatTheTableDraws) {
    f->RefusalFoldMs = 0;
    for (int i = 1; i <= MaxArrows + 15; ++i)
        send("CreateArrow|1|0|0|label|1|1|1|" + QByteArray::number(700000 + i % (MaxArrows + 10)) + "|0|");
    ASSERT_TRUE(drained());
    qint32 arrows = 0;
    for (const TCard &card : f->Player[0].Tabletop.Deck[ZoneBar].Self)
        arrows += card.Name == ArrowCardName;
    EXPECT_EQ(arrows, MaxArrows);
    const QStringList lines = ChatLines(*f);
    EXPECT_TRUE(lines.contains("Ignored \"CreateArrow\" from the other player: the table shows 20 arrows, the most it "
                               "draws."))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(promptsInDispatch.isEmpty());
    EXPECT_TRUE(prompts.Messages.isEmpty());
}
