#include "lobby/xmpp/uxmpp.h"
#include "support/ProsodyServer.h"
#include "support/QtPrint.h"

#include <QTest>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>

namespace {

constexpr int WaitMs = 15000;

// One chat account on the test server. For a new account it plays the
// lobby's part: registration by raw stanzas, then SASL, bind and session
// started by hand, the account flag set when the session result arrives.
class Account {
public:
    Account(const ProsodyServer &server, const QByteArray &user, const QByteArray &password, bool registered,
            bool trustServer = true)
        : x(std::make_unique<TXmpp>()), user_(user), password_(password) {
        x->SetServer(server.host());
        x->SetHost(server.host().toUtf8());
        x->SetPort(QString::number(server.port()));
        if (trustServer)
            x->SetCAFile(server.caFile());
        x->SetJabberID(user + "@" + server.host().toUtf8());
        x->SetPassword(password);
        x->SetRegistered(registered);
        x->SetPingInterval(300);
        x->OnDebugXML = [this](TXmpp *, const QByteArray &v) { Debug(v); };
        x->OnError = [this](TXmpp *, const QByteArray &e) { errors << e; };
        x->OnLogin = [this](TXmpp *) { events << "login"; };
        x->OnLogout = [this](TXmpp *) { events << "logout"; };
        x->OnUserJoinedRoom = [this](TXmpp *, const QByteArray &room, const QByteArray &jid) {
            events << "joined " + room + " " + jid;
        };
        x->OnUserLeftRoom = [this](TXmpp *, const QByteArray &room, const QByteArray &jid) {
            events << "left " + room + " " + jid;
        };
        x->OnMessage = [this](TXmpp *, const QByteArray &from, const QByteArray &text, const QByteArray &,
                              const QDateTime &, TMessageType type) {
            events << (type == mtRoom ? "room " : "personal ") + from + ": " + text;
        };
    }

    bool Has(const QString &event) const { return events.contains(event); }
    bool WaitFor(const QString &event) {
        return QTest::qWaitFor([&] { return Has(event); }, WaitMs);
    }
    std::string Trace() const {
        return (events.join(QChar(10)) + "\n" + errors.join(QByteArray(1, 10)) + "\n" + received_).toStdString();
    }

    std::unique_ptr<TXmpp> x;
    QStringList events;
    QList<QByteArray> errors;
    QList<QByteArray> sent;
    int pingsAnswered = 0;

private:
    void Debug(const QByteArray &v) {
        if (v.startsWith("SEND: ")) {
            sent << v.mid(6);
            TXMLTagParser parser;
            parser.ParseString(v.mid(6), "stream:stream");
            if (std::unique_ptr<TXMLTag> iq = parser.PopTag(); iq && iq->TagExists("ping"))
                pingIds_ << iq->GetAttribute("id");
            return;
        }
        if (!v.startsWith("RECV: "))
            return;
        // Everything received so far, parsed afresh; roots not yet seen are
        // new (a root still cut off at the end is not counted).
        received_ += v.mid(6);
        TXMLTagParser parser;
        parser.ParseString(received_, "stream:stream");
        int index = 0;
        while (std::unique_ptr<TXMLTag> root = parser.PopTag())
            if (index++ >= seen_)
                Stanza(root.get());
        seen_ = index;
    }

    void Stanza(TXMLTag *root) {
        const QByteArray id = root->GetAttribute("id");
        const QByteArray type = root->GetAttribute("type");
        if (root->Name() == "iq" && type == "result" && pingIds_.contains(id))
            ++pingsAnswered;
        if (root->Name() == "iq")
            events << "iq " + type + " " + id;
        if (x->Registered())
            return;
        if (root->Name() == "stream:features" && root->TagExists("mechanisms") && !root->TagExists("starttls")) {
            x->SendCommand("<iq type='get' id='reg1' to='localhost'><query xmlns='jabber:iq:register'/></iq>");
        } else if (root->Name() == "iq" && id == "reg1" && type == "result") {
            x->SendCommand("<iq type='set' id='reg2'><query xmlns='jabber:iq:register'><username>" +
                           XML_EscapeChars(user_) + "</username><password>" + XML_EscapeChars(password_) +
                           "</password></query></iq>");
        } else if (root->Name() == "iq" && id == "reg2") {
            events << "registration " + type;
            if (type == "result" && x->FPlain)
                x->SendPlainAuth();
        } else if (root->Name() == "iq" && type == "result" && root->TagExists("bind")) {
            x->FJID = root->GetFirstTag("bind")->GetBasicText("jid");
            x->BindingSession();
            sessionAsked_ = true;
        } else if (root->Name() == "iq" && type == "result" && sessionAsked_) {
            // Set before the client sees the same result, so it goes on by itself.
            x->SetRegistered(true);
        }
    }

private:
    QByteArray user_, password_;
    QByteArray received_;
    int seen_ = 0;
    bool sessionAsked_ = false;
    QList<QByteArray> pingIds_;
};

} // namespace

TEST(XmppWithProsody, RegistersLogsInJoinsARoomAndExchangesMessages) {
    qint64 pid = 0;
    {
        ProsodyServer server;
        ASSERT_TRUE(server.ok()) << server.error().toStdString();
        pid = server.pid();

        // Alice is new: the lobby's registration path through to the session.
        Account alice(server, "alice", "pa<ss'1", false);
        alice.x->Login();
        ASSERT_TRUE(alice.WaitFor("login")) << alice.Trace() << server.log().toStdString();
        EXPECT_TRUE(alice.Has("registration result"));
        EXPECT_EQ(alice.x->FJID, "alice@localhost/Home");

        // Bob registers on one connection and logs in by himself on the next.
        {
            Account bobNew(server, "bob", "hunter2", false);
            bobNew.x->Login();
            ASSERT_TRUE(bobNew.WaitFor("registration result")) << bobNew.Trace();
        }
        Account bob(server, "bob", "hunter2", true);
        bob.x->Login();
        ASSERT_TRUE(bob.WaitFor("login")) << bob.Trace() << server.log().toStdString();
        EXPECT_EQ(bob.x->FConference, "conference.localhost");
        EXPECT_TRUE(bob.x->PingTimerActive());

        alice.x->JoinRoom("lounge");
        const QString room = "lounge@conference.localhost";
        ASSERT_TRUE(alice.WaitFor("joined " + room + " alice@localhost/Home")) << alice.Trace();
        // A room just made stays locked to others until its owner takes the
        // default configuration, as the lobby does.
        alice.x->SendCommand("<iq type='set' id='unlock' to='" + room.toUtf8() +
                             "'><query xmlns='http://jabber.org/protocol/muc#owner'>"
                             "<x xmlns='jabber:x:data' type='submit'/></query></iq>");
        ASSERT_TRUE(alice.WaitFor("iq result unlock")) << alice.Trace();
        bob.x->JoinRoom("lounge");
        ASSERT_TRUE(bob.WaitFor("joined " + room + " bob@localhost/Home")) << bob.Trace();
        EXPECT_TRUE(bob.Has("joined " + room + " alice@localhost/Home")) << bob.Trace();
        ASSERT_TRUE(alice.WaitFor("joined " + room + " bob@localhost/Home")) << alice.Trace();

        // The room's nicks are the account names, which match no occupant.
        alice.x->SendRoomMessage(room.toUtf8(), "hello <all> & you");
        ASSERT_TRUE(bob.WaitFor("room : hello <all> & you")) << bob.Trace();
        bob.x->SendPersonalMessage("alice@localhost", "just you");
        ASSERT_TRUE(alice.WaitFor("personal bob@localhost/Home: just you")) << alice.Trace();

        bob.x->LeaveRoom();
        ASSERT_TRUE(alice.WaitFor("left " + room + " bob@localhost/Home")) << alice.Trace();

        // The keep-alive goes out on the shortened interval and is answered.
        ASSERT_TRUE(QTest::qWaitFor([&] { return alice.pingsAnswered >= 2; }, WaitMs)) << alice.Trace();

        // A wrong password ends in the failure text and the connection closes.
        Account intruder(server, "alice", "wrong", true);
        intruder.x->Login();
        ASSERT_TRUE(intruder.WaitFor("logout")) << intruder.Trace();
        EXPECT_EQ(intruder.errors, QList<QByteArray>({"Failure: not-authorized"}));

        // A server whose certificate is not trusted gets no password: the
        // connection ends at the failed upgrade.
        Account wary(server, "alice", "pa<ss'1", true, false);
        wary.x->Login();
        ASSERT_TRUE(wary.WaitFor("logout")) << wary.Trace();
        EXPECT_TRUE(wary.errors.contains("SSL connection failed!")) << wary.Trace();
        for (const QByteArray &s : wary.sent)
            EXPECT_FALSE(s.startsWith("<auth")) << s.toStdString();

        EXPECT_TRUE(alice.errors.isEmpty()) << alice.Trace();
        EXPECT_TRUE(bob.errors.isEmpty()) << bob.Trace();
        alice.x->Logout();
        bob.x->Logout();
        ASSERT_TRUE(alice.WaitFor("logout")) << alice.Trace();
        ASSERT_TRUE(bob.WaitFor("logout")) << bob.Trace();
    }
    // The fixture leaves no server process behind.
    ASSERT_GT(pid, 0);
    EXPECT_EQ(kill(pid_t(pid), 0), -1);
    EXPECT_EQ(errno, ESRCH);
}
