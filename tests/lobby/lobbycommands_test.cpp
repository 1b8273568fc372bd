/*
 * Checks how lobby commands travel as text and what the games list makes of them. A command is
 * enciphered into a frame under the sender's name and a check number, and reads back only where
 * both match; for account senders the name must first be worked out from the account and the
 * spellings known for it. The fields of an advert then go into the games list, which keeps a
 * visible row and an entry with a time-out for each foreign host. Password proofs and the text
 * form of a host's address are checked on their own, as plain functions of their input.
 */
#include "core/Protocol.h"
#include "lobby/GamesList.h"
#include "lobby/LobbyCommands.h"
#include "platform/Cipher.h"
#include "support/QtPrint.h"
#include "support/TwoTables.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <limits>

namespace {
// Writer and reader share this prefix in all the frame tests, so a frame that does not read back
// failed on its name or its check number.
const QByteArray Prefix = "Vq3#tarn-Lobby!82x";
// The check number of an ordinary build; true as the first argument gives that of a debug build,
// which must not match.
const QByteArray Build = LobbyCheckNumber(false, 7123);
} // namespace

TEST(LobbyFrame, ReadUnderTheSendersNameOnlyAndWithTheSameCheckNumber) {
    const QByteArray frame = LobbyCommandFrame("CancelGame|alice|", Prefix, "alice", Build);
    EXPECT_TRUE(frame.startsWith("BeginCommand ") && frame.endsWith(" EndCommand"));
    const TLobbyRead read = ReadLobbyFrames(frame, Prefix, "alice", Build);
    ASSERT_EQ(read.Commands.size(), 1);
    // The closing "|" ends the last field and does not open another: "CancelGame|alice|" gives two
    // fields, not three.
    EXPECT_EQ(read.Commands[0], (QList<QByteArray>{"CancelGame", "alice"}));

    struct Case {
        const char *what;
        QString reader;
        QByteArray readerCheck;
        QByteArray senderCheck;
    } cases[] = {
        {"another sender's key", "bob", Build, Build},
        {"debug sender, ordinary reader", "alice", Build, LobbyCheckNumber(true, 7123)},
        {"ordinary sender, debug reader", "alice", LobbyCheckNumber(true, 7123), Build},
        {"another build", "alice", LobbyCheckNumber(false, 7124), Build},
    };
    for (const Case &c : cases) {
        // The frame is always written as alice. The first case changes only the reader's name, the
        // other three only one side's check number, so each failure has a single cause.
        const QByteArray f = LobbyCommandFrame("CancelGame|alice|", Prefix, "alice", c.senderCheck);
        const TLobbyRead r = ReadLobbyFrames(f, Prefix, c.reader, c.readerCheck);
        EXPECT_TRUE(r.Commands.isEmpty() && r.PeerCommand.isEmpty()) << c.what;
    }
}

TEST(LobbyFrame, SeveralFramesInOrderACutOneDroppedAPeerFrameStopsReading) {
    const QByteArray a =
        LobbyCommandFrame("AdvertizeGame|alice|Magic|Standard|Casual|hi||2|0|1.2.3.4|", Prefix, "alice", Build);
    const QByteArray b = LobbyCommandFrame("CancelGame|alice|", Prefix, "alice", Build);
    // The third piece is cut after 20 characters: the 13 of "BeginCommand " and 7 of the body. It
    // has no end mark, so it is dropped without harm to the two whole frames before it.
    TLobbyRead r = ReadLobbyFrames(a + b + b.left(20), Prefix, "alice", Build);
    ASSERT_EQ(r.Commands.size(), 2);
    EXPECT_EQ(r.Commands[0].value(0), "AdvertizeGame");
    // Ten fields with the command word; the empty password between "hi" and "2" keeps its place,
    // as later fields are read by position.
    EXPECT_EQ(r.Commands[0].size(), 10);
    EXPECT_EQ(r.Commands[1].value(0), "CancelGame");

    // A frame of the game's own protocol, carried inside a lobby frame. It comes back whole and
    // still enciphered in PeerCommand.
    const QByteArray peer = CommandFrame(1, "Chat|Chat|x|", "k");
    const QByteArray carrying = LobbyCommandFrame(peer, Prefix, "alice", Build);
    // The cancel behind the peer frame would read well on its own; Commands stays empty because
    // reading stops at the peer frame.
    r = ReadLobbyFrames(carrying + b, Prefix, "alice", Build);
    EXPECT_EQ(r.PeerCommand, peer);
    EXPECT_TRUE(r.Commands.isEmpty());
    // Text that is no frame at all reads as nothing.
    r = ReadLobbyFrames("BeginCommand  EndCommand EndCommand", Prefix, "alice", Build);
    EXPECT_TRUE(r.Commands.isEmpty() && r.PeerCommand.isEmpty());
}

namespace {
// The fields of an advert without the command word: nine, or ten with a nonce. The nonce comes
// last and is left out when empty, so the shorter form is covered too.
QList<QByteArray> advert(const QByteArray &creator, const QByteArray &password = "", const QByteArray &nonce = "") {
    QList<QByteArray> f = {creator, "Magic", "Standard", "Casual", "desc " + creator, password, "2", "0", "10.0.0.1"};
    if (!nonce.isEmpty())
        f.append(nonce);
    return f;
}
} // namespace

TEST(LobbySender, TheWholeAccountNamesTheUserOnlyOnTheOwnChatDomain) {
    struct {
        QString sender, own, name;
    } rows[] = {
        {"red@chat.example", "blue@chat.example", "red"},
        {"red@chat.example/Home", "blue@chat.example/Work", "red"},
        {"red@CHAT.example", "blue@chat.example", "red"},
        {"red@elsewhere.example", "blue@chat.example", ""},
        {"red@chat.example.evil", "blue@chat.example", ""},
        {"red@sub.chat.example", "blue@chat.example", ""},
        {"red", "blue@chat.example", ""},
        {"@chat.example", "blue@chat.example", ""},
        {"red@", "blue@chat.example", ""},
        {"red@chat.example", "", ""},
        {"", "blue@chat.example", ""},
    };
    // The name counts only if the whole domain equals the own one, whatever its case and ignoring
    // a resource such as "/Home". A longer domain, a subdomain, a missing part or an empty own
    // account gives an empty name.
    for (const auto &r : rows)
        EXPECT_EQ(LobbySenderName(r.sender, r.own), r.name) << r.sender.toStdString() << " / " << r.own.toStdString();
}

TEST(LobbySender, FramesAreReadUnderTheSendersOwnSpellingOfItsAccountOnly) {
    // The server hands over "red@chat.example"; the sender typed "Red" and
    // enciphers under it. Room nicknames keep the spelling.
    const QString own = "blue@chat.example";
    struct {
        QString account;
        QStringList spellings;
        QByteArray sentUnder;
        QString name; // the sender's lobby name; empty: nothing read
    } rows[] = {
        {"red@chat.example", {"Red"}, "Red", "Red"},
        {"red@chat.example/Home", {"Mallory", "RED", "Red"}, "Red", "Red"},
        {"red@chat.example", {}, "red", "red"},              // typed in lower case
        {"red@chat.example", {"Red"}, "red", "red"},         // a stale nickname does no harm
        {"red@chat.example", {}, "Red", ""},                 // spelling unknown
        {"red@chat.example", {"Mallory"}, "Mallory", ""},    // another user's name is never tried
        {"mallory@chat.example", {"Red", "red"}, "Red", ""}, // nor Red's for Mallory
        {"red@elsewhere.example", {"Red"}, "Red", ""},       // a same-named account elsewhere
        {"Red@CHAT.example", {"Red"}, "Red", "Red"},
    };
    for (const auto &r : rows) {
        // Enciphered under the spelling the sender typed. In the second row both "RED" and "Red"
        // fit the account but for case, and the name comes back as "Red", the one that opens the
        // frame.
        const QByteArray frame = LobbyCommandFrame("CancelGame|" + r.sentUnder + "|", Prefix, r.sentUnder, Build);
        // Starts with a wrong value, so that an empty result shows the call cleared it and did not
        // just leave it alone.
        QString name = "untouched";
        const TLobbyRead read = ReadAccountFrames(frame, Prefix, r.account, own, r.spellings, Build, name);
        SCOPED_TRACE(r.account.toStdString() + " " + r.spellings.join(',').toStdString() + " " +
                     r.sentUnder.toStdString());
        EXPECT_EQ(name, r.name);
        EXPECT_EQ(read.Commands.size(), r.name.isEmpty() ? 0 : 1);
    }
    // Another build's frame is read under no spelling.
    QString name;
    // The fitting spelling "Red" is offered here, so the check number alone keeps the frame from
    // being read.
    EXPECT_TRUE(ReadAccountFrames(LobbyCommandFrame("CancelGame|Red|", Prefix, "Red", LobbyCheckNumber(true, 7123)),
                                  Prefix, "red@chat.example", own, {"Red"}, Build, name)
                    .Commands.isEmpty());
    EXPECT_TRUE(name.isEmpty());
}

// One game's proof serves no other game of the same host: each advert has
// its own nonce.
TEST(GamePassword, TheProofIsBoundToThePasswordBothNamesAndTheGamesNonce) {
    const QByteArray nonce = "0123456789abcdef0123456789abcdef", next = "fedcba9876543210fedcba9876543210";
    const QByteArray proof = GamePasswordProof("open sesame", "red", "blue", nonce);
    // The proof has no random part: the host works it out again from its own values and compares.
    EXPECT_EQ(proof, GamePasswordProof("open sesame", "red", "blue", nonce));
    EXPECT_FALSE(proof.contains("sesame"));
    // The proof is one field of a lobby command.
    EXPECT_FALSE(proof.contains('|'));
    // Each variant differs from the proof in its input alone. The swapped names show that host and
    // joiner have fixed places, and "re" with "dblue" that the names are not simply run together,
    // as both pairs would join to "redblue".
    for (const QByteArray &other :
         {GamePasswordProof("open sesamE", "red", "blue", nonce),
          GamePasswordProof("open sesame", "red", "mallory", nonce),
          GamePasswordProof("open sesame", "mallory", "blue", nonce),
          GamePasswordProof("open sesame", "blue", "red", nonce), GamePasswordProof("", "red", "blue", nonce),
          GamePasswordProof("open sesame", "re", "dblue", nonce), GamePasswordProof("open sesame", "red", "blue", next),
          GamePasswordProof("open sesame", "red", "blue", "")})
        EXPECT_NE(other, proof);
}

TEST(GamesList, RepeatsLengthenTheTimeOutAndAddNoRow) {
    TGamesList list;
    list.Advertize(advert("alice", "pw", "a11ce"), "me");
    list.Advertize(advert("alice", "pw", "a11ce"), "me");
    list.Advertize(advert("alice", "pw", "a11ce"), "me");
    ASSERT_EQ(list.Rows().size(), 1);
    // The row shows "Y" where a password is set; the password itself is kept in the entry, next to
    // the address and the nonce a joiner needs.
    EXPECT_EQ(list.Rows()[0], (QStringList{"alice", "Magic", "Standard", "Casual", "desc alice", "Y", "1/2", "0"}));
    const auto *e = list.Entry("alice");
    ASSERT_TRUE(e);
    // Three adverts, one entry: the two repeats lengthened the time-out of the first and left its
    // timer running.
    EXPECT_EQ(e->TimeOutTimer->interval(), 100000);
    EXPECT_TRUE(e->TimeOutTimer->isActive());
    EXPECT_EQ(e->TimeOutPassword, "pw");
    EXPECT_EQ(e->TimeOutIP, "10.0.0.1");
    EXPECT_EQ(e->TimeOutNonce, "a11ce") << "the game's nonce, which a password's proof binds";

    // The own advert comes back from the room: listed once, no entry.
    list.AddOwnRow("me", "Magic", "Standard", "Casual", "mine", "");
    list.Advertize(advert("me"), "me");
    EXPECT_EQ(list.Rows().size(), 2);
    EXPECT_FALSE(list.Entry("me"));
    // Too short an advert is ignored.
    list.Advertize({"eve", "Magic"}, "me");
    EXPECT_EQ(list.Rows().size(), 2);
}

TEST(GamesList, EndlessRepeatsKeepAValidBoundedTimeOut) {
    TGamesList list;
    const QList<QByteArray> a = advert("alice");
    // Intervals are an int of milliseconds. Without a bound the sum would run past 2147483647 and
    // turn negative, so it has to stop at that value with the timer still running.
    for (int i = 0; i < 1000000; ++i)
        list.Advertize(a, "me");
    const auto *e = list.Entry("alice");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->TimeOutTimer->interval(), std::numeric_limits<int>::max());
    EXPECT_TRUE(e->TimeOutTimer->isActive());
    EXPECT_EQ(list.Rows().size(), 1);

    // The same for an advert read on IRC.
    TGamesList irc;
    // 1 << 29 is 536870912 ms, so four repeats already add 2147483648, one more than an int holds.
    // The ten adverts below bring nine repeats, well past the bound.
    irc.AdvertRepeatMs = 1 << 29;
    for (int i = 0; i < 10; ++i)
        irc.AdvertizeRow({"bob", "Magic"}, "", "10.0.0.2", "me");
    const auto *b = irc.Entry("bob");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->TimeOutTimer->interval(), std::numeric_limits<int>::max());
    EXPECT_EQ(irc.Rows().size(), 1);
}

TEST(GamesList, CancelTheMiddleOfThreeAndTimeOut) {
    TGamesList list;
    // None of the three is the own name "me", so each gets both a row and an entry, and the cancel
    // has to take out both.
    for (const char *n : {"a", "b", "c"})
        list.Advertize(advert(n), "me");
    list.Cancel("b");
    ASSERT_EQ(list.Rows().size(), 2);
    EXPECT_EQ(list.Rows()[0][0], "a");
    EXPECT_EQ(list.Rows()[1][0], "c");
    ASSERT_EQ(list.Entries().size(), 2);
    EXPECT_TRUE(list.Entries()[0].TimeOutTimer->isActive() && list.Entries()[1].TimeOutTimer->isActive());
    // Cancelling a name that is not listed changes nothing.
    list.Cancel("nobody");
    EXPECT_EQ(list.Rows().size(), 2);

    // A timed-out advert stays away on its repeats until cancelled.
    TGamesList quick;
    // Set before the first advert, whose timer takes its interval from it.
    quick.AdvertTimeoutMs = 30;
    quick.Advertize(advert("a"), "me");
    ASSERT_TRUE(WaitUntil([&] { return quick.Rows().isEmpty(); }, 2000));
    quick.Advertize(advert("a"), "me");
    EXPECT_TRUE(quick.Rows().isEmpty());
    // The time-out removes the row but keeps the entry, and that entry is how the repeat is
    // recognised and held back. Its timer is not started again.
    ASSERT_TRUE(quick.Entry("a"));
    EXPECT_FALSE(quick.Entry("a")->TimeOutTimer->isActive());
    // Cancelling drops the kept entry, so the next advert counts as new and is listed.
    quick.Cancel("a");
    quick.Advertize(advert("a"), "me");
    EXPECT_EQ(quick.Rows().size(), 1);
}

TEST(HostEndpoint, TheUsualPortIsLeftOutAndAnyOtherTravelsWithTheAddress) {
    struct Case {
        QString address;
        quint16 port;
        QString text;
    } cases[] = {
        {"203.0.113.7", 4747, "203.0.113.7"}, {"203.0.113.7", 5123, "203.0.113.7:5123"},
        {"2001:db8::5", 4747, "2001:db8::5"}, {"2001:db8::5", 1000, "[2001:db8::5]:1000"},
        {"::1", 65535, "[::1]:65535"},        {"", 5123, ""},
    };
    for (const Case &c : cases) {
        // Port 4747 is left out and put back on reading. An IPv6 address with another port needs
        // brackets, as its own colons would hide where the port begins: "[2001:db8::5]:1000". An
        // empty address gives empty text whatever the port.
        EXPECT_EQ(HostEndpointText(c.address, c.port), c.text);
        QString address;
        quint16 port = 0;
        // Reads the text straight back, so the two functions must agree; only the empty text is
        // refused.
        EXPECT_EQ(ReadHostEndpoint(c.text, address, port), !c.address.isEmpty()) << c.text.toStdString();
        if (!c.address.isEmpty()) {
            EXPECT_EQ(address, c.address);
            EXPECT_EQ(port, c.port) << c.text.toStdString();
        }
    }
    // Not an address, or a port that is none: nothing to dial.
    for (const QString bad : {"", "host.example", "1.2.3.4:", "1.2.3.4:0", "1.2.3.4:65536", "1.2.3.4:+80",
                              "1.2.3.4:80x", "2001:db8::5:80x", "[1.2.3.4]:80", "[2001:db8::5:80", ":80"}) {
        // The old value must be gone after a failed read, so that a caller who overlooks the
        // result has no earlier address to dial. Host names, ports outside 1 to 65535, signs or
        // letters in a port and brackets around an IPv4 address all fail.
        QString address = "stale";
        quint16 port = 1;
        EXPECT_FALSE(ReadHostEndpoint(bad, address, port)) << bad.toStdString();
        EXPECT_TRUE(address.isEmpty());
    }
}
