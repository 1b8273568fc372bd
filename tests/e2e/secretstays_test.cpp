// The seat secret never leaves the two tables after the game's start. The
// tables sent over the link for a reconnect, a resynchronisation (asked
// from either seat) and a saved-game transfer (loaded on either seat) carry
// none of it, in any frame or in any of their enciphered lines; a received
// table keeps the secret the receiving table holds; a game both tables
// took from a saved file gets a new secret; a save file holds none (it may
// be given to others); the autosave on disk keeps it, a file only its owner
// reads.
#include "LinkFaultFixture.h"
#include "platform/Cipher.h"
#include "saves/SavedGame.h"

#include <QFileInfo>

namespace {

struct SecretStays : LinkFaultFixture {
    // Every command the proxy carried, both ways, with the save lines of
    // every transfer deciphered beside them.
    QList<QByteArray> carried() const {
        QList<QByteArray> out;
        for (QByteArray bytes : {proxy->TowardTarget(), proxy->FromTarget()}) {
            QByteArray cipher;
            for (TFrameCut cut; (cut = CutFrame(bytes, cipher)) != TFrameCut::None;) {
                qint32 packet = 0;
                QByteArray payload;
                if (cut != TFrameCut::Frame || !DecodeFrame(cipher, DefaultPeerKey(), packet, payload))
                    continue;
                out.append(payload);
                if (payload.startsWith("SaveFileTransmission|"))
                    out.append(Decrypt(SplitFields(payload).value(1), t.H().Passphrases.SaveLinePassphrase));
            }
        }
        return out;
    }
    // The saved lines carried; none of them is a session line.
    int transferredLines() const {
        int lines = 0;
        for (const QByteArray &c : carried()) {
            EXPECT_FALSE(c.startsWith("Session|")) << c.left(200).toStdString();
            lines += c.startsWith("SaveFileTransmission|") ? 1 : 0;
        }
        return lines;
    }
    // The commands and lines carried that hold the secret.
    int carrying(const QByteArray &secret) const {
        int n = 0;
        for (const QByteArray &c : carried())
            n += c.contains(secret) ? 1 : 0;
        return n;
    }
    // The game sent from one table to the other has come and is loaded.
    bool loadedOn(TForm1 &f, qsizetype from) {
        return WaitUntil([&] { return ChatLines(f).mid(from).contains("Finished loading saved game."); }, 20000);
    }
};

} // namespace

TEST_F(SecretStays, NoTableSentForAReconnectOrAResyncCarriesTheSecretAndEachKeepsItsOwn) {
    StartDirect();
    ASSERT_TRUE(WaitUntil([&] { return t.J().SeatSecret == t.H().SeatSecret; })) << Trace();
    const QByteArray game = t.H().GameIdentity, secret = t.H().SeatSecret;
    ASSERT_EQ(secret.size(), 64);
    // The start: the secret went once, with the game's identity.
    int identities = 0;
    for (const QByteArray &c : carried())
        identities += c.startsWith("GameIdentity|" + game + "|" + secret + "|") ? 1 : 0;
    EXPECT_EQ(identities, 1);
    EXPECT_EQ(carrying(secret), 1);

    // A resynchronisation asked by each seat, and a reconnect asked by the joiner.
    const auto sendAgain = [&](TForm1 &asker, TForm1 &sender, const std::function<void()> &ask) {
        const qsizetype from = ChatLines(asker).size();
        ask();
        ASSERT_TRUE(loadedOn(asker, from)) << Trace();
        ASSERT_TRUE(AwaitEqual(15000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
        for (TForm1 *f : {&asker, &sender}) {
            EXPECT_EQ(f->GameIdentity, game);
            EXPECT_EQ(f->SeatSecret, secret);
        }
    };
    sendAgain(t.J(), t.H(), [&] { t.J().miResynchroniseClick(); });
    sendAgain(t.H(), t.J(), [&] { t.H().miResynchroniseClick(); });
    sendAgain(t.J(), t.H(), [&] { t.J().LinkWatch->ReconnectByHand(); });
    // Three tables went, and the secret with none of them.
    EXPECT_GE(transferredLines(), 3 * SavedHeaderLineCount);
    EXPECT_EQ(carrying(secret), 1);

    // The autosave keeps it, in a file only its owner reads: a table
    // started again proves its seat from there.
    for (TForm1 *f : {&t.H(), &t.J()}) {
        ASSERT_TRUE(f->WriteAutosave());
        TForm1::TLastGame last;
        ASSERT_TRUE(f->AutosavedLastGame(last));
        EXPECT_EQ(last.Identity, game);
        EXPECT_EQ(last.Secret, secret);
        EXPECT_EQ(last.Seat, f->PlayerNumber);
        const QFileDevice::Permissions p = QFileInfo(f->AutosaveFileName()).permissions();
        EXPECT_FALSE(p & (QFileDevice::ReadGroup | QFileDevice::ReadOther)) << f->AutosaveFileName().toStdString();
    }
}

// A saved game, whose file keeps no seat secret, loaded on either seat goes
// over without its session line;
// once both tables hold it, its host gives it a new identity and secret,
// which both then hold: neither the file's nor the one before.
TEST_F(SecretStays, AGameLoadedFromASaveGetsANewSecretOnceBothHoldIt) {
    StartDirect();
    ASSERT_TRUE(WaitUntil([&] { return t.J().SeatSecret == t.H().SeatSecret; })) << Trace();
    for (TForm1 *loader : {&t.H(), &t.J()}) {
        TForm1 &other = loader == &t.H() ? t.J() : t.H();
        const QString file = loader->SavesFolder() + "shared.sav";
        ASSERT_TRUE(loader->SaveGame(file));
        const QByteArray before = loader->SeatSecret, beforeGame = loader->GameIdentity;
        // A file that may be given to others holds no seat secret: whoever
        // has a copy cannot take a seat of the running game.
        QList<QByteArray> lines;
        TSavedGame saved;
        QString error;
        ASSERT_TRUE(ReadSavedGameFile(file, loader->Passphrases.SaveStreamPassphrase,
                                      loader->Passphrases.SaveLinePassphrase, lines, saved, error))
            << error.toStdString();
        EXPECT_TRUE(saved.SeatSecret.isEmpty());
        MovesOnBothSides();
        ASSERT_TRUE(AwaitEqual(15000)) << Trace();
        const qsizetype from = ChatLines(other).size();
        loader->ChooseLoadedGame(file, false);
        ASSERT_TRUE(loadedOn(other, from)) << Trace();
        ASSERT_TRUE(WaitUntil([&] {
            return t.H().SeatSecret != before && t.J().SeatSecret == t.H().SeatSecret &&
                   t.J().GameIdentity == t.H().GameIdentity;
        })) << Trace();
        EXPECT_NE(t.H().GameIdentity, beforeGame);
        ASSERT_TRUE(AwaitEqual(15000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
        EXPECT_GE(transferredLines(), SavedHeaderLineCount);
        // The one before and the new one each went once: at their game's start.
        EXPECT_EQ(carrying(before), 1);
        EXPECT_EQ(carrying(t.H().SeatSecret), 1);
    }
    // And the game goes on over the link as before.
    MovesOnBothSides();
    ASSERT_TRUE(AwaitEqual(15000)) << GameDifference(t.H(), t.J()).toStdString() << Trace();
}
