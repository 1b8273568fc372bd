#include "core/Protocol.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "lobby/CentralServer.h"
#include "lobby/CentralServerTrust.h"
#include "lobby/ui/LobbyGames.h"
#include "lobby/ui/ircChat.h"
#include "platform/Cipher.h"
#include "platform/ui/Prompts.h"
#include "session/ui/GameLinkWatch.h"
#include "support/CentralStandIn.h"
#include "support/FaultProxy.h"
#include "support/QtPrint.h"
#include "support/ServerProcess.h"
#include "support/TempFolder.h"
#include "support/TwoTables.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace {
const QByteArray Key = "%7/\\KW,!(5|\\|\\8M";

// The markers stay in plain text around the cipher text, so a reader can find where a message
// starts and ends before decrypting it. The spaces next to the markers belong to the format.
QByteArray envelope(const QByteArray &plain) {
    return "ServerBegin " + Encrypt(plain, Key) + " ServerEnd";
}

// A client whose callbacks write into the lists beside it. The callbacks hold this object's
// address, so a Link must stay where it was made and not be copied or moved.
struct Link {
    TSTCPClient c;
    QStringList status;
    QList<QList<QByteArray>> messages;
    // Relayed frames are appended with nothing between them, so a test counts end markers or cuts
    // the frames off again to tell them apart.
    QByteArray frames;
    // Plain, as the stand-in server speaks; TLS has tests of its own.
    explicit Link(const QString &account) {
        c.UseTls = false;
        c.Key = Key;
        c.Account = account;
        c.OnStatus = [this](const QString &l) { status.append(l); };
        c.OnMessage = [this](const QList<QByteArray> &m) { messages.append(m); };
        c.OnPeerFrames = [this](const QByteArray &f) { frames += f; };
        c.OnRunDone = [this](bool up) { done = up ? 1 : 0; };
    }
    // Starts an attempt and polls until it has ended: true when connected.
    bool run(const QString &address, const QString &port, const QList<QByteArray> &checkIn) {
        // Cleared before Run(), so that the result of an earlier attempt cannot end the wait
        // below.
        done = -1;
        if (!c.Run(address, port, checkIn))
            return false;
        EXPECT_TRUE(c.Connecting());
        // Either outcome ends the wait. If neither comes in time, done is still -1: the
        // expectation fails and run() returns false.
        EXPECT_TRUE(WaitUntil([&] {
            c.CallAction();
            return done >= 0;
        }));
        return done == 1;
    }
    // -1 while no attempt has ended, 0 after a failed one, 1 after a connected one.
    int done = -1;
    // Looks through all messages since the Link was made, as the list is not emptied between
    // waits. A name that has already arrived is found at once, so waiting for a second message of
    // the same name needs another check.
    bool waitFor(const QByteArray &name) {
        return WaitUntil([&] {
            c.CallAction();
            for (const auto &m : messages)
                if (m.value(0) == name)
                    return true;
            return false;
        });
    }
};
} // namespace

namespace {
// What one stream read yields: "frame:" + the frame, or "envelope:" + its
// fields joined with "/".
QStringList readStream(const QList<QByteArray> &pieces, bool *overflowed = nullptr) {
    // One reader for all the pieces: it has to keep the unfinished end of one piece until the next
    // arrives.
    TServerStream stream;
    QStringList out;
    for (const QByteArray &piece : pieces) {
        bool overflow = false;
        for (const TServerStream::TItem &item : stream.Feed(piece, overflow))
            out.append(item.PeerFrame ? "frame:" + QString::fromLatin1(item.Text)
                                      : "envelope:" + QString::fromUtf8(ReadServerEnvelope(item.Text, Key).join('/')));
        if (overflow && overflowed)
            *overflowed = true;
    }
    return out;
}

// Cuts the text at the given offsets, in whatever order they come: "abcdef" cut at 4 and 1 gives
// "a", "bcd", "ef". The offsets must lie within the text; a repeated offset or one of 0 gives an
// empty piece.
QList<QByteArray> cutAt(const QByteArray &text, QList<qsizetype> cuts) {
    QList<QByteArray> out;
    qsizetype from = 0;
    std::sort(cuts.begin(), cuts.end());
    // The text's end is added as the last cut, or the piece behind the final offset would be lost.
    cuts.append(text.size());
    for (qsizetype at : cuts) {
        out.append(text.mid(from, at - from));
        from = at;
    }
    return out;
}
} // namespace

TEST(CentralStream, EnvelopesAndFramesAreReadWholeAndInOrderWhateverTheCut) {
    const QByteArray frameA = "BeginCommand " + QByteArray(40, 'a') + " EndCommand";
    const QByteArray frameB = "BeginCommand " + QByteArray(900, 'b') + " EndCommand";
    // The first envelope has no closing bar and the other two have one. Both forms are expected to
    // read alike, without an empty last field.
    const QByteArray stream = envelope("IPAddress|1.2.3.4") + frameA + envelope("IPAddress|5.6.7.8|") + frameB +
                              frameA + envelope("LoginReply|1|fine|");
    const QStringList expected = {"envelope:IPAddress/1.2.3.4",
                                  "frame:" + frameA,
                                  "envelope:IPAddress/5.6.7.8",
                                  "frame:" + frameB,
                                  "frame:" + frameA,
                                  "envelope:LoginReply/1/fine"};
    // The first cut falls between "Begin" and "Command", the second right after " End", so neither
    // piece holds a whole marker.
    const qsizetype inBegin = stream.indexOf("BeginCommand") + 5, inEnd = stream.indexOf(" EndCommand") + 4;
    // The search from 10 skips the envelope at the start of the stream and finds the second one;
    // 20 on from there is 8 bytes into its cipher text, as the opening takes 12. The other cut
    // falls in the first envelope's end marker, after " Se". It lies earlier in the stream, which
    // cutAt() puts right by sorting.
    const qsizetype inEnvelope = stream.indexOf("ServerBegin", 10) + 20, inMarker = stream.indexOf(" ServerEnd") + 3;
    struct Case {
        const char *name;
        QList<QByteArray> pieces;
    };
    QList<Case> cases = {{"whole", {stream}},
                         {"inside BeginCommand", cutAt(stream, {inBegin})},
                         {"inside EndCommand", cutAt(stream, {inEnd})},
                         {"inside an envelope and its end marker", cutAt(stream, {inEnvelope, inMarker})},
                         {"every byte", cutAt(stream, [&] {
                              // Starts at 1 and stops before the size, so each piece is exactly
                              // one byte and none is empty.
                              QList<qsizetype> all;
                              for (qsizetype i = 1; i < stream.size(); ++i)
                                  all.append(i);
                              return all;
                          }())}};
    // Fixed seeds give the same cuts on every run, so a failure can be repeated. Pieces are at
    // most 100 bytes long, so the 900-byte frame always spans several.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 dice(seed);
        QList<qsizetype> cuts;
        for (qsizetype at = 1 + dice() % 100; at < stream.size(); at += 1 + dice() % 100)
            cuts.append(at);
        cases.append({"random", cutAt(stream, cuts)});
    }
    for (const Case &c : cases)
        EXPECT_EQ(readStream(c.pieces), expected) << c.name;
}

TEST(CentralStream, TextOutsideMessagesIsDroppedAndAnUnfinishedMessageIsBounded) {
    const QByteArray hi = envelope("CheckInReply|1|hi|");
    // Noise before a message, and an envelope that another message cuts off.
    EXPECT_EQ(readStream({"hello " + hi}), QStringList{"envelope:CheckInReply/1/hi"});
    EXPECT_EQ(readStream({"ServerBegin abc", "BeginCommand x EndCommand"}),
              QStringList{"frame:BeginCommand x EndCommand"});
    // A relayed frame runs to its end marker: what follows its opening is
    // the other player's text, never the server's.
    EXPECT_TRUE(readStream({"BeginCommand abc", hi}).isEmpty());
    EXPECT_TRUE(readStream({"no marker at all"}).isEmpty());

    // An unfinished envelope or frame past the bound is an error; the stream
    // then reads on from the next message.
    for (const QByteArray &opening : {QByteArray("ServerBegin "), QByteArray("BeginCommand ")}) {
        TServerStream stream;
        bool overflow = false;
        stream.Feed(opening, overflow);
        // Counts all bytes given, the opening included, to compare with the bound afterwards.
        qsizetype fed = opening.size();
        // The second condition ends the loop for a reader that never reports the overflow. With a
        // bound of 262144 and an opening of 12 bytes, 64 blocks make 262156 bytes, so the report
        // has to come with the 64th or 65th block.
        while (!overflow && fed <= MaxServerMessageBytes + 4096) {
            // Looked at before each block: the reader may hold at most one block more than the
            // bound.
            EXPECT_LE(stream.Pending(), MaxServerMessageBytes + 4096);
            stream.Feed(QByteArray(4096, 'Q'), overflow);
            fed += 4096;
        }
        EXPECT_TRUE(overflow) << opening.constData();
        EXPECT_GT(fed, MaxServerMessageBytes);
        // The overflow throws away what was held, so none of it can run into the next message.
        EXPECT_EQ(stream.Pending(), 0);
        // The flag is still true from the loop, so the check after this also shows that Feed()
        // clears it and does not only set it.
        const auto next = stream.Feed(hi, overflow);
        EXPECT_FALSE(overflow);
        ASSERT_EQ(next.size(), 1);
        EXPECT_EQ(ReadServerEnvelope(next[0].Text, Key).value(0), "CheckInReply");
    }
}

// The other player chooses the text of a relayed frame. If the reader looked for envelopes inside
// it, that player could speak as the server, so a frame with markers in its text must vanish
// whole.
TEST(CentralStream, AnEnvelopeInsideARelayedFrameIsNeverTheServersWord) {
    const QByteArray forged = envelope("IPAddress|203.0.113.66|");
    const QByteArray good = "BeginCommand QUJD EndCommand", real = envelope("LoginReply|1|fine|");
    struct {
        const char *name;
        QByteArray relayed;
    } rows[] = {
        {"an envelope as the frame's text", "BeginCommand " + forged + " EndCommand"},
        {"an envelope and cipher text", "BeginCommand QUJD" + forged + "QUJD EndCommand"},
        {"an envelope behind a frame opening inside the frame",
         "BeginCommand QUJD BeginCommand " + forged + " EndCommand"},
        {"bare markers", "BeginCommand ServerBegin ServerEnd EndCommand"},
    };
    for (const auto &r : rows) {
        // The suspect frame sits between good messages: it must yield nothing itself and must not
        // swallow the envelope and frame behind it.
        const QByteArray stream = good + r.relayed + real + good;
        const QStringList expected = {"frame:" + QString::fromLatin1(good), "envelope:LoginReply/1/fine",
                                      "frame:" + QString::fromLatin1(good)};
        QList<qsizetype> everyByte;
        for (qsizetype i = 1; i < stream.size(); ++i)
            everyByte.append(i);
        for (const QList<QByteArray> &pieces : {QList<QByteArray>{stream}, cutAt(stream, everyByte)}) {
            // Read here and not through readStream(), because the count of dropped messages is
            // needed from the same reader.
            TServerStream reader;
            QStringList out;
            for (const QByteArray &piece : pieces) {
                bool overflow = false;
                for (const TServerStream::TItem &item : reader.Feed(piece, overflow))
                    out.append(item.PeerFrame
                                   ? "frame:" + QString::fromLatin1(item.Text)
                                   : "envelope:" + QString::fromUtf8(ReadServerEnvelope(item.Text, Key).join('/')));
                EXPECT_FALSE(overflow);
            }
            EXPECT_EQ(out, expected) << r.name << " in " << pieces.size() << " pieces";
            // One drop for the whole frame, even where a second opening stands inside it;
            // otherwise the inner part would have been read as a message of its own.
            EXPECT_EQ(reader.Dropped(), 1) << r.name;
        }
    }
}

// The text must be exactly one frame from first byte to last: a non-empty body, no marker or line
// break within it, and nothing before or after, not even a space.
TEST(CentralStream, OnlyOneWholeCommandFrameIsRelayable) {
    struct {
        QByteArray frame;
        bool one;
    } rows[] = {
        {"BeginCommand QUJD EndCommand", true},
        {"BeginCommand " + Encrypt("7&SetLife|0|20|", Key) + " EndCommand", true},
        {"BeginCommand  EndCommand", false},
        {"BeginCommand EndCommand", false},
        {"BeginCommand QUJD EndCommand BeginCommand QUJD EndCommand", false},
        {"BeginCommand QUJD EndCommand" + envelope("IPAddress|1.2.3.4|") + "BeginCommand QUJD EndCommand", false},
        {"BeginCommand " + envelope("IPAddress|1.2.3.4|") + " EndCommand", false},
        {"BeginCommand QU\nJD EndCommand", false},
        {"BeginCommand QUJD EndCommand ", false},
        {" BeginCommand QUJD EndCommand", false},
    };
    for (const auto &r : rows)
        EXPECT_EQ(IsOneCommandFrame(r.frame), r.one) << r.frame.constData();
}

// A number other than 0 counts as yes, and so does the word "true" in any case. Other words such
// as "yes", and an empty field, count as no.
TEST(CentralEnvelopes, OkReadsNumbersAndWordsInAnyCase) {
    struct {
        QByteArray text;
        bool ok;
    } rows[] = {{"0", false},     {"1", true},    {"-1", true},   {"TRUE", true},
                {"false", false}, {"tRuE", true}, {"yes", false}, {"", false}};
    for (const auto &r : rows)
        EXPECT_EQ(ServerReplyOk({"X", r.text}, 1), r.ok) << r.text.constData();
    // The reply has no field 1 at all; a missing field reads as a refusal.
    EXPECT_FALSE(ServerReplyOk({"X"}, 1));
}

TEST(CentralLink, ChecksInAndReadsTheReplies) {
    CentralStandIn server;
    server.reportedAddress = "10.1.2.3";
    Link red("Red@localhost");
    // Returns once the link is connected. The server's answers may still be on their way, hence
    // the wait that follows.
    ASSERT_TRUE(red.run("127.0.0.1", QString::number(server.port()), {"CheckIn", "Red", "pw", "Login"}));
    ASSERT_TRUE(red.waitFor("CheckInReply"));
    EXPECT_EQ(server.received.value(0), "CheckIn|Red|pw|Login|");
    // The address arrives before the reply to the check-in, so the two are messages 0 and 1.
    EXPECT_EQ(red.messages.value(0), (QList<QByteArray>{"IPAddress", "10.1.2.3"}));
    EXPECT_TRUE(ServerReplyOk(red.messages.value(1), 1));
    // Each step said as it happens: connected only once the server has
    // answered the check-in.
    const QStringList before = red.status;
    // Reading the reply does not announce the connection by itself; this call does, which is why
    // the status lines were copied before it.
    red.c.CheckedIn();
    EXPECT_EQ(before,
              (QStringList{"Connecting to the central server at 127.0.0.1:" + QString::number(server.port()) + "...",
                           CentralServerWords::NotPrivate(), "Checking in with the central server..."}));
    EXPECT_EQ(red.status.mid(before.size()), QStringList{"Connected to the central server."});
    EXPECT_TRUE(CentralServerWords::NotPrivate().startsWith("The connection to the central server is not private"));

    red.c.Send({"Ping"});
    ASSERT_TRUE(WaitUntil([&] { return server.receivedNamed("Ping").size() == 1; }));
    EXPECT_EQ(server.receivedNamed("Ping")[0], "Ping|");
}

TEST(CentralLink, AnUnreachableServerIsReportedAndAPortThatIsNoNumberSendsNothing) {
    Link red("Red@localhost");
    // A short time-out, so that the attempt gives up quickly.
    red.c.tiCentralServerConnect.setInterval(300);
    // The attempt returns at once; the refusal is shown, the give-up waits for
    // the time-out.
    const quint16 port = RefusingLoopbackPort();
    // Run() is called directly, as Link::run() would poll to the end and hide the state in
    // between. FQuit is false while the attempt is pending and true once it has failed.
    ASSERT_TRUE(red.c.Run("127.0.0.1", QString::number(port), {"CheckIn", "Red", "pw", "Login"}));
    EXPECT_TRUE(red.c.Connecting());
    EXPECT_FALSE(red.c.FQuit);
    ASSERT_TRUE(WaitUntil([&] {
        red.c.CallAction();
        return red.done >= 0;
    }));
    EXPECT_EQ(red.done, 0);
    EXPECT_TRUE(red.c.FQuit);
    EXPECT_EQ(red.status.value(0), "Connecting to the central server at 127.0.0.1:" + QString::number(port) + "...");
    // In a user's words, not the socket's.
    EXPECT_EQ(red.status.value(1), "Could not reach the central server at 127.0.0.1:" + QString::number(port) +
                                       ": the connection was refused.");

    Link blue("Blue@localhost");
    // True from Run() means only that an attempt has started. A port with a letter in it starts
    // none: the user gets one status line, and there is no outcome to wait for.
    EXPECT_FALSE(blue.c.Run("127.0.0.1", "44x7", {"CheckIn"}));
    EXPECT_EQ(blue.status.size(), 1);
    EXPECT_FALSE(blue.c.Connected());
}

TEST(CentralLink, ALinkThatCutsEveryByteReadsWholeMessagesAndAnEndlessOneClosesIt) {
    CentralStandIn server;
    server.reportedAddress = "10.1.2.3";
    // The client dials the proxy, which passes the bytes on to the server, so the pieces it reads
    // are the proxy's doing.
    FaultProxy proxy("127.0.0.1", server.port());
    proxy.Cut(1, 1);
    ASSERT_TRUE(proxy.Listen());
    Link red("Red@localhost");
    ASSERT_TRUE(red.run("127.0.0.1", QString::number(proxy.port()), {"CheckIn", "Red", "pw", "Login"}));
    ASSERT_TRUE(red.waitFor("CheckInReply"));
    EXPECT_EQ(server.received.value(0), "CheckIn|Red|pw|Login|");
    EXPECT_EQ(red.messages.value(0), (QList<QByteArray>{"IPAddress", "10.1.2.3"}));

    // A relayed frame and an envelope back to back, a byte at a time.
    const QByteArray frame = "BeginCommand " + QByteArray(300, 'z') + " EndCommand";
    // writeRaw() sends the bytes as they stand, while sendTo() makes an envelope of its fields.
    server.writeRaw("Red", frame);
    server.sendTo("Red", {"LoginReply", "1", "fine"});
    // The frame was sent first on the same connection, so once this reply is here the frame has
    // been read too.
    ASSERT_TRUE(red.waitFor("LoginReply"));
    EXPECT_EQ(red.frames, frame);
    EXPECT_EQ(red.messages.last(), (QList<QByteArray>{"LoginReply", "1", "fine"}));

    // A message that never ends: past the bound the link is closed, with a
    // line that says so.
    proxy.Cut(0, 0);
    // No end marker, and the text alone is 10 bytes past the bound, so the reader cannot go on
    // waiting for the rest.
    server.writeRaw("Red", "ServerBegin " + QByteArray(MaxServerMessageBytes + 10, 'A'));
    ASSERT_TRUE(WaitUntil([&] {
        red.c.CallAction();
        return !red.c.Connected();
    }));
    EXPECT_TRUE(red.status.contains("The central server sent a message longer than 262144 bytes; the link to it is "
                                    "closed."))
        << red.status.join('\n').toStdString();
    // Nothing half read may stay behind, or it would be taken for the start of the next
    // connection's first message.
    EXPECT_EQ(red.c.Stream.Pending(), 0);
}

class CentralRelay : public OneTableTest {};

// Follows one chat line all the way: the table packs it into a frame, Red's link sends it as a
// ForwardPacket, the server passes the frame to Blue, and Blue's copy is decoded again.
TEST_F(CentralRelay, ARelayedCommandReachesTheOtherPlayerAsItsFrame) {
    CentralStandIn server;
    Link red("Red@localhost"), blue("Blue@localhost");
    const QString port = QString::number(server.port());
    ASSERT_TRUE(red.run("127.0.0.1", port, {"CheckIn", "Red", "a", "Login"}));
    ASSERT_TRUE(blue.run("127.0.0.1", port, {"CheckIn", "Blue", "b", "Login"}));
    ASSERT_TRUE(red.waitFor("CheckInReply") && blue.waitFor("CheckInReply"));

    // The table sends through this test's link and only borrows it.
    f->CentralServerSocket = &red.c;
    f->ServerBasedGame = true;
    f->PlayerList = QStringList{"Red", "Blue"};
    f->LinkWatch->NewConversation();
    f->SendData("Chat|Chat|hello|");
    // Two end markers mean two whole frames: the session's hello and the chat line.
    ASSERT_TRUE(WaitUntil([&] {
        blue.c.CallAction();
        return blue.frames.count(" EndCommand") == 2;
    }));
    // The session's hello goes first on a new conversation, unnumbered.
    const QList<QByteArray> forwards = server.receivedNamed("ForwardPacket");
    ASSERT_EQ(forwards.size(), 2);
    for (const QByteArray &forward : forwards)
        EXPECT_TRUE(forward.startsWith("ForwardPacket|Blue|BeginCommand ")) << forward.toStdString();
    // CutFrame() takes one frame off the front of the buffer at each call, so it works on a copy.
    QByteArray buffer = blue.frames, cipher, payload;
    // Starts at a number that neither frame carries, so the 0 expected for the hello must have
    // come from DecodeFrame().
    qint32 packet = -1;
    ASSERT_EQ(CutFrame(buffer, cipher), TFrameCut::Frame);
    ASSERT_TRUE(DecodeFrame(cipher, f->Passphrases.PeerCommandPassphrase, packet, payload));
    EXPECT_EQ(packet, 0);
    EXPECT_TRUE(payload.startsWith("SessionHello|1|"));
    ASSERT_EQ(CutFrame(buffer, cipher), TFrameCut::Frame);
    ASSERT_TRUE(DecodeFrame(cipher, f->Passphrases.PeerCommandPassphrase, packet, payload));
    EXPECT_EQ(packet, 1);
    EXPECT_EQ(payload, "Chat|Chat|hello|");
    ASSERT_TRUE(red.waitFor("ForwardPacketReply"));
    EXPECT_TRUE(ServerReplyOk(red.messages.last(), 1));
    // The table outlives the local link, so it must let go of it before the link is destroyed.
    f->CentralServerSocket = nullptr;
}

TEST(CentralLink, ClosingTheProgramEndsTheLinkFirst) {
    CentralStandIn server;
    TempFolder folder;
    TScriptedPrompts prompts;
    // Made after the folder and the prompts it uses, so that it is destroyed before them.
    TInstance app(folder.path(), &prompts);
    TLobbyGames &lobby = *app.xmppChatForm->Lobby;
    lobby.CentralServerSocket.Key = Key;
    lobby.SetCentralServerTls(false);
    ASSERT_TRUE(lobby.ConnectCentralServer("127.0.0.1", QString::number(server.port()), "Red", "pw", true));
    // No CallAction() here: the lobby polls its own socket.
    ASSERT_TRUE(WaitUntil([&] { return lobby.CentralServerSocket.Connected(); }));
    // Called by hand while the program's objects still exist, so that the link and its timer can
    // be looked at afterwards.
    app.Form1->FormDestroy();
    EXPECT_FALSE(lobby.CentralServerSocket.Connected());
    EXPECT_FALSE(lobby.CentralServerTimer->isActive());
}

TEST(CentralLinkHeartbeat, ASilentServerIsAskedThenSaidThenGivenUpAndProbesAnswerNobodyElse) {
    CentralStandIn server;
    FaultProxy proxy("127.0.0.1", server.port());
    ASSERT_TRUE(proxy.Listen());
    Link red("Red@localhost");
    // Times short enough for a test, set before connecting. They must rise in this order: ask
    // every 100 ms, tell the user after 1 s of silence, give up after 2 s.
    red.c.HeartbeatMs = 100;
    red.c.SilentSayMs = 1000;
    red.c.SilentLostMs = 2000;
    bool lost = false;
    red.c.OnLost = [&] { lost = true; };
    ASSERT_TRUE(red.run("127.0.0.1", QString::number(proxy.port()), {"CheckIn", "Red", "a", "Login"}));
    ASSERT_TRUE(red.waitFor("CheckInReply"));
    // Needed for what follows, since silence is only reported on a checked-in link.
    red.c.CheckedIn();

    // An idle link asks the server for an answer; its answers stay the link's own.
    ASSERT_TRUE(WaitUntil([&] {
        // The test has sent no ForwardPacket yet, so the ones counted here are the link's own
        // probes.
        red.c.CallAction();
        return server.receivedNamed("ForwardPacket").size() >= 3;
    }));
    // A relayed frame's answer, among the probes' answers, still reaches the lobby.
    red.c.SendRelayed(envelope("ForwardPacket|Nobody|BeginCommand x EndCommand|"));
    ASSERT_TRUE(red.waitFor("ForwardPacketReply"));
    // Time for about four more probes, so that an answer wrongly passed on to the lobby would show
    // up in the count.
    PumpEvents(400);
    red.c.CallAction();
    int replies = 0;
    for (const auto &m : red.messages)
        replies += m.value(0) == "ForwardPacketReply" ? 1 : 0;
    EXPECT_EQ(replies, 1) << "only the relayed frame's answer";
    // The one answer is a refusal, as no player called Nobody is checked in.
    EXPECT_FALSE(ServerReplyOk(red.messages.last(), 1));
    EXPECT_FALSE(red.status.join('\n').contains("No answer")) << red.status.join('\n').toStdString();

    // The route stalls: said once, then the link is closed and taken for lost.
    proxy.Stall(true);
    ASSERT_TRUE(WaitUntil([&] {
        red.c.CallAction();
        return lost;
    }));
    // The seconds in both lines come from the limits set above, 1000 and 2000 ms. Both lines open
    // with the same words, so together they already make up the two that the last check allows.
    EXPECT_EQ(red.status.count("No answer from the central server for 1 s; a game relayed through it may not be "
                               "arriving."),
              1)
        << red.status.join('\n').toStdString();
    EXPECT_TRUE(red.status.contains("No answer from the central server for 2 s: the connection is taken for lost."));
    EXPECT_FALSE(red.c.Connected());
    EXPECT_FALSE(red.c.Up());

    // The link gets itself back once the route does: dialled again and
    // checked in again to the account it had, with nothing more to do.
    EXPECT_TRUE(red.c.Returning());
    // Counted while the route is still stalled, so that the wait below sees only a new check-in.
    const qsizetype checkIns = server.receivedNamed("CheckIn").size();
    proxy.Stall(false);
    ASSERT_TRUE(WaitUntil(
        [&] {
            red.c.CallAction();
            return server.receivedNamed("CheckIn").size() > checkIns;
        },
        15000))
        << red.status.join('\n').toStdString();
    EXPECT_TRUE(server.receivedNamed("CheckIn").last().contains("|Login|"));
    // The server having seen the check-in does not prove that the client has finished its side, so
    // that is waited for separately.
    ASSERT_TRUE(WaitUntil([&] {
        red.c.CallAction();
        return red.c.Connected();
    }));
    // The regained link needs this call just as the first one did; after it the link must count as
    // up and no longer as returning.
    red.c.CheckedIn();
    EXPECT_TRUE(red.c.Up());
    EXPECT_FALSE(red.c.Returning());
    // A silence is said only of a checked-in link, once more at most.
    EXPECT_LE(red.status.filter("No answer from the central server").size(), 2) << red.status.join('\n').toStdString();
}
