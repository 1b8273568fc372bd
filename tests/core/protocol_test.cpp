/*
 * Checks the wire format from both ends: commands are encrypted and framed, then cut out of a byte
 * stream, decrypted and split into fields again. The helpers run a cutter until it reports None
 * and turn each cut into comparable text, so a damaged frame appears as a bad entry in its place
 * among the good ones. The stream tests feed the same bytes in different pieces and expect the
 * same list, which holds CutFrame and TReceiveBuffer to one behaviour. The later tests cover field
 * splitting, chat escapes, command text and port numbers, with no cipher involved.
 */
#include "core/Protocol.h"
#include "platform/Cipher.h"
#include "platform/Compat.h"
#include "support/QtPrint.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <random>

namespace {
const QByteArray key = "Kestrel7=lo)vanquishments#";

// Every frame a cut yields until it has none, decoded.
template <typename Cut> void drain(Cut cut, QList<QByteArray> &out) {
    QByteArray cipher;
    TFrameCut kind;
    // One chunk can complete several frames, so a single cut per chunk would leave the later ones
    // waiting in the buffer.
    while ((kind = cut(cipher)) != TFrameCut::None) {
        qint32 packet = 0;
        QByteArray payload;
        // Text is decoded only when the cut reports a frame. A cut of another kind and a frame
        // that fails to decode give the same bad entry, so the expected lists don't tell the two
        // apart.
        if (kind == TFrameCut::Frame && DecodeFrame(cipher, key, packet, payload))
            out.append(QByteArray::number(packet) + "&" + payload);
        else
            out.append("<bad>");
    }
}

// Everything the cut yields from a sequence of chunks, decoded.
QList<QByteArray> cutAll(const QList<QByteArray> &chunks, QByteArray &buffer) {
    // The caller owns the buffer and can look afterwards at what no cut has consumed.
    QList<QByteArray> out;
    for (const QByteArray &chunk : chunks) {
        buffer += chunk;
        drain([&](QByteArray &cipher) { return CutFrame(buffer, cipher); }, out);
    }
    return out;
}
} // namespace

TEST(Protocol, FrameIsMarkersAroundTheCipherOfNumberAndCommand) {
    const QByteArray frame = CommandFrame(1, "Ping|Gravlune Rocks|", key);
    ASSERT_TRUE(frame.startsWith("BeginCommand ") && frame.endsWith(" EndCommand"));
    // The opening marker with its space is 13 bytes and the closing one with its space is 11, so
    // the cipher is the frame less 24 bytes, starting at 13.
    EXPECT_EQ(Decrypt(frame.mid(13, frame.size() - 24), key), "1&Ping|Gravlune Rocks|");
    const QByteArray envelope = ServerEnvelope({"ForwardPacket", "Blue", frame}, "%7/\\KW,!(5|\\|\\8M");
    ASSERT_TRUE(envelope.startsWith("ServerBegin ") && envelope.endsWith(" ServerEnd"));
    // Here the markers take 12 and 10 bytes, 22 together. The forwarded frame travels inside as an
    // ordinary field, still encrypted with the players' own key.
    EXPECT_EQ(Decrypt(envelope.mid(12, envelope.size() - 22), "%7/\\KW,!(5|\\|\\8M"),
              "ForwardPacket|Blue|" + frame + "|");
}

TEST(Protocol, TwoFrameChunkCutAtEveryByteBoundary) {
    // The second frame has an empty command, which must still come out as a number and an
    // ampersand: "8&".
    const QByteArray chunk = CommandFrame(7, "Chat|Game|a&b|", key) + CommandFrame(8, "", key);
    // Both ends are included: at 0 the first chunk is empty, and at the full size the second one
    // is.
    for (int at = 0; at <= chunk.size(); ++at) {
        QByteArray buffer;
        const QList<QByteArray> got = cutAll({chunk.left(at), chunk.mid(at)}, buffer);
        EXPECT_EQ(got, QList<QByteArray>({"7&Chat|Game|a&b|", "8&"})) << "cut at " << at;
        EXPECT_TRUE(buffer.isEmpty());
    }
}

TEST(Protocol, DamagedTextIsDroppedAndTheCutFindsTheNextFrame) {
    const QByteArray good = CommandFrame(3, "UpdateDeckLabels|", key);
    // Junk before an opening marker vanishes without an entry, and so does an opening that another
    // opening follows. A closing marker without its opening, or a complete frame that can't be
    // decoded, gives one bad entry.
    struct Row {
        const char *name;
        QByteArray chunk;
        QList<QByteArray> expected;
    } rows[] = {
        {"junk without markers before a frame", "xyz" + good, {"3&UpdateDeckLabels|"}},
        {"end marker alone", " EndCommand" + good, {"<bad>", "3&UpdateDeckLabels|"}},
        {"truncated frame then a whole one", "BeginCommand QUJD" + good, {"3&UpdateDeckLabels|"}},
        {"other key", CommandFrame(1, "Chat|x|y|", "other") + good, {"<bad>", "3&UpdateDeckLabels|"}},
        {"not Base64", "BeginCommand !!!*** EndCommand" + good, {"<bad>", "3&UpdateDeckLabels|"}},
        {"no ampersand",
         "BeginCommand " + Encrypt("12Chat|", key) + " EndCommand" + good,
         {"<bad>", "3&UpdateDeckLabels|"}},
        {"number not decimal",
         "BeginCommand " + Encrypt("$1F&Chat|", key) + " EndCommand" + good,
         {"<bad>", "3&UpdateDeckLabels|"}},
    };
    for (const Row &r : rows) {
        QByteArray buffer;
        EXPECT_EQ(cutAll({r.chunk}, buffer), r.expected) << r.name;
    }
}

// A burst of frames with damage among them, as it arrives whole and as it
// arrives in random pieces of one byte up to all of it: the receive buffer
// that remembers how far it searched yields the same cuts in the same order.
TEST(Protocol, ABurstInRandomPiecesCutsAsWhenItArrivesWhole) {
    // The fixed seed makes a failing burst come back the same on the next run.
    QRandomGenerator random(31);
    QByteArray burst;
    for (int i = 0; i < 300; ++i) {
        switch (random.bounded(8)) {
        case 0:
            burst += " EndCommand"; // an end without its opening
            break;
        case 1:
            burst += "BeginCommand QUJD"; // an opening whose frame never ends
            break;
        case 2:
            burst += "EndComm"; // half an end marker
            break;
        default:
            burst += CommandFrame(i, "Chat|Game|" + QByteArray(random.bounded(1, 400), 'a' + i % 26) + "|", key);
        }
    }
    QByteArray whole;
    const QList<QByteArray> expected = cutAll({burst}, whole);
    // Guards the comparison below: two nearly empty lists would be equal too and prove little.
    ASSERT_GT(expected.size(), 200);
    for (int round = 0; round < 40; ++round) {
        // Round 0 goes byte by byte, round 39 may deliver the whole burst at once, and the rounds
        // between take a random limit.
        const qsizetype largest = round == 0 ? 1 : round == 39 ? burst.size() : random.bounded(1, 3000);
        TReceiveBuffer buffer;
        QList<QByteArray> got;
        for (qsizetype at = 0; at < burst.size();) {
            // The upper limit of bounded is exclusive, hence the one added: with a largest piece
            // of 1 the range is 1 to 2 and yields 1 each time.
            const qsizetype piece = random.bounded(qsizetype(1), largest + 1);
            buffer += burst.mid(at, piece);
            // This may step past the end on the last piece; mid has already shortened that piece
            // to the bytes left.
            at += piece;
            drain([&](QByteArray &cipher) { return buffer.Cut(cipher); }, got);
        }
        EXPECT_EQ(got, expected) << "pieces up to " << largest;
        // The unfinished rest must match as well, or the next bytes to arrive would be cut
        // differently.
        EXPECT_EQ(buffer.bytes(), whole) << "pieces up to " << largest;
    }
}

// Emptied from outside, the buffer searches what comes next from its start.
TEST(Protocol, AClearedReceiveBufferForgetsHowFarItSearched) {
    TReceiveBuffer buffer;
    QByteArray cipher;
    // The opening without an end is longer than the frame that follows, so a search position kept
    // across clear would lie beyond that frame's end and miss it.
    buffer += "BeginCommand " + QByteArray(5000, 'A');
    EXPECT_EQ(buffer.Cut(cipher), TFrameCut::None);
    buffer.clear();
    buffer += CommandFrame(4, "Ping|", key);
    ASSERT_EQ(buffer.Cut(cipher), TFrameCut::Frame);
    EXPECT_TRUE(buffer.isEmpty());
}

TEST(Protocol, FieldSplitAndChatEscapes) {
    EXPECT_EQ(SplitFields("Chat|Status|Loaded game is being sent...|"),
              QList<QByteArray>({"Chat", "Status", "Loaded game is being sent..."}));
    EXPECT_EQ(SplitFields("UpdateDeckLabels|"), QList<QByteArray>({"UpdateDeckLabels"}));
    // A bar closes a field, so a trailing one adds no empty field, while two in a row do. Text
    // after the last bar still counts, with its spaces kept.
    EXPECT_EQ(SplitFields("A||b| c "), QList<QByteArray>({"A", "", "b", " c "}));
    EXPECT_EQ(SplitFields(""), QList<QByteArray>());
    EXPECT_EQ(EscapeChat("a|b's"), "a(%)b(&)s");
    EXPECT_EQ(UnescapeChat("a(%)b(&)s"), "a|b's");
}

TEST(Protocol, CommandBuilderClosesEveryFieldAsItIs) {
    struct Row {
        QList<TWireField> fields;
        QString expected;
    };
    // The rows mix text, int and a 64-bit value too large for 32 bits. Empty texts still get their
    // bar, and true is written as -1.
    const Row rows[] = {
        {{"UpdateDeckLabels"}, "UpdateDeckLabels|"},
        {{"CutCard", 1, "Tabletop", 0, 100042}, "CutCard|1|Tabletop|0|100042|"},
        {{"MoveCard", 0, 7, 5, -12, 40, qint64(5000000000), 0}, "MoveCard|0|7|5|-12|40|5000000000|0|"},
        {{"ClearDeck", "", ""}, "ClearDeck|||"},
        // Only chat is read back unescaped: other fields go as they are.
        {{"SetNote", 0, 1, 7, "a (%) b"}, "SetNote|0|1|7|a (%) b|"},
        {{"ServerBasedGame", BoolToStr(true)}, "ServerBasedGame|-1|"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(PeerCommand(r.fields), r.expected);
}

TEST(Protocol, ChatLineCarriesBarsAndComesBackWhole) {
    EXPECT_EQ(ChatCommand("Game", "Ann plays Fire|Ice."), "Chat|Game|Ann plays Fire(%)Ice.|");
    // Lines without "|" go byte for byte as before; "'" is left alone.
    EXPECT_EQ(ChatCommand("Status", "Ann's deck is ready."), "Chat|Status|Ann's deck is ready.|");
    // Unlike ChatCommand, SaysCommand also escapes the apostrophe.
    EXPECT_EQ(SaysCommand("Ann", "gg|'"), "Chat|Chat|Ann says: gg(%)(&)|");
    // Random lines with bars anywhere: the receiver's split and unescape give them back.
    std::mt19937 random(32);
    // There are no parentheses in the alphabet, so no random line contains something that already
    // reads as an escape.
    const QString alphabet = "ab |'.x";
    for (int n = 0; n < 200; ++n) {
        QString line;
        for (int k = int(random() % 12); k > 0; --k)
            line += alphabet[int(random() % alphabet.size())];
        const QList<QByteArray> fields = SplitFields(ChatCommand("Turn", line).toUtf8());
        // An empty line counts too: its text is "Chat|Turn||", which still splits into three
        // fields.
        ASSERT_EQ(fields.size(), 3) << line.toStdString();
        EXPECT_EQ(fields[1], "Turn");
        EXPECT_EQ(UnescapeChat(QString::fromUtf8(fields[2])), line);
    }
}

TEST(Protocol, PortTextIsItsLow16BitsOrAConversionError) {
    EXPECT_EQ(PortNumber("4747"), 4747);
    // 70000 - 65536 = 4464: a number too large wraps instead of being refused.
    EXPECT_EQ(PortNumber("70000"), 4464);
    EXPECT_THROW(PortNumber("abc"), EConvertError);
    EXPECT_THROW(PortNumber(""), EConvertError);
    EXPECT_THROW(PortNumber("$10"), EConvertError);
}
