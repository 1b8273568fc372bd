// The receive side and the send routes of one program, fed directly.
#include "core/CentralLink.h"
#include "core/Protocol.h"
#include "core/ui/CommunicationsWindow.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/Cipher.h"
#include "platform/Compat.h"
#include "support/TwoTables.h"
#include <QDir>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The frames are built with the default peer key, so they decrypt only on a table whose peer
// passphrase was left at its default. A test that changes the passphrase has to build its own
// frames, as the reentry test further down does.
struct OneTable : OneTableTest {
    QByteArray frame(qint32 n, const QByteArray &command) { return CommandFrame(n, command, DefaultPeerKey()); }
};

// The colour of the characters of the pane's last line, run by run.
QList<std::pair<QString, QColor>> lastLineRuns(TForm1 &f) {
    // Qt joins neighbouring characters of equal format into one fragment, so the number of runs is
    // the number of format changes plus one. A fragment with no foreground set still reports the
    // default brush's colour, so a caller that must tell "unset" from a real colour has to look at
    // the format's properties.
    QList<std::pair<QString, QColor>> runs;
    const QTextBlock block = f.reChat->document()->lastBlock();
    for (auto it = block.begin(); !it.atEnd(); ++it)
        runs.append({it.fragment().text(), it.fragment().charFormat().foreground().color()});
    return runs;
}

} // namespace

TEST_F(OneTable, FramesAreEchoedLoggedAndEmptyOnesSkipped) {
    // Three whole frames in one chunk, the middle one with an empty command.
    f->TessaroldeCommand(frame(1, "Chat|Game|x|") + frame(2, "") + frame(3, "UnknownWord|1|"));
    EXPECT_EQ(EchoedCommands(*app), QStringList({"Chat|Game|x|", "", "UnknownWord|1|"}));
    EXPECT_EQ(f->CurrentPacketNumber, 3);
    // The empty frame is left out of the log but still counts as a packet: the previous number is
    // its 2, not 1.
    EXPECT_EQ(f->PreviousPacketNumber, 2);
    const QStringList log = GameLogLines(folder);
    ASSERT_EQ(log.size(), 9); // 7 header lines, two commands
    EXPECT_EQ(log.mid(7), QStringList({"Chat|Game|x|", "UnknownWord|1|"}));
    EXPECT_TRUE(f->SocketCommunications.isEmpty());
}

TEST_F(OneTable, TheEchoWaitsForItsWindowAndThenShowsEveryLineInOrder) {
    f->TessaroldeCommand(frame(1, "Chat|Game|a|") + frame(2, "") + frame(3, "Chat|Game|b|"));
    // The pane is read directly here, because the point is what has been laid out. EchoedCommands
    // at the end also finds line "d", which arrived after the window was hidden again.
    EXPECT_TRUE(app->Form8->reDebug->toPlainText().isEmpty()) << "not laid out while hidden";
    app->Form8->show();
    // No events are processed between show() and this check, so the waiting lines must be written
    // during show() itself. The empty command keeps its place as a blank line, hence the two line
    // breaks in a row.
    EXPECT_EQ(app->Form8->reDebug->toPlainText(), "Chat|Game|a|\n\nChat|Game|b|");
    f->TessaroldeCommand(frame(4, "Chat|Game|c|"));
    EXPECT_EQ(app->Form8->reDebug->toPlainText(), "Chat|Game|a|\n\nChat|Game|b|\nChat|Game|c|");
    app->Form8->hide();
    f->TessaroldeCommand(frame(5, "Chat|Game|d|"));
    EXPECT_EQ(EchoedCommands(*app), QStringList({"Chat|Game|a|", "", "Chat|Game|b|", "Chat|Game|c|", "Chat|Game|d|"}));
}

TEST_F(OneTable, TheEchoKeepsTheNewestLinesAndNoPaneKeepsUndoRecords) {
    QByteArray flood;
    // Fifty commands more than the echo holds: numbers 1 to 50 must drop out, so the first line
    // left is 51 and the last is the limit plus 50.
    for (int i = 1; i <= DebugEchoLines + 50; ++i)
        flood += frame(i, "UnknownWord|" + QByteArray::number(i) + "|");
    f->TessaroldeCommand(flood);
    const QStringList echoed = EchoedCommands(*app);
    ASSERT_EQ(echoed.size(), DebugEchoLines);
    EXPECT_EQ(echoed.first(), "UnknownWord|51|");
    EXPECT_EQ(echoed.last(), "UnknownWord|" + QString::number(DebugEchoLines + 50) + "|");
    // With undo left on, a QTextDocument records every appended line, so memory would keep growing
    // even where old lines are trimmed from view.
    EXPECT_FALSE(app->Form8->reDebug->document()->isUndoRedoEnabled());
    f->AddChatLine("one", "Game");
    EXPECT_FALSE(f->reChat->document()->isUndoRedoEnabled());
    EXPECT_EQ(f->reChat->document()->availableUndoSteps(), 0);
}

TEST_F(OneTable, HostileChunksLeaveTheTableAsItWasAndAGoodFrameStillWorks) {
    const TCard card{};
    // One card in a deck and a "1" on the hand label serve as marks: if a bad chunk cleared or
    // rebuilt the table, one of the checks below would notice.
    f->Player[1].Tabletop.Deck[0].Self.append(card);
    f->lboHand->setText("1");
    // A copied QList keeps its own contents once either side changes, so this stays the state from
    // before the first chunk.
    const QList<TPlayer> before = f->Player;
    // The garbage row gives its length explicitly: 36 characters plus the literal's terminating
    // zero byte, so the chunk holds control bytes at both ends.
    struct Row {
        const char *name;
        QByteArray chunk;
    } rows[] = {
        {"garbage", QByteArray("\x01\x02 EndCommand garbage | & EndCommand", 37)},
        {"half a frame", frame(5, "Chat|Game|half|").left(30)},
        {"1 MB without an end marker", "BeginCommand " + QByteArray(1024 * 1024, 'A')},
        {"wrong key", CommandFrame(1, "ClearDeck|0|6|", "another key")},
        {"not Base64", "BeginCommand @@@@ EndCommand"},
        {"short fields", frame(1, "SetName|")},
    };
    // The rows are not independent. The receive buffer is not emptied between them, so the
    // megabyte without an end marker lands behind the unfinished half frame. Changing the order or
    // adding a row can change the number of refusals expected below.
    for (const Row &r : rows) {
        f->TessaroldeCommand(r.chunk);
        // The limit must hold after each chunk, even the one of a megabyte, or a peer that leaves
        // out the end marker could make the buffer grow without end.
        EXPECT_LE(f->SocketCommunications.size(), MaxReceiveBuffer) << r.name;
        EXPECT_EQ(f->Player.size(), before.size()) << r.name;
        EXPECT_EQ(f->Player[1].Tabletop.Deck[0].Self.size(), 1) << r.name;
        EXPECT_EQ(f->Player[0].Name, before[0].Name) << r.name;
    }
    // Every damaged piece refused, in one line.
    EXPECT_EQ(ChatLines(*f).last(), "Ignored 5 malformed commands from the other player.");
    // Checking the last line alone would also pass if each refusal had left a line of its own. The
    // filter shows that refusals from separate chunks are summed in one line.
    EXPECT_EQ(ChatLines(*f).filter("malformed commands").size(), 1);
    // The buffer let go of the unfinished rubbish, so a good frame gets through.
    f->SocketCommunications.clear();
    // The echo still holds words from the rows above; emptied, it can be compared with exactly the
    // one good command.
    app->Form8->ClearEcho();
    f->TessaroldeCommand(frame(9, "UpdateDeckLabels|"));
    EXPECT_EQ(EchoedCommands(*app), QStringList({"UpdateDeckLabels|"}));
    EXPECT_EQ(f->lboHand->text(), "1");
}

TEST_F(OneTable, AHalfFrameWaitsForTheRest) {
    const QByteArray whole = frame(4, "Chat|Game|split|");
    // Twenty bytes stop short of the end marker, so nothing may be dispatched yet and the piece
    // has to stay in the buffer until the rest is appended.
    f->TessaroldeCommand(whole.left(20));
    EXPECT_TRUE(EchoedCommands(*app).isEmpty());
    f->TessaroldeCommand(whole.mid(20));
    EXPECT_EQ(EchoedCommands(*app), QStringList({"Chat|Game|split|"}));
}

TEST_F(OneTable, ABurstArrivingInRandomPiecesAppliesEveryCommandInOrder) {
    // The fixed seed gives the same texts and the same cuts on every run, so a failure can be
    // repeated.
    QRandomGenerator random(7);
    QByteArray burst;
    QStringList said;
    for (int i = 1; i <= 150; ++i) {
        // Between 0 and 299 copies of one letter follow the number, so frame lengths vary and the
        // cuts fall at different places within them. The number makes every line distinct, so a
        // lost, doubled or swapped command shows in the comparison.
        said.append(QString("line %1 ").arg(i) + QString(random.bounded(300), QChar('a' + i % 26)));
        burst += frame(i, "Chat|Game|" + said.last().toUtf8() + "|");
    }
    f->TessaroldeCommand(frame(0, "Chat|Game|ready|")); // the pane's first line replaces its empty one
    // The rounds go from single bytes up to pieces that may hold the whole burst. Each round sends
    // the same frames again, so numbers restart at 1 after 150, and the commands must still be
    // applied.
    for (const qsizetype largest : {qsizetype(1), qsizetype(40), qsizetype(2000), burst.size()}) {
        const qsizetype before = ChatLines(*f).size();
        for (qsizetype at = 0; at < burst.size();) {
            // The upper bound of bounded() is exclusive, hence the plus one; with a largest piece
            // of 1 the result is always 1. A piece reaching past the end is cut short by mid().
            const qsizetype piece = random.bounded(qsizetype(1), largest + 1);
            f->TessaroldeCommand(burst.mid(at, piece));
            at += piece;
        }
        EXPECT_EQ(ChatLines(*f).mid(before), said) << "pieces up to " << largest;
        EXPECT_TRUE(f->SocketCommunications.isEmpty());
        EXPECT_EQ(f->CurrentPacketNumber, 150);
    }
}

TEST_F(OneTable, FieldReadersRejectMissingNumbersAndOutsidePlayersAndZones) {
    // Entry 0 is the command word, so fields count from 1 and the last valid index here is 4.
    const QStringList F = {"X", "1", "abc", "9", "-1"};
    EXPECT_EQ(TForm1::FieldInt(F, 1), 1);
    EXPECT_THROW(TForm1::FieldInt(F, 2), EConvertError);
    // Index 5 lies past the end and is refused as a bad number, the same way as the text "abc",
    // not as a list error.
    EXPECT_THROW(TForm1::FieldInt(F, 5), EConvertError);
    EXPECT_EQ(f->FieldPlayer(F, 1), 1);
    // "9" and "-1" convert well, so it is the range check that refuses them, with a different
    // exception from the one for unreadable numbers.
    EXPECT_THROW(f->FieldPlayer(F, 3), EDroppedCommand);
    EXPECT_THROW(f->FieldPlayer(F, 4), EDroppedCommand);
    EXPECT_THROW(TForm1::FieldZone(F, 3), EDroppedCommand);
}

// "CreateCard|" and "ChangeAndRedrawCard|" share one card form: each command
// takes its sender, place and note from its own fields, reads its fields in
// order (a command with two bad fields is refused for the first), and reads
// an older copy's blank transform name as none.
TEST_F(OneTable, TheCardFormOfBothCardCommands) {
    f->PlayerNumber = 1;
    auto split = [](const QString &command) {
        QStringList F = command.split('|');
        // Commands end in "|", so split() yields one empty entry too many. Dropping it leaves 20
        // entries (0 to 19) for the full create command and 19 for the redraw one, which has no
        // note.
        F.removeLast();
        return F;
    };
    const TCardForm made = f->ReceivedCardForm(
        split("CreateCard|1|7|30|40|Bear|-1|100005|0|2|0|1|-1|M10|1|Green|2/2|-1| |n|"), TCardFormKind::CreateCard);
    EXPECT_EQ(made.Sender, 1);
    EXPECT_EQ(made.Zone, 7);
    const TCard &c = made.Card;
    // Each arg() fills the lowest-numbered markers still left, so the calls must stay in marker
    // order. Comparing one string checks all these fields at once and shows the whole card when
    // one is wrong.
    EXPECT_EQ(QString("%1,%2 %3 F%4 T%5 U%6 A%7 [%8|%9|%10|%11|%12|%13] O%14 C%15")
                  .arg(c.X)
                  .arg(c.Y)
                  .arg(c.UniqueID)
                  .arg(c.Flipped)
                  .arg(c.Turned)
                  .arg(c.Untaps)
                  .arg(c.Attacking)
                  .arg(c.Name, c.Counters, c.CardSet, c.Color, c.Points, c.Note)
                  .arg(c.Owner)
                  .arg(c.Controller),
              "30,40 100005 F1 T0 U1 A1 [Bear|2|M10|Green|2/2|n] O0 C1");
    // Field 18 was sent as a single space.
    EXPECT_EQ(c.Transform, "");

    const TCardForm redrawn = f->ReceivedCardForm(
        split("ChangeAndRedrawCard|0|1|30|40|Dusk Hound|0|100005|-1||1|1|-1|M10|0|Red|4/3|0|Dawn Hound|"),
        TCardFormKind::ChangeAndRedrawCard);
    EXPECT_EQ(redrawn.Sender, 0);
    EXPECT_EQ(redrawn.Zone, 1);
    EXPECT_EQ(QPoint(redrawn.Card.X, redrawn.Card.Y), QPoint(0, 0)) << "the place stays";
    EXPECT_EQ(redrawn.Card.Name, "Dusk Hound");
    // Field 8 holds -1 here, so a flag counts as set for -1 and not just for 1.
    EXPECT_TRUE(redrawn.Card.Turned);
    EXPECT_EQ(redrawn.Card.Owner, 1);
    EXPECT_EQ(redrawn.Card.Transform, "Dawn Hound");

    // Most rows carry two faults, and the start of the message tells which was met first. They
    // also pin where the sender comes from: field 11 for create, where 5 is refused, and field 1
    // for redraw, where 4 is refused before the zone 9 is looked at. The row without a note has
    // entries 0 to 18, so reading entry 19 fails.
    const struct {
        const char *what;
        QString command;
        TCardFormKind kind;
        const char *refusal; // the start of the message
    } bad[] = {
        {"create: place before identifier", "CreateCard|1|1|x|40|Bear|0|y|0||0|1|-1|M10|1||2/2|0|||",
         TCardFormKind::CreateCard, "\"x\""},
        {"redraw: the place is not read", "ChangeAndRedrawCard|1|1|x|40|Bear|0|y|0||0|1|-1|M10|1||2/2|0||",
         TCardFormKind::ChangeAndRedrawCard, "\"y\""},
        {"create: sender before untaps", "CreateCard|1|1|0|0|Bear|0|5|0||0|5|z|M10|1||2/2|0|||",
         TCardFormKind::CreateCard, "Ignored \"CreateCard\" from the other player: there is no player 5"},
        {"redraw: field 11 is not read", "ChangeAndRedrawCard|1|1|0|0|Bear|0|5|0||0|5|z|M10|1||2/2|0||",
         TCardFormKind::ChangeAndRedrawCard, "\"z\""},
        {"redraw: sender first", "ChangeAndRedrawCard|4|9|0|0|Bear|0|5|0||0|1|-1|M10|1||2/2|0||",
         TCardFormKind::ChangeAndRedrawCard,
         "Ignored \"ChangeAndRedrawCard\" from the other player: there is no player 4"},
        {"create: no note field", "CreateCard|1|1|0|0|Bear|0|5|0||0|1|-1|M10|1||2/2|0||", TCardFormKind::CreateCard,
         "List index (19) out of bounds"},
        {"create: the card rule", "CreateCard|1|1|0|0|a\\b|0|5|0||0|1|-1|M10|1||2/2|0|||", TCardFormKind::CreateCard,
         "Ignored \"CreateCard\" from the other player: "},
    };
    for (const auto &b : bad) {
        SCOPED_TRACE(b.what);
        // If nothing is thrown this stays empty, and the prefix check below fails, so a command
        // wrongly accepted is caught too.
        QString refusal;
        try {
            f->ReceivedCardForm(split(b.command), b.kind);
        } catch (const std::runtime_error &e) {
            refusal = QString::fromStdString(e.what());
        }
        EXPECT_TRUE(refusal.startsWith(b.refusal)) << refusal.toStdString();
    }
}

TEST_F(OneTable, InconsistencyLineWordings) {
    f->AddInconsistencyLine("Communications CutCard");
    EXPECT_EQ(ChatLines(*f).last(),
              "Tessarolde encountered a small bug in Communications CutCard.  Don't worry; we corrected it for you, "
              "so you're fine.  However, if you can recreate this bug and make this message appear again, let us "
              "know what you did to cause it so we can fix it.  Thanks!");
    // The same colour as the "Turn" kind of chat line.
    EXPECT_EQ(lastLineRuns(*f).first().second, QColor(245, 38, 112));
    // The wording depends on the name passed in. The two texts differ in punctuation: here a comma
    // follows "worry" and none stands before "so".
    f->AddInconsistencyLine("UpdateCard");
    EXPECT_TRUE(ChatLines(*f).last().contains("in UpdateCard.  Don't worry, we corrected it for you so you're fine."));
}

TEST_F(OneTable, SendRoutes) {
    // The log already holds its header, so only what comes after this count is compared.
    const int logBefore = int(GameLogLines(folder).size());
    // Neither connected nor relayed: logged, not numbered.
    f->SendData("Chat|Game|alone|");
    EXPECT_EQ(f->PacketCount, 0);
    EXPECT_EQ(GameLogLines(folder).mid(logBefore), QStringList({"Chat|Game|alone|"}));

    // Relayed: one envelope per other player, one number for all.
    RecordingLink link;
    f->CentralServerSocket = &link;
    f->ServerBasedGame = true;
    // With no one but Red on the list nothing goes out, yet the number is used up. That is why the
    // next frame is expected to carry 2.
    f->PlayerList = {"Red"};
    f->SendData("Pong|");
    EXPECT_EQ(f->PacketCount, 1);
    EXPECT_TRUE(link.sent.isEmpty());
    f->PlayerList = {"Red", "Blue", "Green"};
    f->SendData("Ping|Gravlune Rocks|");
    ASSERT_EQ(link.sent.size(), 2);
    // Two layers: the command is framed once with the peer key, and that same frame is then
    // wrapped for each receiver with the envelope key. Both envelopes must therefore carry
    // identical inner bytes.
    const QByteArray frameSent = CommandFrame(2, "Ping|Gravlune Rocks|", DefaultPeerKey());
    const QByteArray envKey = "%7/\\KW,!(5|\\|\\8M";
    EXPECT_EQ(link.sent[0], ServerEnvelope({"ForwardPacket", "Blue", frameSent}, envKey));
    EXPECT_EQ(link.sent[1], ServerEnvelope({"ForwardPacket", "Green", frameSent}, envKey));
    // The link lives on this function's stack while the form belongs to the fixture and outlives
    // it, so the pointer is cleared before the link goes.
    f->CentralServerSocket = nullptr;
}

TEST_F(OneTable, PassPhrasesAreSettings) {
    EXPECT_EQ(f->Passphrases.PeerCommandPassphrase, DefaultPeerKey());
    EXPECT_EQ(f->Passphrases.ServerEnvelopePassphrase, "%7/\\KW,!(5|\\|\\8M");
    EXPECT_EQ(f->Passphrases.SaveLinePassphrase, "quendrix");
    EXPECT_EQ(f->Passphrases.SaveStreamPassphrase, "marblefrostly");
    TempFolder other;
    // The settings must be on disk before the instance is built, since the passphrases are checked
    // straight after construction.
    other.write("Tessarolde.ini", "[Passphrases]\nGameLogPassphrase=1234\nPeerCommandPassphrase=ours\n");
    TScriptedPrompts p;
    TInstance second(other.path(), &p);
    EXPECT_EQ(second.Form1->Passphrases.PeerCommandPassphrase, "ours");
    // An unconnected table still logs what it sends, so the changed log passphrase can be tested
    // without a link: the line has to be readable with "1234".
    second.Form1->SendData("Chat|Game|k|");
    EXPECT_EQ(GameLogLines(other, "1234").last(), "Chat|Game|k|");
}

TEST(GameLog, EveryStartAddsTheHeaderAndAnUnwritableFolderFallsBackOrStaysQuiet) {
    TempFolder folder;
    {
        TScriptedPrompts p;
        // The inner scopes end the first instance before the second starts, giving two starts in a
        // row on one folder.
        TInstance a(folder.path(), &p);
    }
    {
        TScriptedPrompts p;
        TInstance b(folder.path(), &p);
    }
    const QStringList log = GameLogLines(folder);
    ASSERT_EQ(log.size(), 14);
    for (int start : {0, 7}) {
        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE(log[start + i].isEmpty());
        EXPECT_FALSE(log[start + 6].isEmpty());
    }

    // "gamelog.txt" that cannot be opened: the second name is used.
    TempFolder blocked;
    // A directory of that name makes opening the file fail on any platform, without depending on
    // file permissions.
    QDir(blocked.path()).mkdir("gamelog.txt");
    TScriptedPrompts p;
    TInstance c(blocked.path(), &p);
    EXPECT_TRUE(blocked.exists("gamelog1.txt"));
    c.Form1->SendData("Chat|Game|still works|");
}

TEST_F(OneTable, ChatLineColoursByKind) {
    f->Player[0].Name = "Red";
    f->Player[1].Name = "Blue";
    // "Play" shares its colour with "Game" and differs by the italics alone. The lower-case
    // "status" turns out white, not in the colour of "Status": kinds are matched with regard to
    // case, and an unknown one falls back to white.
    struct Row {
        const char *kind;
        QColor colour;
        bool italic;
    } rows[] = {
        {"Phase", QColor(101, 217, 235), false}, {"Comment", QColor(114, 113, 93), false},
        {"Turn", QColor(245, 38, 112), false},   {"Status", QColor(174, 127, 211), false},
        {"Game", QColor(166, 226, 42), false},   {"Play", QColor(166, 226, 42), true},
        {"status", QColor(Qt::white), false},
    };
    for (const Row &r : rows) {
        f->AddChatLine(QString("a %1 line").arg(r.kind), r.kind);
        const auto runs = lastLineRuns(*f);
        ASSERT_EQ(runs.size(), 1) << r.kind;
        EXPECT_EQ(runs[0].second, r.colour) << r.kind;
        // The runs carry text and colour but no font, so the italics are read from the block
        // itself.
        const QTextBlock block = f->reChat->document()->lastBlock();
        EXPECT_EQ(block.begin().fragment().charFormat().fontItalic(), r.italic) << r.kind;
    }
    // A chat line: the speaker's name at its head in that player's colour,
    // the rest white; a name further on colours nothing.
    f->AddChatLine("Blue says: hi Red", "Chat");
    // "Blue says: hi Red" splits into "Blue" and " says: hi Red"; a third run would mean that the
    // second name had been coloured as well.
    auto runs = lastLineRuns(*f);
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0], std::make_pair(QString("Blue"), QColor(255, 132, 11)));
    EXPECT_EQ(runs[1].second, QColor(Qt::white));
    f->AddChatLine("Red says: hi", "Chat");
    runs = lastLineRuns(*f);
    EXPECT_EQ(runs[0], std::make_pair(QString("Red"), QColor(228, 210, 71)));
    // The tags must appear as typed, which shows that chat text is not inserted as HTML.
    f->AddChatLine("Nobody says: <b>hi</b>", "Chat");
    EXPECT_EQ(ChatLines(*f).last(), "Nobody says: <b>hi</b>");
    // With an unknown speaker no colour is set at all, which is not the same as white. The
    // property is asked for because a colour read from the format could not show the difference.
    EXPECT_FALSE(
        f->reChat->document()->lastBlock().begin().fragment().charFormat().hasProperty(QTextFormat::ForegroundBrush));
}

TEST_F(OneTable, ChatInputPostsLocallyAndSendsEscaped) {
    f->Player[f->PlayerNumber].Name = "Red";
    const int logBefore = int(GameLogLines(folder).size());
    // The text holds both characters that need escaping: "|" would otherwise split the command
    // into extra fields. They leave as "(%)" and "(&)", while the local pane shows them as typed.
    f->Edit1->setText("a|b's");
    QTest::keyClick(f->Edit1, Qt::Key_Return);
    EXPECT_EQ(ChatLines(*f).last(), "Red says: a|b's");
    EXPECT_TRUE(f->Edit1->text().isEmpty());
    f->Edit1->setText("x");
    // Return with Ctrl, Alt or Meta must not post, so the text stays in the box.
    for (auto mod : {Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier})
        QTest::keyClick(f->Edit1, Qt::Key_Return, mod);
    EXPECT_EQ(f->Edit1->text(), "x");
    f->Edit1->clear();
    // Shift does not hold the line back, the keypad's Enter works like Return, and an empty text
    // is posted too.
    QTest::keyClick(f->Edit1, Qt::Key_Enter, Qt::ShiftModifier);
    EXPECT_EQ(ChatLines(*f).last(), "Red says: ");
    // Exactly two lines also proves that the three presses with a modifier sent nothing.
    EXPECT_EQ(GameLogLines(folder).mid(logBefore),
              QStringList({"Chat|Chat|Red says: a(%)b(&)s|", "Chat|Chat|Red says: |"}));
}

// A handler that lets events run (here the saved game going out line by
// line) takes no further commands meanwhile: what arrives waits in the buffer
// and is worked off in arrival order once the handler returns, so a flood
// never nests handlers on the stack.
TEST(Reentry, AChunkArrivingDuringAHandlerWaitsAndKeepsArrivalOrder) {
    TScriptedPrompts prompts;
    TempFolder folder;
    TInstance app(folder.path(), &prompts);
    TForm1 &f = *app.Form1;
    f.InitializeAll();
    const auto frame = [&](qint32 n, const QByteArray &c) {
        return CommandFrame(n, c, f.Passphrases.PeerCommandPassphrase);
    };
    const QString save = folder.path() + "offered.sav";
    ASSERT_TRUE(f.SaveGame(save));
    f.LoadedFileName = save;
    f.AwaitingLoadAnswer = true;
    // Both start values are ones the checks reject, so the test also fails if the timer does not
    // fire during the call.
    int depthSeen = -1;
    bool appliedAtOnce = true;
    // A zero timer fires the next time events are processed. Nothing in this test runs the event
    // loop itself, so it can go off only from within the handler started below.
    QTimer::singleShot(0, &f, [&] {
        depthSeen = f.DispatchDepth;
        f.TessaroldeCommand(frame(3, "Chat|Game|third|"));
        // Looked up right after the nested call returns, before the outer one goes on; "third"
        // being there already would mean that it was dispatched inside the running handler.
        appliedAtOnce = ChatLines(f).contains("third");
    });
    // Both frames come in one chunk, so "second" is already waiting when the timer adds "third"
    // behind it. A nested dispatch could put them in the wrong order.
    f.TessaroldeCommand(frame(1, "SendMeLoadedGamePls|") + frame(2, "Chat|Game|second|"));
    EXPECT_EQ(depthSeen, 1) << "the chunk arrived while the transfer's handler ran";
    EXPECT_FALSE(appliedAtOnce);
    const QStringList lines = ChatLines(f);
    ASSERT_GE(lines.size(), 2);
    // Only the last two lines are compared, as the transfer may have written chat lines of its own
    // before them.
    EXPECT_EQ(lines.mid(lines.size() - 2), QStringList({"second", "third"}));
    EXPECT_TRUE(f.SocketCommunications.isEmpty());
    EXPECT_EQ(f.DispatchDepth, 0);
    EXPECT_TRUE(prompts.Errors.isEmpty());
}
