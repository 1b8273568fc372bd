// The lobby's chat side under a crowd and huge messages: what one turn of
// the window's event loop does with one hand-over of received data (at most
// MaxReceivedChunk bytes from the chat client's transport, MaxIrcChunk from
// the IRC socket) — read, handed to the lobby, laid out and painted. The
// window answers within a turn's time: the target is well under 100 ms.
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "lobby/irc/lircbot.h"
#include "lobby/ui/IrcLobbyView.h"
#include "lobby/ui/ircChat.h"
#include "lobby/xmpp/uxmpp.h"
#include "platform/ui/Prompts.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int Crowd = 10000;

// The chat client with its wire replaced: the benchmark hands it the bytes a
// server would send.
class FedClient : public TXmpp {
public:
    using TXmpp::HandleAfterSSL;
    using TXmpp::HandleConnected;
    using TXmpp::HandleData;

protected:
    bool WireConnected() const override { return true; }
    void WireConnect() override {}
    void WireDisconnect() override {}
    void WireSend(const QByteArray &) override {}
    void WireStartTLS() override {}
};

const QByteArray Header = "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                          "xmlns:stream='http://etherx.jabber.org/streams' id='s1' from='localhost' version='1.0'>";
const QByteArray Room = "qtessdata@conference.localhost";

QByteArray Presence(const QByteArray &nick, bool leaving) {
    return "<presence from='" + Room + "/" + nick + "' to='anna@localhost/Home'" +
           (leaving ? QByteArray(" type='unavailable'") : QByteArray()) +
           "><x xmlns='http://jabber.org/protocol/muc#user'><item affiliation='none' role='participant' jid='" + nick +
           "@localhost/Home'/></x></presence>";
}

// Bites of at most MaxReceivedChunk bytes, as the transport hands them over.
QList<QByteArray> Bites(const QByteArray &bytes, qsizetype size = MaxReceivedChunk) {
    QList<QByteArray> out;
    for (qsizetype at = 0; at < bytes.size(); at += size)
        out << bytes.mid(at, size);
    return out;
}

// A lobby shown on its chat page, logged in through a fed client and in
// both lobby rooms.
struct LobbyOnline {
    QTemporaryDir dir;
    TScriptedPrompts prompts;
    TInstance app{dir.path() + "/", &prompts};
    TxmppChatForm &l = *app.xmppChatForm;
    FedClient *client = new FedClient;

    LobbyOnline() {
        l.ebUserName->setText("anna");
        delete l.Xmpp;
        l.Xmpp = client;
        client->OnStanza = [this](TXmpp *, TXMLTag *stanza) { l.HandleStanza(stanza); };
        client->SetJabberID("anna@localhost");
        client->SetHost("localhost");
        client->SetRegistered(true);
        l.resize(802, 600);
        l.show();
        l.PageControl->setCurrentWidget(l.tsChat);
        client->HandleConnected();
        for (const QByteArray &s :
             {Header + "<stream:features><starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/></stream:features>",
              QByteArray("<proceed xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>")})
            client->HandleData(s);
        client->HandleAfterSSL();
        for (const QByteArray &s :
             {Header + "<stream:features><mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><mechanism>PLAIN"
                       "</mechanism></mechanisms></stream:features>",
              QByteArray("<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>"),
              Header + "<stream:features><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/></stream:features>",
              QByteArray("<iq type='result' id='00000001'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
                         "<jid>anna@localhost/Home</jid></bind></iq>"),
              QByteArray("<iq id='00000002' type='result' from='localhost'/>"),
              QByteArray("<iq from='localhost' type='result' id='00000003'><query "
                         "xmlns='http://jabber.org/protocol/disco#items'><item jid='conference.localhost'/>"
                         "</query></iq>"),
              QByteArray("<iq type='result' id='00000004' from='localhost'><query "
                         "xmlns='http://jabber.org/protocol/disco#info'/></iq>"),
              QByteArray("<iq type='result' id='00000005' from='conference.localhost'><query "
                         "xmlns='http://jabber.org/protocol/disco#info'><identity type='text' "
                         "category='conference'/></query></iq>"),
              QByteArray("<iq type='result' id='00000006'><query xmlns='jabber:iq:roster'/></iq>")})
            client->HandleData(s);
        Turn();
    }

    // What the event loop does after a hand-over: the lines laid out, the
    // window painted.
    void Turn() {
        QCoreApplication::processEvents();
        l.repaint();
    }
};

// One bite of arrivals or departures in a room of 10,000.
void BM_PresenceBiteIntoACrowdedRoom(benchmark::State &state) {
    LobbyOnline lobby;
    QByteArray crowd;
    for (int i = 0; i < Crowd; ++i)
        crowd += Presence("user" + QByteArray::number(i), false);
    for (const QByteArray &bite : Bites(crowd)) {
        lobby.client->HandleData(bite);
        lobby.Turn();
    }
    // As many arrivals as fill one bite, then the same leaving.
    QByteArray come, go;
    int people = 0;
    while (come.size() + Presence("guest0000", false).size() <= MaxReceivedChunk) {
        come += Presence("guest" + QByteArray::number(1000 + people), false);
        go += Presence("guest" + QByteArray::number(1000 + people), true);
        ++people;
    }
    bool arriving = true;
    for (auto _ : state) {
        lobby.client->HandleData(arriving ? come : go);
        lobby.Turn();
        arriving = !arriving;
    }
    state.counters["rows"] = lobby.l.sgNickList->rowCount();
    state.counters["presences_per_bite"] = people;
}
BENCHMARK(BM_PresenceBiteIntoACrowdedRoom)->Unit(benchmark::kMillisecond);

// The turn that completes a room message of the given size without a
// space: the stanza read and parsed whole, its line cut and laid out.
void BM_LastBiteOfAHugeMessage(benchmark::State &state) {
    LobbyOnline lobby;
    const QByteArray message = "<message type='groupchat' from='tessarolde@conference.localhost/bert' "
                               "to='anna@localhost/Home'><body>" +
                               QByteArray(state.range(0), 'w') + "</body></message>";
    const QList<QByteArray> bites = Bites(message);
    for (auto _ : state) {
        state.PauseTiming();
        for (qsizetype i = 0; i + 1 < bites.size(); ++i)
            lobby.client->HandleData(bites[i]);
        state.ResumeTiming();
        lobby.client->HandleData(bites.last());
        lobby.Turn();
    }
}
BENCHMARK(BM_LastBiteOfAHugeMessage)->Arg(250 * 1024)->Arg(MaxUnfinishedStanza - 1024)->Unit(benchmark::kMillisecond);

// One bite of IRC joins or parts in a channel of 10,000, the grid following.
void BM_IrcJoinBiteIntoACrowdedChannel(benchmark::State &state) {
    LobbyOnline lobby;
    TLobbyIrcView view(lobby.l);
    TLIrcBot bot("anna", "tessarolde", &view);
    bot.FChannels << "#tessarolde";
    bot.FPeople << TChannelPeople();
    QByteArray crowd;
    for (int i = 0; i < Crowd; ++i)
        crowd += ":user" + QByteArray::number(i) + "!u@h JOIN :#tessarolde\r\n";
    for (const QByteArray &bite : Bites(crowd, MaxIrcChunk)) {
        bot.DoRe(bite);
        lobby.Turn();
    }
    QByteArray come, go;
    int people = 0;
    while (come.size() + 64 <= MaxIrcChunk) {
        const QByteArray nick = "guest" + QByteArray::number(1000 + people++);
        come += ":" + nick + "!u@h JOIN :#tessarolde\r\n";
        go += ":" + nick + "!u@h PART #tessarolde :bye\r\n";
    }
    bool arriving = true;
    for (auto _ : state) {
        bot.DoRe(arriving ? come : go);
        lobby.Turn();
        arriving = !arriving;
    }
    state.counters["rows"] = lobby.l.sgNickList->rowCount();
    state.counters["lines_per_bite"] = people;
}
BENCHMARK(BM_IrcJoinBiteIntoACrowdedChannel)->Unit(benchmark::kMillisecond);

} // namespace
