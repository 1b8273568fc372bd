// The lobby against a hostile chat server (a stand-in on its own thread): a
// link that cannot be private stops the log-in unless the user allows it, a
// log-in that skips its steps is refused, and a crowded room, huge messages
// and huge names leave the window answering, the member list changed a row
// at a time and the pane within its caps.
#include "core/CardRules.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "lobby/LobbyText.h"
#include "lobby/ui/ircChat.h"
#include "lobby/xmpp/uxmpp.h"
#include "support/EventLoopGap.h"
#include "support/Ink.h"
#include "support/StandInChat.h"
#include "support/TwoTables.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace {

constexpr int HostileWaitMs = 30000;
// The longest the window may go without answering here: a turn of its event
// loop takes well under 100 ms (bench/lobbychat_bench measures it); the bound
// leaves room for a busy machine and still catches a window that stalls for
// seconds, as it did when the work grew with the square of the crowd.
constexpr double MaxGapMs = 500;

// One program whose lobby logs in to the stand-in as "anna".
struct HostileLobby {
    HostileLobby(const StandInChatServer &server, bool trustServer, bool allowUnencrypted) {
        folder.write("Tessarolde.ini", "[Settings]\nName=anna\nChatHost=" + server.host().toUtf8() +
                                           "\nChatPort=" + QByteArray::number(server.port()) +
                                           (trustServer ? "\nChatCAFile=" + server.caFile().toUtf8() : QByteArray()) +
                                           "\nAllowUnencryptedChat=" + (allowUnencrypted ? "1" : "0") + "\n");
        app = std::make_unique<TInstance>(folder.path(), &prompts);
        app->Form1->CentralServerSocket = &link;
        l().ebUserName->setText("anna");
        l().mePassword->setText("pw");
        l().cbAlreadyRegistered->setChecked(true);
        l().Registered = true;
        l().resize(900, 600);
        l().show();
        l().PageControl->setCurrentWidget(l().tsChat);
    }
    ~HostileLobby() { app->Form1->CentralServerSocket = nullptr; }

    TxmppChatForm &l() { return *app->xmppChatForm; }
    QStringList pane() { return LobbyLines(*app); }
    bool paneHas(const QString &part) {
        return WaitUntil([&] { return pane().join('\n').contains(part); }, HostileWaitMs);
    }
    void logIn() { l().bxConnect->click(); }
    // Both rooms joined: the server has answered both joins, so what it
    // sends from here comes after its answers.
    bool joined(const StandInChatServer &server) {
        return paneHas("Joining Games...") &&
               WaitUntil([&] { return server.seen().roomsJoined.size() == 2; }, HostileWaitMs);
    }
    std::string trace() { return pane().join('\n').toStdString(); }

    TempFolder folder;
    TScriptedPrompts prompts;
    RecordingLink link;
    std::unique_ptr<TInstance> app;
};

// Counts the member list's changes: rows inserted one at a time, and bulk
// changes (many rows at once: the list emptied or filled whole).
struct NickListWork {
    explicit NickListWork(QTableWidget *list) {
        QAbstractItemModel *model = list->model();
        QObject::connect(model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex &, int a, int b) {
            if (b > a)
                ++bulk;
            else
                ++singleRows;
        });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex &, int a, int b) {
            if (b > a)
                ++bulk;
        });
    }
    int bulk = 0, singleRows = 0;
};

StandInChatServer::Options Honest(const QList<QByteArray> &mechanisms = {"PLAIN"}) {
    StandInChatServer::Options o;
    o.mechanisms = mechanisms;
    return o;
}

} // namespace

// No STARTTLS, or a certificate nobody vouches for: nothing of the session
// crosses; the user is told why and how to allow it. Allowed, the log-in goes
// on and the badge says the link is not private. A private link says so too.
TEST(HostileChat, ALinkThatCannotBePrivateStopsTheLogInUnlessAllowed) {
    struct Row {
        const char *name;
        bool offerStartTls, trusted, allowed;
        QString said;  // in the pane
        QString badge; // after the log-in, or its end
        bool plainOnly = false;
    };
    const QList<Row> rows{
        {"no STARTTLS", false, true, false, "The chat server offers no encrypted connection",
         "Chat server: not connected"},
        {"untrusted certificate", true, false, false, "The chat server's certificate is not trusted",
         "Chat server: not connected"},
        {"no STARTTLS, allowed", false, true, true, "The chat connection is not encrypted", "Chat server: NOT private"},
        {"untrusted certificate, allowed", true, false, true, "no authority vouches for the server's certificate",
         "Chat server: NOT private"},
        {"private", true, true, false, "Chat server login successful!", "Chat server: private (TLS)"},
        // Allowed in the clear, but the only log-in offered would show the
        // password: it is not sent.
        {"no STARTTLS, allowed, PLAIN only", false, true, true, "would send your password in the clear",
         "Chat server: not connected (unencrypted allowed)", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        StandInChatServer::Options options =
            Honest(row.plainOnly ? QList<QByteArray>{"PLAIN"} : QList<QByteArray>{"DIGEST-MD5", "PLAIN"});
        options.offerStartTls = row.offerStartTls;
        StandInChatServer server(options);
        ASSERT_TRUE(server.ok());
        HostileLobby lobby(server, row.trusted, row.allowed);
        EXPECT_EQ(lobby.l().cbAllowUnencryptedChat->isChecked(), row.allowed);
        lobby.logIn();
        ASSERT_TRUE(lobby.paneHas(row.said)) << lobby.trace();
        const bool goesOn = !row.plainOnly && (row.allowed || (row.offerStartTls && row.trusted));
        if (goesOn) {
            ASSERT_TRUE(lobby.joined(server)) << lobby.trace();
        } else {
            ASSERT_TRUE(WaitUntil([&] { return !server.seen().connected; }, HostileWaitMs));
            const StandInChatServer::Seen seen = server.seen();
            EXPECT_TRUE(seen.mechanismsTried.isEmpty()) << seen.elements.join(',').toStdString();
            EXPECT_FALSE(seen.sessionStarted);
            EXPECT_FALSE(lobby.pane().contains("Chat server login successful!")) << lobby.trace();
            if (!row.allowed)
                EXPECT_TRUE(lobby.pane().join('\n').contains("\"Allow an unencrypted chat server\""));
            EXPECT_TRUE(lobby.link.sent.isEmpty()) << "the central server hears of no log-in";
        }
        // In the clear, at most the request for encryption: never the log-in.
        if (!(row.allowed && !row.offerStartTls))
            for (const QString &element : server.seen().inTheClear)
                EXPECT_EQ(element, "starttls");
        EXPECT_TRUE(WaitUntil([&] { return lobby.l().lbChatServerLink->text() == row.badge; }, HostileWaitMs))
            << lobby.l().lbChatServerLink->text().toStdString() << "\n"
            << lobby.trace();
    }
}

// A server that answers the log-in with success at once, without the
// challenge of the mechanism, is refused: no session, no word to the
// central server, no "successful".
TEST(HostileChat, ASuccessWithoutChallengeIsRefused) {
    for (const QByteArray &mechanism : {QByteArray("DIGEST-MD5"), QByteArray("PLAIN")}) {
        SCOPED_TRACE(mechanism.toStdString());
        StandInChatServer::Options options = Honest({mechanism});
        options.skipSaslSteps = true;
        StandInChatServer server(options);
        ASSERT_TRUE(server.ok());
        HostileLobby lobby(server, true, false);
        lobby.logIn();
        if (mechanism == "PLAIN") {
            // PLAIN has no challenge: its success at once is the real thing.
            ASSERT_TRUE(lobby.joined(server)) << lobby.trace();
            continue;
        }
        ASSERT_TRUE(lobby.paneHas("claimed the log-in succeeded without checking your password")) << lobby.trace();
        ASSERT_TRUE(WaitUntil([&] { return !server.seen().connected; }, HostileWaitMs));
        EXPECT_EQ(server.seen().mechanismsTried, QList<QByteArray>({"DIGEST-MD5"}));
        EXPECT_FALSE(server.seen().sessionStarted);
        EXPECT_FALSE(lobby.pane().contains("Chat server login successful!")) << lobby.trace();
        EXPECT_TRUE(lobby.link.sent.isEmpty());
        EXPECT_EQ(lobby.l().bRegister->text(), "Login");
        EXPECT_EQ(lobby.l().lbChatServerLink->text(), "Chat server: not connected");
    }
    // The same mechanism, done by a server that knows the password.
    StandInChatServer server(Honest({"DIGEST-MD5"}));
    HostileLobby lobby(server, true, false);
    lobby.logIn();
    ASSERT_TRUE(lobby.joined(server)) << lobby.trace();
    EXPECT_EQ(lobby.l().lbChatServerLink->text(), "Chat server: private (TLS)");
}

// 10,000 occupants come into the game room in one burst: one row each, the
// window answering throughout, the pane's announcements within its cap.
TEST(HostileChat, TenThousandOccupantsLeaveTheWindowAnswering) {
    StandInChatServer server(Honest());
    ASSERT_TRUE(server.ok());
    HostileLobby lobby(server, true, false);
    lobby.logIn();
    ASSERT_TRUE(lobby.joined(server)) << lobby.trace();
    const QByteArray room = "qtessdata@" + server.conferenceHost().toUtf8();
    QTableWidget *list = lobby.l().sgNickList;
    // The list shows the game room, with one occupant besides the user.
    server.sendPresences(room, 1, "first");
    ASSERT_TRUE(WaitUntil([&] { return list->rowCount() == 2; }, HostileWaitMs));
    const int before = int(lobby.pane().size());

    NickListWork work(list);
    EventLoopGap gap;
    gap.Start();
    constexpr int Occupants = 10000;
    server.sendPresences(room, Occupants);
    ASSERT_TRUE(WaitUntil([&] { return list->rowCount() == Occupants + 2; }, 120000)) << list->rowCount();
    gap.Stop();

    EXPECT_LT(gap.WorstMs(), MaxGapMs) << "the window did not answer for " << gap.WorstMs() << " ms ("
                                       << gap.WorstRawMs() << " ms as measured)";
    EXPECT_EQ(work.singleRows, Occupants) << "one row per occupant";
    EXPECT_EQ(work.bulk, 0) << "no fill of the whole list";
    // In order, own name among them.
    EXPECT_EQ(list->item(0, 1)->text(), "anna");
    EXPECT_EQ(list->item(1, 1)->text(), "first0");
    EXPECT_EQ(list->item(2, 1)->text(), "user0");
    EXPECT_EQ(list->item(Occupants + 1, 1)->text(), "user9999");
    for (int r = 1; r < list->rowCount(); r += 997)
        EXPECT_LE(list->item(r - 1, 1)->text().compare(list->item(r, 1)->text(), Qt::CaseInsensitive), 0) << r;
    ASSERT_TRUE(lobby.paneHas("user9999 has joined the room"));
    // The pane drops its oldest lines once the turn's lines are laid out.
    EXPECT_TRUE(WaitUntil([&] { return lobby.pane().size() == MaxChatPaneLines; }, HostileWaitMs))
        << lobby.pane().size() << " lines, from " << before;

    // Three of them come into the chat room: the list follows that room,
    // emptied once, then a row each.
    const QByteArray chat = "tessarolde@" + server.conferenceHost().toUtf8();
    server.sendPresences(chat, 3, "user", 500);
    ASSERT_TRUE(WaitUntil([&] { return list->rowCount() == 4; }, HostileWaitMs)) << "the list shows the chat room";
    EXPECT_EQ(work.bulk, 1);
}

// Huge things in messages and names: a long line without a space, a long
// nickname, and a message past the client's stanza cap, which ends the link.
TEST(HostileChat, HugeMessagesAndNamesAreCutAndTheWindowAnswers) {
    StandInChatServer server(Honest());
    ASSERT_TRUE(server.ok());
    HostileLobby lobby(server, true, false);
    lobby.logIn();
    ASSERT_TRUE(lobby.joined(server)) << lobby.trace();
    const QByteArray chat = "tessarolde@" + server.conferenceHost().toUtf8();
    const QByteArray games = "qtessdata@" + server.conferenceHost().toUtf8();

    EventLoopGap gap;
    gap.Start();
    // 250 KB without a space.
    server.sendRoomMessage(chat, "bert", QByteArray(250 * 1024, 'w'));
    ASSERT_TRUE(WaitUntil([&] { return lobby.pane().last().startsWith("bert: www"); }, HostileWaitMs)) << lobby.trace();
    EXPECT_EQ(lobby.pane().last().size(), MaxChatLineLength);
    // A nickname of 200,000 characters comes into the game room.
    const QByteArray longNick(200000, 'n');
    server.sendPresences(games, 1, longNick);
    ASSERT_TRUE(WaitUntil([&] { return lobby.l().sgNickList->rowCount() == 2; }, HostileWaitMs));
    const QString shown = lobby.l().sgNickList->item(1, 1)->text();
    EXPECT_EQ(shown.size(), MaxShownNameLength);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_TRUE(lobby.paneHas(QString(MaxShownNameLength - 1, 'n') + QChar(0x2026) + " has joined the room"))
        << lobby.trace().substr(0, 2000);
    // A message broken many times over is one line of the pane: its breaks
    // are marks, and no part of it starts a line that reads as another's.
    server.sendRoomMessage(chat, "cleo", QByteArray("x\nbert: x\n").repeated(800) + "theend");
    ASSERT_TRUE(lobby.paneHas("theend"));
    EXPECT_TRUE(lobby.pane().last().startsWith("cleo: x"));
    EXPECT_EQ(lobby.pane().last().count(QChar(ChatLineBreakMark)), 1600);
    EXPECT_FALSE(lobby.pane().contains("bert: x"));
    EXPECT_TRUE(WaitUntil([&] { return lobby.pane().size() <= MaxChatPaneLines; }, HostileWaitMs));
    // The most the client takes in one piece, without a space.
    server.sendRoomMessage(chat, "erin", QByteArray(MaxUnfinishedStanza - 1000, 'e'));
    ASSERT_TRUE(WaitUntil([&] { return lobby.pane().last().startsWith("erin: eee"); }, HostileWaitMs));
    // 3 MB in one message: past what the client keeps of one stanza.
    server.sendRoomMessage(chat, "dora", QByteArray(3 * 1024 * 1024, 'd'));
    ASSERT_TRUE(lobby.paneHas("The chat server sent more in one piece than the lobby takes"))
        << lobby.trace().substr(0, 3000);
    ASSERT_TRUE(lobby.paneHas("The connection to the chat server was lost"));
    gap.Stop();
    EXPECT_LT(gap.WorstMs(), MaxGapMs) << "the window did not answer for " << gap.WorstMs() << " ms ("
                                       << gap.WorstRawMs() << " ms as measured)";
    for (const QString &line : lobby.pane())
        EXPECT_LE(line.size(), MaxChatLineLength);
    EXPECT_FALSE(lobby.pane().join('\n').contains("dora: ddd"));
    // The pane still follows its end: the newest line at the foot of the
    // view, the view full (a cut of old lines must not leave it on a stale
    // place, showing the end at its top and nothing below).
    QCoreApplication::processEvents();
    const QImage view = lobby.l().RichMemo1->viewport()->grab().toImage();
    EXPECT_TRUE(InkBetween(view, 0, view.height() / 4)) << "lines at the top of the view";
    EXPECT_TRUE(InkBetween(view, view.height() * 3 / 4, view.height())) << "lines at its foot";
}
