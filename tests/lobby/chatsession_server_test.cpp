// Two lobbies on a real chat server: a new account registers through the
// lobby, both join the two lobby rooms, chat lines, private messages and
// lobby commands pass, the member lists follow arrivals and departures.
#include "core/CentralLink.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "lobby/ui/ircChat.h"
#include "lobby/xmpp/uxmpp.h"
#include "platform/Cipher.h"
#include "support/ProsodyServer.h"
#include "support/TwoTables.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// The limit for each wait. A wait ends as soon as its condition holds, so a high value costs time
// only in a run that fails.
constexpr int WaitMs = 15000;

// Keeps each central-server message exactly as it was handed over, still enciphered. notices()
// deciphers them later.
struct RecordingLink : TCentralLink {
    QList<QByteArray> sent;
    void SendMessage(const QByteArray &text) override { sent.append(text); }
    QString AccountIdentifier() const override { return {}; }
};

// One program whose lobby talks to the test server.
struct LobbyProgram {
    // The settings file has to be written before TInstance is built on the folder, because host,
    // port and CA file reach the program through it. The password fills both the entry and the
    // verify field.
    LobbyProgram(const ProsodyServer &server, const QString &user, const QString &password, bool registered) {
        folder.write("Tessarolde.ini", "[Settings]\nName=" + user.toUtf8() + "\nChatHost=" + server.host().toUtf8() +
                                           "\nChatPort=" + QByteArray::number(server.port()) +
                                           "\nChatCAFile=" + server.caFile().toUtf8() + "\n");
        app = std::make_unique<TInstance>(folder.path(), &prompts);
        // The form gets a plain pointer to a member of this struct, which keeps the ownership. The
        // destructor takes it back before the members are destroyed.
        app->Form1->CentralServerSocket = &link;
        l().ebUserName->setText(user);
        l().mePassword->setText(password);
        l().meVerify->setText(password);
        l().cbAlreadyRegistered->setChecked(registered);
        l().Registered = registered;
        // Sender and command are stored as one string, such as "anna@host: BeginCommand ...", so
        // one comparison checks both. The third argument is ignored.
        l().LobbyCommandReader = [this](const QByteArray &c, const QString &n, const QStringList &) {
            commands << n + ": " + c;
        };
    }
    ~LobbyProgram() { app->Form1->CentralServerSocket = nullptr; }

    TxmppChatForm &l() { return *app->xmppChatForm; }
    QStringList pane() { return LobbyLines(*app); }
    // Column 1 holds the names. They are read from the top row down, so comparing the result
    // checks the order of the list as well as its content.
    QStringList nicks() {
        QStringList names;
        for (int r = 0; r < l().sgNickList->rowCount(); ++r)
            names << l().sgNickList->item(r, 1)->text();
        return names;
    }
    bool waitLine(const QString &line) {
        return QTest::qWaitFor([&] { return pane().contains(line); }, WaitMs);
    }
    bool waitNicks(const QStringList &names) {
        return QTest::qWaitFor([&] { return nicks() == names; }, WaitMs);
    }
    // Types into the edit and presses Return as a user would, so the line takes the same path as
    // real input, including lines that start with "/msg".
    void say(const QString &text) {
        l().edChat->setText(text);
        QTest::keyClick(l().edChat, Qt::Key_Return);
    }
    // The central-server messages sent, deciphered.
    QStringList notices() {
        QStringList out;
        // The cipher text sits inside an envelope: 12 bytes are dropped in front and 10 at the
        // end. Of a 122-byte message, mid(12, 100) is deciphered.
        for (const QByteArray &m : link.sent)
            out << QString::fromUtf8(
                Decrypt(m.mid(12, m.size() - 22), app->Form1->Passphrases.ServerEnvelopePassphrase));
        return out;
    }
    std::string trace() { return (pane().join('\n')).toStdString(); }

    TempFolder folder;
    TScriptedPrompts prompts;
    RecordingLink link;
    std::unique_ptr<TInstance> app;
    QStringList commands;
};

} // namespace

TEST(LobbyChatSession, RegistersJoinsBothRoomsAndChats) {
    // Declared outside the block so that the process can still be looked for after the server
    // object has been destroyed.
    qint64 pid = 0;
    {
        ProsodyServer server;
        ASSERT_TRUE(server.ok()) << server.error().toStdString();
        pid = server.pid();

        // Anna is new: the lobby registers her account in band.
        LobbyProgram anna(server, "anna", "pa<ss&1'", false);
        anna.l().bxConnect->click();
        // The last line of the log-in is waited for first. The earlier ones are then looked up
        // once, without waiting, so they must already stand in the pane.
        ASSERT_TRUE(anna.waitLine("Joining Games...")) << anna.trace() << server.log().toStdString();
        for (const QString &line :
             {"Connecting...", "Attempting to register with chat server...", "Chat server registration successful!",
              "Chat server login successful!", "Loading Chat..."})
            EXPECT_TRUE(anna.pane().contains(line)) << line.toStdString() << "\n" << anna.trace();
        EXPECT_EQ(anna.l().bRegister->text(), "Logoff");
        EXPECT_TRUE(anna.l().gbFindGame->isEnabled());
        EXPECT_TRUE(anna.l().gbCreateGame->isEnabled());
        // The password holds characters that have a meaning in XML. It must reach the central
        // server unchanged, with each field closed by a bar.
        EXPECT_EQ(anna.notices(), QStringList({"Register|anna|pa<ss&1'|"}));
        const QByteArray conference = server.conferenceHost().toUtf8();
        // Entry 0 is empty and the rooms start at 1: the game room is 1 and the chat room 2. The
        // look into FNicksInRoom below relies on that number.
        EXPECT_EQ(anna.l().Xmpp->FRoomName,
                  QList<QByteArray>({"", "qtessdata@" + conference, "tessarolde@" + conference}));
        ASSERT_TRUE(anna.waitNicks({"anna"})) << anna.nicks().join(',').toStdString();

        // Bert's account exists already: he logs in directly.
        {
            // This lobby is there just to create the account. It is destroyed at the end of the
            // block, before the second Bert logs in.
            LobbyProgram first(server, "bert", "hunter2", false);
            first.l().bxConnect->click();
            ASSERT_TRUE(first.waitLine("Chat server registration successful!")) << first.trace();
        }
        LobbyProgram bert(server, "bert", "hunter2", true);
        bert.l().bxConnect->click();
        ASSERT_TRUE(bert.waitLine("Joining Games...")) << bert.trace();
        EXPECT_TRUE(bert.pane().contains("Logging in to the chat server...")) << bert.trace();
        EXPECT_EQ(bert.notices(), QStringList({"Login|bert|hunter2|"}));
        ASSERT_TRUE(bert.waitNicks({"anna", "bert"})) << bert.nicks().join(',').toStdString();
        ASSERT_TRUE(anna.waitNicks({"anna", "bert"})) << anna.nicks().join(',').toStdString();
        EXPECT_TRUE(anna.waitLine("bert has joined the room")) << anna.trace();

        // A chat line goes to the room joined last and shows in both panes,
        // once Bert is in that room (before, it would reach him as history).
        ASSERT_TRUE(QTest::qWaitFor([&] { return anna.l().Xmpp->FNicksInRoom.value(2).contains("bert"); }, WaitMs));
        // The angle brackets and the ampersand must come out at both ends as typed, neither lost
        // nor shown as escapes.
        anna.say("hello <all> & you");
        ASSERT_TRUE(bert.waitLine("anna: hello <all> & you")) << bert.trace();
        ASSERT_TRUE(anna.waitLine("anna: hello <all> & you")) << anna.trace();
        bert.say("/msg anna just you");
        ASSERT_TRUE(anna.waitLine("bert (private message): just you")) << anna.trace();
        bert.say("not sent: /nick x");
        EXPECT_TRUE(bert.l().edChat->text().isEmpty());

        // A lobby command in the game room reaches the reader with its
        // sender's whole account.
        anna.l().Xmpp->SendRoomMessage("qtessdata@" + conference, "BeginCommand QUJD EndCommand");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !bert.commands.isEmpty(); }, WaitMs));
        EXPECT_EQ(bert.commands, QStringList({"anna@" + server.host() + ": BeginCommand QUJD EndCommand"}));
        EXPECT_FALSE(bert.pane().join('\n').contains("QUJD"));

        // Bert leaves: Anna's list loses him; his lobby starts afresh.
        TXmpp *before = bert.l().Xmpp;
        bert.l().bxDisconnect->click();
        EXPECT_NE(bert.l().Xmpp, before);
        EXPECT_EQ(bert.l().sgNickList->rowCount(), 0);
        EXPECT_TRUE(bert.pane().contains("You have disconnected."));
        ASSERT_TRUE(anna.waitLine("bert has left the room")) << anna.trace();
        ASSERT_TRUE(anna.waitNicks({"anna"})) << anna.nicks().join(',').toStdString();
        anna.l().bxDisconnect->click();
    }
    // No server process is left behind.
    ASSERT_GT(pid, 0);
    // Signal 0 delivers nothing and just checks that the process exists. ESRCH also shows that the
    // server was waited for, as a zombie would still be found.
    EXPECT_EQ(kill(pid_t(pid), 0), -1);
    EXPECT_EQ(errno, ESRCH);
}
