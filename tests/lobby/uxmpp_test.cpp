/*
 * Drives TXmpp without a network: FedXmpp records what would be sent, and the test plays the
 * server by calling the transport handlers with pieces of XML. ToSasl, ToSession and Online build
 * on one another and bring a client to a known point of the log-in. Request ids count up from
 * 00000001 on each connection and the canned replies name them, so a request added to or taken out
 * of the log-in shifts the ids in the tests that follow it. Take() empties the record, so a check
 * covers what was sent since the previous one.
 */
#include "lobby/xmpp/saslauth.h"
#include "lobby/xmpp/uxmpp.h"
#include "support/QtPrint.h"

#include <QCryptographicHash>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The client with its wire replaced: what it sends is recorded and the
// test plays the server by handing it chunks.
class FedXmpp : public TXmpp {
public:
    FedXmpp() {
        SetJabberID("alice@localhost");
        SetPassword("secret");
        SetHost("localhost");
        SetRegistered(true);
        // Collects the errors. With no handler set, DoError throws instead, as the error test
        // shows.
        OnError = [this](TXmpp *, const QByteArray &e) { errors << e; };
        OnDebugXML = [this](TXmpp *, const QByteArray &v) { debug << v; };
    }
    using TXmpp::HandleAfterSSL;
    using TXmpp::HandleConnected;
    using TXmpp::HandleData;
    using TXmpp::HandleDisconnected;
    using TXmpp::HandleSSLFailed;

    // Returns what was sent since the last call and leaves the list empty, so a second call in a
    // row gives an empty list.
    QList<QByteArray> Take() { return std::exchange(sent, {}); }

    QList<QByteArray> sent, errors, debug;
    // The wire counts as up from the start, even before HandleConnected; the tests play the
    // connection's events themselves.
    bool connected = true;
    // A request to disconnect is only counted. HandleDisconnected does not follow by itself, so a
    // test can keep feeding the client after it wanted the connection closed.
    int disconnects = 0;
    int tlsStarts = 0;

protected:
    bool WireConnected() const override { return connected; }
    // Does nothing, because the tests report the connection by calling HandleConnected directly.
    void WireConnect() override {}
    void WireDisconnect() override { ++disconnects; }
    void WireSend(const QByteArray &d) override { sent << d; }
    // Counts the request only. The end of the handshake is played by calling HandleAfterSSL.
    void WireStartTLS() override { ++tlsStarts; }
};

// Left open, as a stream is for its whole life. The server sends it anew after TLS and after the
// SASL success, since each of them starts a new stream.
const QByteArray Header = "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                          "xmlns:stream='http://etherx.jabber.org/streams' id='s1' from='localhost' version='1.0'>";
// Offers TLS and PLAIN together, so a client that looked at the mechanisms first would give its
// password away in the clear.
const QByteArray TlsFeatures = "<stream:features><starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'><required/>"
                               "</starttls><mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>"
                               "<mechanism>PLAIN</mechanism></mechanisms></stream:features>";

// Features as they come once TLS is no longer on offer: the mechanisms in the given order and
// nothing else.
QByteArray Mechanisms(const QList<QByteArray> &names) {
    QByteArray out = "<stream:features><mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>";
    for (const QByteArray &n : names)
        out += "<mechanism>" + n + "</mechanism>";
    return out + "</mechanisms></stream:features>";
}

// Brings the client through TLS to the point where mechanisms are offered.
void ToSasl(FedXmpp &x, const QList<QByteArray> &mechanisms) {
    x.HandleConnected();
    x.HandleData(Header + TlsFeatures);
    // Makes the client ask for TLS. HandleAfterSSL then reports the finished handshake, upon which
    // the client opens a new stream and needs a second header with new features.
    x.HandleData("<proceed xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>");
    x.HandleAfterSSL();
    x.HandleData(Header + Mechanisms(mechanisms));
}

// Through SASL, bind and session; ids 1 to 4 are taken.
void ToSession(FedXmpp &x) {
    // PLAIN is the shortest way through, because its success may follow at once, without a
    // challenge.
    ToSasl(x, {"PLAIN"});
    x.HandleData("<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>");
    // The third header of the log-in, now offering bind and session in place of mechanisms.
    x.HandleData(Header + "<stream:features><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>"
                          "<session xmlns='urn:ietf:params:xml:ns:xmpp-session'/></stream:features>");
    x.HandleData("<iq type='result' id='00000001'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
                 "<jid>alice@localhost/Home</jid></bind></iq>");
    // Answers the session request. The client then sends its two discovery requests, ids 3 and 4,
    // which Take() below throws away.
    x.HandleData("<iq id='00000002' type='result' from='localhost'/>");
    x.Take();
}

// Then discovery (conference and ping found), roster and initial presence.
void Online(FedXmpp &x) {
    ToSession(x);
    // One item makes one further request, id 5, which asks the conference service what it is.
    x.HandleData("<iq from='localhost' type='result' id='00000003'><query "
                 "xmlns='http://jabber.org/protocol/disco#items'><item jid='conference.localhost'/></query></iq>");
    // The ping feature starts the keep-alive timer, so a test that wants short ticks has to set
    // the interval before calling Online.
    x.HandleData(
        "<iq type='result' id='00000004' from='localhost'><query xmlns='http://jabber.org/protocol/disco#info'>"
        "<identity category='server' type='im'/><feature var='urn:xmpp:ping'/></query></iq>");
    // The answer to the latest discovery id ends discovery, and the client asks for the roster
    // with id 6.
    x.HandleData("<iq type='result' id='00000005' from='conference.localhost'><query "
                 "xmlns='http://jabber.org/protocol/disco#info'><identity type='text' category='conference'/>"
                 "</query></iq>");
    // An empty roster is enough to complete the log-in. The next id the client gives out is
    // 00000007, which several tests rely on.
    x.HandleData("<iq type='result' id='00000006'><query xmlns='jabber:iq:roster' ver='1'/></iq>");
    x.Take();
}

QByteArray Md5Hex(const QByteArray &data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

// The DIGEST-MD5 proof a server that knows the password sends back for a
// client's response (the content of its response element).
QByteArray ServerProof(const QByteArray &responseContent, const QByteArray &password) {
    // Works from the client's own answer, so the random client nonce need not be known beforehand.
    TNameValues d;
    ParseNameValues(d, QByteArray::fromBase64(responseContent));
    // The inner hash goes in as its 16 raw bytes. Taking its hex form here would give a proof that
    // the client refuses.
    const QByteArray a1 = QCryptographicHash::hash(d.Value("username") + ":" + d.Value("realm") + ":" + password,
                                                   QCryptographicHash::Md5) +
                          ":" + d.Value("nonce") + ":" + d.Value("cnonce");
    // Mirrors the client's own response except for the last hash, where the text begins with the
    // colon and has no method name before it. That difference keeps the client's response from
    // serving as the server's proof.
    return Md5Hex(Md5Hex(a1) + ":" + d.Value("nonce") + ":" + d.Value("nc") + ":" + d.Value("cnonce") + ":" +
                  d.Value("qop") + ":" + Md5Hex(":" + d.Value("digest-uri")));
}

// The content of the first SASL response element sent.
QByteArray ResponseContent(const QList<QByteArray> &sent) {
    // The closing tag is required, so the empty "<response .../>" that acknowledges a proof is
    // passed over.
    for (const QByteArray &s : sent)
        if (s.startsWith("<response ") && s.endsWith("</response>"))
            return s.mid(s.indexOf('>') + 1).chopped(QByteArray("</response>").size());
    // No response has been sent yet; the caller then gets a proof that matches nothing and must
    // not use it.
    return {};
}

QByteArray Presence(const QByteArray &room, const QByteArray &jid, const QByteArray &type = {}) {
    // The nick is the bare address, while the item carries the full one. Presence(room,
    // "bob@localhost") therefore stands for the occupant bob@localhost/Home, and with no type
    // given it announces an arrival.
    return "<presence from='" + room + "/" + jid + "' to='alice@localhost/Home'" +
           (type.isEmpty() ? QByteArray() : " type='" + type + "'") +
           "><x xmlns='http://jabber.org/protocol/muc#user'><item affiliation='none' jid='" + jid +
           "/Home' role='participant'/></x></presence>";
}

} // namespace

TEST(XmppStream, LogsInThroughTlsSaslBindSessionDiscoveryAndRoster) {
    FedXmpp x;
    QStringList events;
    x.OnLogin = [&](TXmpp *) { events << "login"; };
    x.OnRoster = [&](TXmpp *, const QByteArray &jid, const QByteArray &name, const QByteArray &sub,
                     const QByteArray &group) { events << "roster:" + jid + ":" + name + ":" + sub + ":" + group; };

    x.HandleConnected();
    // On a fresh connection the XML declaration goes out as a send of its own, ahead of the stream
    // header.
    EXPECT_EQ(x.Take(), QList<QByteArray>({"<?xml version=\"1.0\"?>",
                                           "<stream:stream to=\"localhost\"  xmlns=\"jabber:client\" "
                                           "xmlns:stream=\"http://etherx.jabber.org/streams\"  version=\"1.0\">"}));
    // Header and features in one chunk; starttls wins over the mechanisms.
    x.HandleData(Header + TlsFeatures);
    EXPECT_EQ(x.Take(), QList<QByteArray>({"<starttls xmlns=\"urn:ietf:params:xml:ns:xmpp-tls\"/>"}));
    // The mechanisms came in the same stanza as starttls, but PLAIN has not been noted from a
    // clear stream.
    EXPECT_FALSE(x.FPlain);
    x.HandleData("<proceed xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>");
    EXPECT_EQ(x.tlsStarts, 1);
    x.HandleAfterSSL();
    // The first thing sent after the handshake is the stream header, this time with no XML
    // declaration before it.
    EXPECT_EQ(x.Take().value(0), "<stream:stream to=\"localhost\"  xmlns=\"jabber:client\" "
                                 "xmlns:stream=\"http://etherx.jabber.org/streams\"  version=\"1.0\">");
    // The first mechanism is one the client does not speak and passes over. The second is found
    // although it is written in lower case.
    x.HandleData(Header + Mechanisms({"SCRAM-SHA-1", "plain"}));
    // The authentication identity is the account's local part.
    const QByteArray plain = QByteArray("\0alice\0secret", 13).toBase64();
    EXPECT_EQ(x.Take(), QList<QByteArray>({"<auth xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\" mechanism=\"PLAIN\">" +
                                           plain + "</auth>"}));
    x.HandleData("<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>");
    // The one thing sent after the success is the header of the next stream.
    EXPECT_EQ(x.Take().size(), 1);
    // The "<" checks both directions: it has to be escaped in the bind request and turned back
    // when the server's answer is read.
    x.SetResource("Ho<me");
    x.HandleData(Header + "<stream:features><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/></stream:features>");
    EXPECT_EQ(x.Take(), QList<QByteArray>({"<iq id=\"00000001\" type=\"set\"><bind "
                                           "xmlns=\"urn:ietf:params:xml:ns:xmpp-bind\"><resource>Ho&lt;me</resource>"
                                           "</bind></iq>"}));
    x.HandleData("<iq id='00000001' type='result'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
                 "<jid>alice@localhost/Ho&lt;me</jid></bind></iq>");
    EXPECT_EQ(x.FJID, "alice@localhost/Ho<me");
    // FJID keeps the full address the server assigned, while GetJID gives it without the resource.
    EXPECT_EQ(x.GetJID(), "alice@localhost");
    EXPECT_EQ(x.Take(), QList<QByteArray>({"<iq type=\"set\" id=\"00000002\"><session "
                                           "xmlns=\"urn:ietf:params:xml:ns:xmpp-session\"/></iq>"}));
    x.HandleData("<iq type='result' id='00000002'/>");
    // The session result sets off two requests at once, one for the server's items and one for its
    // own features. Their ids are handed out in this order.
    EXPECT_EQ(x.Take(), QList<QByteArray>({
                            "<iq type=\"get\" id=\"00000003\" to=\"localhost\"><query "
                            "xmlns=\"http://jabber.org/protocol/disco#items\"/></iq>",
                            "<iq type=\"get\" id=\"00000004\" to=\"localhost\"><query "
                            "xmlns=\"http://jabber.org/protocol/disco#info\"/></iq>",
                        }));
    x.HandleData("<iq type='result' id='00000003' from='localhost'><query "
                 "xmlns='http://jabber.org/protocol/disco#items'><item jid='conference.localhost'/>"
                 "<item jid=''/><item jid='proxy.localhost'/></query></iq>");
    // The item without an address gets no request, so the two remaining ones take ids 5 and 6.
    EXPECT_EQ(x.Take(), QList<QByteArray>({"<iq type=\"get\" id=\"00000005\" to=\"conference.localhost\"><query "
                                           "xmlns=\"http://jabber.org/protocol/disco#info\"/></iq>",
                                           "<iq type=\"get\" id=\"00000006\" to=\"proxy.localhost\"><query "
                                           "xmlns=\"http://jabber.org/protocol/disco#info\"/></iq>"}));
    x.HandleData(
        "<iq type='result' id='00000004' from='localhost'><query xmlns='http://jabber.org/protocol/disco#info'>"
        "<feature var='urn:xmpp:ping'/></query></iq>");
    // Started by the server's ping feature alone, while the answers about the other items are
    // still awaited.
    EXPECT_TRUE(x.PingTimerActive());
    x.HandleData("<iq type='result' id='00000005' from='conference.localhost'><query "
                 "xmlns='http://jabber.org/protocol/disco#info'><identity category='conference' type='text'/>"
                 "</query></iq>");
    EXPECT_EQ(x.FConference, "conference.localhost");
    EXPECT_TRUE(x.Take().isEmpty()); // not the latest id yet
    // The proxy has nothing to tell, but its reply carries the latest id, 6, and that is what
    // moves the client on to the roster. A reply from each item queried would not be the trigger.
    x.HandleData("<iq type='result' id='00000006' from='proxy.localhost'><query "
                 "xmlns='http://jabber.org/protocol/disco#info'/></iq>");
    EXPECT_EQ(x.Take(),
              QList<QByteArray>({"<iq type=\"get\" id=\"00000007\"><query xmlns=\"jabber:iq:roster\"/></iq>"}));
    const QByteArray roster = "<iq type='result' id='00000007'><query xmlns='jabber:iq:roster'>"
                              "<item jid='bob@localhost' name='Bob' subscription='both'><group>Friends</group></item>"
                              "</query></iq>";
    x.HandleData(roster);
    // The initial presence goes out only now, after the roster has been read.
    EXPECT_EQ(x.Take(), QList<QByteArray>({"<presence xml:lang=\"en\"><show>chat</show><status></status></presence>"}));
    // A second roster result repeats the entries but not the login.
    x.HandleData(roster);
    EXPECT_TRUE(x.Take().isEmpty());
    // The roster entries are reported ahead of the login, so a login handler finds them already
    // delivered.
    EXPECT_EQ(events,
              QStringList({"roster:bob@localhost:Bob:both:Friends", "login", "roster:bob@localhost:Bob:both:Friends"}));
    EXPECT_TRUE(x.errors.isEmpty()) << x.errors.join('|').toStdString();

    // A new connection starts the ids and the state afresh.
    x.HandleDisconnected();
    EXPECT_FALSE(x.FPlain);
    // The address belongs to the old session; the next bind has to supply a new one.
    EXPECT_TRUE(x.FJID.isEmpty());
    x.HandleConnected();
    // GenerateID hands out the next id, so the count has gone back to the beginning although the
    // old connection had reached 00000007.
    EXPECT_EQ(x.GenerateID(), "00000001");
}

TEST(XmppStream, CutsStanzasOutOfChunksWhateverTheirBoundaries) {
    FedXmpp x;
    // The room is joined after Online because a join needs a session. The arrivals below count
    // only for a joined room.
    Online(x);
    x.JoinRoom("lobby");
    QList<QByteArray> joined;
    x.OnUserJoinedRoom = [&](TXmpp *, const QByteArray &, const QByteArray &jid) { joined << jid; };
    const QByteArray room = "lobby@conference.localhost";

    // One stanza in three chunks: processed once, when its end arrives.
    const QByteArray p = Presence(room, "bob@localhost");
    x.debug.clear();
    x.HandleData(p.left(30));
    x.HandleData(p.mid(30, 40));
    // The start tag is still unfinished after 70 characters, so nothing may be reported yet.
    EXPECT_TRUE(joined.isEmpty());
    x.HandleData(p.mid(70));
    EXPECT_EQ(joined, QList<QByteArray>({"bob@localhost/Home"}));
    // Echoed before processing, each chunk holding an element start.
    const int echoed = 1 + int(p.mid(30, 40).contains('<')) + int(p.mid(70).contains('<'));
    // Characters 30 to 69 of the stanza lie inside the start tag and hold no "<", while the rest
    // does. So echoed is 1 + 0 + 1 = 2.
    EXPECT_EQ(x.debug.size(), echoed);
    EXPECT_EQ(x.debug.value(0), "RECV: " + p.left(30));

    // Three in one chunk, in order; then a stanza and the start of the next.
    joined.clear();
    x.HandleData(Presence(room, "c@localhost") + "\n" + Presence(room, "d@localhost") + Presence(room, "e@localhost"));
    x.HandleData(Presence(room, "f@localhost") + "<presence from='" + room + "/g@localhost'><x");
    // The arrival of g is missing because only the beginning of that stanza has come. Its text has
    // to be kept until the next chunk, and the line break between c and d disturbs nothing.
    EXPECT_EQ(joined,
              QList<QByteArray>({"c@localhost/Home", "d@localhost/Home", "e@localhost/Home", "f@localhost/Home"}));
    x.HandleData(" xmlns='http://jabber.org/protocol/muc#user'><item jid='g@localhost/Home'/></x></presence>");
    // Index 4 follows c, d, e and f, so the kept beginning was joined to its rest and read once.
    EXPECT_EQ(joined.value(4), "g@localhost/Home");

    // Text with no element in it is kept but not echoed.
    x.debug.clear();
    x.HandleData("\n");
    EXPECT_TRUE(x.debug.isEmpty());
    // Covers the whole test: neither the cut stanzas nor the bare line break counted as broken
    // XML.
    EXPECT_TRUE(x.errors.isEmpty()) << x.errors.join('|').toStdString();
}

TEST(XmppStream, ServerStreamCloseIsAnsweredWithLogout) {
    // The farewell of a client that has logged in: it takes back its presence and then closes its
    // own side of the stream.
    const QList<QByteArray> goodbye = {"<presence type=\"unavailable\"/>", "</stream:stream>"};
    FedXmpp x;
    ToSession(x);
    x.HandleData("</stream:stream>");
    EXPECT_EQ(x.Take(), goodbye);
    // Behind another stanza the close is still seen, and the stream after it
    // is not jammed.
    x.HandleData("<iq type='get' id='p1'><ping xmlns='urn:xmpp:ping'/></iq></stream:stream>");
    // Exactly the farewell again, so the close was recognised although it stood behind a complete
    // stanza in the same chunk.
    EXPECT_EQ(x.Take(), goodbye);

    FedXmpp fresh; // before authentication the connection is simply dropped
    fresh.HandleConnected();
    fresh.HandleData("</stream:stream>");
    // Without a log-in there is no presence to take back, so the client goes straight to closing
    // the connection.
    EXPECT_EQ(fresh.disconnects, 1);
}

TEST(XmppSasl, FallsBackFromDigestToPlainThenFails) {
    FedXmpp x;
    // PLAIN stands first and both names are in unusual case. Neither the server's order nor its
    // spelling may affect the choice of the digest.
    ToSasl(x, {"plain", "Digest-MD5"});
    // The element is empty because in DIGEST-MD5 the server speaks first; the client has nothing
    // to answer before the challenge. last() skips the headers and the TLS request sent on the
    // way.
    EXPECT_EQ(x.Take().last(), "<auth xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\" mechanism=\"DIGEST-MD5\"></auth>");
    const QByteArray challenge = QByteArray("realm=\"localhost\",nonce=\"abc\",qop=\"auth\"").toBase64();
    x.HandleData("<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>" + challenge + "</challenge>");
    const QByteArray response = x.Take().value(0);
    ASSERT_TRUE(response.startsWith("<response xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\">"));
    const QByteArray inner = response.mid(response.indexOf('>') + 1).chopped(QByteArray("</response>").size());
    // The realm and the nonce are copied from the challenge, while the user name is the account's
    // part before the @.
    EXPECT_TRUE(QByteArray::fromBase64(inner).startsWith("username=\"alice\",realm=\"localhost\",nonce=\"abc\""));
    x.HandleData("<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>" +
                 ("rspauth=" + ServerProof(inner, "secret")).toBase64() + "</challenge>");
    // A right proof is acknowledged with an empty response, which contains no password material.
    EXPECT_EQ(x.Take(), QList<QByteArray>({"<response xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\"/>"}));

    x.HandleData("<failure xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><not-authorized/></failure>");
    // A failed digest is not the end. PLAIN was offered too and the stream is encrypted, so it is
    // tried next, without reporting an error.
    EXPECT_TRUE(x.Take().value(0).contains("mechanism=\"PLAIN\""));
    EXPECT_TRUE(x.errors.isEmpty());
    x.HandleData("<failure xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><not-authorized/><text>x</text></failure>");
    // With no mechanism left the failure is reported. The name comes from the first child of the
    // failure element; the text beside it is not shown.
    EXPECT_EQ(x.errors, QList<QByteArray>({"Failure: not-authorized"}));
    EXPECT_EQ(x.disconnects, 1);
}

TEST(XmppSasl, ChoosesOnlyMechanismsItMayUse) {
    struct Row {
        const char *name;
        bool registered;
        bool secured;
        QList<QByteArray> offered;
        QByteArray sentMechanism; // empty: no auth goes out
        QList<QByteArray> errors;
        bool allowClear = false;
    };
    // The first three rows run over TLS, the others in the clear. CRAM-MD5 wins although PLAIN is
    // listed first, and a list without a usable mechanism is an error. An account still to be
    // registered sends nothing and raises no error, because the caller starts its authentication
    // once the registration is done.
    const QList<Row> rows = {
        {"cram before plain", true, true, {"PLAIN", "CRAM-MD5"}, "CRAM-MD5", {}},
        {"none of ours", true, true, {"SCRAM-SHA-1", "X-OAUTH2"}, {}, {"SASL authentication failed!"}},
        {"new account waits", false, true, {"PLAIN"}, {}, {}},
        // PLAIN would show the password on a clear stream, even where the
        // user allows an unencrypted server.
        {"plain in the clear", true, false, {"PLAIN"}, {}, {PlainInTheClearError}, true},
        {"digest in the clear, allowed", true, false, {"PLAIN", "DIGEST-MD5"}, "DIGEST-MD5", {}, true},
        // Not allowed: nothing goes out on a clear stream.
        {"digest in the clear", true, false, {"PLAIN", "DIGEST-MD5"}, {}, {NoStartTlsError}},
    };
    for (const Row &row : rows) {
        FedXmpp x;
        // Must be set before the features arrive, since that is when the client decides whether to
        // go on.
        x.SetAllowUnencrypted(row.allowClear);
        x.SetRegistered(row.registered);
        x.HandleConnected();
        // Enough by itself to mark the stream as encrypted. Without this call the features below
        // count as received in the clear.
        if (row.secured)
            x.HandleAfterSSL();
        // Drops the stream headers, so that what is taken later can only be the reaction to the
        // features.
        x.Take();
        x.HandleData(Header + Mechanisms(row.offered));
        const QList<QByteArray> sent = x.Take();
        if (row.sentMechanism.isEmpty())
            EXPECT_TRUE(sent.isEmpty()) << row.name;
        else
            EXPECT_TRUE(sent.value(0).contains("mechanism=\"" + row.sentMechanism + "\"")) << row.name;
        EXPECT_EQ(x.errors, row.errors) << row.name;
    }
}

// A server (or whoever stands on the path) that claims success without the
// mechanism's steps is refused before anyone acts on the claim: the client
// does not count itself logged in, the lobby never hears of it, and the
// connection ends. A server that does the steps, and for DIGEST-MD5 proves
// it knows the password, is taken.
TEST(XmppSasl, ASuccessThatSkipsItsStepsIsRefused) {
    const QByteArray success = "<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>";
    // Wraps a directive text the way a server sends it: in base64, inside a challenge element.
    auto challenge = [](const QByteArray &text) {
        return "<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>" + text.toBase64() + "</challenge>";
    };
    const QByteArray digestChallenge = challenge("realm=\"localhost\",nonce=\"n1\",qop=\"auth\"");
    // Steps are server texts; "$proof" stands for the right DIGEST-MD5 proof,
    // worked out from what the client answered.
    struct Row {
        const char *name;
        QByteArray mechanism;
        QList<QByteArray> steps;
        bool accepted;
    };
    // What must come before a success depends on the mechanism: nothing for PLAIN, one answered
    // challenge for CRAM-MD5, and a right rspauth for DIGEST-MD5, which may come in a challenge or
    // within the success itself. The last row is refused because its first success has already
    // been used up.
    const QList<Row> rows = {
        {"digest: success at once", "DIGEST-MD5", {success}, false},
        {"digest: no proof", "DIGEST-MD5", {digestChallenge, success}, false},
        {"digest: wrong proof", "DIGEST-MD5", {digestChallenge, challenge("rspauth=0123456789abcdef"), success}, false},
        {"digest: wrong proof in the success",
         "DIGEST-MD5",
         {digestChallenge,
          "<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>" + QByteArray("rspauth=00").toBase64() + "</success>"},
         false},
        {"digest: proof, then success", "DIGEST-MD5", {digestChallenge, "$proof-challenge", success}, true},
        {"digest: proof in the success", "DIGEST-MD5", {digestChallenge, "$proof-success"}, true},
        {"cram: success at once", "CRAM-MD5", {success}, false},
        {"cram: challenge, then success", "CRAM-MD5", {challenge("<1.2@localhost>"), success}, true},
        {"plain over tls", "PLAIN", {success}, true},
        {"a second success", "PLAIN", {success, success}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FedXmpp x;
        QList<QByteArray> seen;
        // Notes which stanzas the client passes on, and so tells a refused success from one the
        // lobby would hear of.
        x.OnStanza = [&](TXmpp *, TXMLTag *tag) { seen << tag->Name(); };
        ToSasl(x, {row.mechanism});
        // One mechanism is offered, so the client cannot fall back to another during the row.
        ASSERT_TRUE(x.Take().last().contains("mechanism=\"" + row.mechanism + "\""));
        QList<QByteArray> sent, lastSent;
        int successes = 0;
        // A copy, because the two placeholders are replaced by real text below.
        for (QByteArray step : row.steps) {
            // Worked out anew for each step from the answers so far. Before the client has
            // responded the value is meaningless, but the rows use a placeholder only after a
            // challenge.
            const QByteArray proof = ServerProof(ResponseContent(sent), "secret");
            if (step == "$proof-challenge")
                step = challenge("rspauth=" + proof);
            else if (step == "$proof-success")
                step = "<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>" + ("rspauth=" + proof).toBase64() +
                       "</success>";
            // Counts the successes the server claimed, for comparison with those the client passed
            // on.
            successes += step.startsWith("<success") ? 1 : 0;
            x.HandleData(step);
            // Keeps the reaction to the latest step apart from the total: the proof needs the
            // total, and the check for a new stream needs the last step.
            lastSent = x.Take();
            sent += lastSent;
        }
        if (row.accepted) {
            EXPECT_TRUE(x.Authenticated());
            EXPECT_TRUE(x.errors.isEmpty()) << x.errors.value(0).toStdString();
            EXPECT_EQ(x.disconnects, 0);
            EXPECT_TRUE(sent.last().startsWith("<stream:stream ")) << "a new stream after the log-in";
            EXPECT_EQ(seen.count("success"), 1);
        } else {
            EXPECT_EQ(x.errors, QList<QByteArray>({SaslSkippedError}));
            EXPECT_EQ(x.disconnects, 1);
            // The last success of a refused row is held back. A single one gives 1 - 1 = 0 seen,
            // and the row with two gives 2 - 1 = 1.
            EXPECT_EQ(seen.count("success"), successes - 1) << "the refused success reaches nobody";
            EXPECT_TRUE(lastSent.isEmpty()) << "no new stream after a refused success";
            // Longer rows have by now answered a challenge or been logged in once, so "nothing was
            // sent" can be asked of the one-step rows only.
            if (row.steps.size() == 1) {
                EXPECT_FALSE(x.Authenticated());
                EXPECT_TRUE(sent.isEmpty());
            }
        }
    }

    // Nothing that follows a refused success in the same chunk is read.
    FedXmpp y;
    QList<QByteArray> seen;
    y.OnStanza = [&](TXmpp *, TXMLTag *tag) { seen << tag->Name(); };
    ToSasl(y, {"DIGEST-MD5"});
    y.Take();
    // Forgets the stanzas of the TLS and SASL opening, so that anything seen from here on came
    // after the refusal.
    seen.clear();
    y.HandleData(success + "<iq type='result' id='00000001'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
                           "<jid>alice@localhost/Home</jid></bind></iq>");
    // Arrives in a chunk of its own. The refusal has to hold for later chunks too, as the wire
    // here stays up after the disconnect request.
    y.HandleData("<message from='bob@localhost/Home' to='alice@localhost/Home' type='chat'><body>x</body></message>");
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_TRUE(y.Take().isEmpty());
    // The bind result stood right behind the refused success; had it been read, the address would
    // be set.
    EXPECT_TRUE(y.FJID.isEmpty());
}

// A stream is taken in the clear only when the user allows an unencrypted
// server; before the log-in nothing but the stream's negotiation is read.
TEST(XmppTls, NoEncryptionStopsTheLogInUnlessAllowed) {
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "allowed" : "not allowed");
        FedXmpp x;
        x.SetAllowUnencrypted(allowed);
        QList<QByteArray> seen;
        x.OnStanza = [&](TXmpp *, TXMLTag *tag) { seen << tag->Name(); };
        int messages = 0;
        x.OnMessage = [&](TXmpp *, const QByteArray &, const QByteArray &, const QByteArray &, const QDateTime &,
                          TMessageType) { ++messages; };
        x.HandleConnected();
        // Drops the opening header, so that whatever is found later was sent in answer to the
        // server.
        x.Take();
        // Whoever is on the path speaks before the features: not read.
        x.HandleData(Header + "<message from='mallory@localhost/x' to='' type='chat'><body>BeginCommand x "
                              "EndCommand</body></message><presence from='qtessdata@conference.localhost/m'/>");
        x.HandleData(Mechanisms({"DIGEST-MD5", "PLAIN"}));
        // The message and the presence are missing in both cases, as they came before the log-in.
        // Where clear streams are not allowed, the features are turned down before the event is
        // raised, so the stream header alone is seen.
        EXPECT_EQ(seen, allowed ? QList<QByteArray>({"stream:stream", "stream:features"})
                                : QList<QByteArray>({"stream:stream"}));
        EXPECT_EQ(messages, 0);
        // Allowing an unencrypted server does not make the stream count as private.
        EXPECT_FALSE(x.Private());
        if (allowed) {
            EXPECT_TRUE(x.errors.isEmpty());
            EXPECT_EQ(x.Take().value(0),
                      "<auth xmlns=\"urn:ietf:params:xml:ns:xmpp-sasl\" mechanism=\"DIGEST-MD5\"></auth>");
            EXPECT_EQ(x.disconnects, 0);
        } else {
            EXPECT_EQ(x.errors, QList<QByteArray>({NoStartTlsError}));
            EXPECT_TRUE(x.Take().isEmpty()) << "nothing goes out in the clear";
            // The client reports the missing encryption and then ends the connection itself,
            // without trying a mechanism.
            EXPECT_EQ(x.disconnects, 1);
        }
    }

    // A refused upgrade ends the log-in, whatever the setting.
    for (const bool allowed : {false, true}) {
        FedXmpp x;
        x.SetAllowUnencrypted(allowed);
        x.HandleConnected();
        x.HandleData(Header + TlsFeatures);
        x.Take();
        // The server offered TLS and then declined it. Going on in the clear is no way out here,
        // even with the setting switched on.
        x.HandleData("<failure xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>");
        EXPECT_EQ(x.errors, QList<QByteArray>({StartTlsFailedError}));
        EXPECT_EQ(x.disconnects, 1);
        // The handshake must not be started after a refusal, since the server would not be
        // speaking TLS.
        EXPECT_EQ(x.tlsStarts, 0);
        EXPECT_TRUE(x.Take().isEmpty());
    }

    // Over TLS the stream is private; the same features then count.
    FedXmpp secured;
    ToSasl(secured, {"PLAIN"});
    EXPECT_TRUE(secured.Private());
    EXPECT_TRUE(secured.errors.isEmpty());
}

TEST(XmppErrors, ReachTheErrorEventAndNeverEscapeTheEventHandlers) {
    FedXmpp x;
    x.HandleConnected();
    // The error text takes the name of the condition, the first child of the stream error.
    x.HandleData("<stream:error><host-unknown xmlns='urn:ietf:params:xml:ns:xmpp-streams'/></stream:error>");
    x.HandleData("no element here");
    // The detail given here does not appear in the reported text, which is the same for any failed
    // upgrade.
    x.HandleSSLFailed("handshake failed");
    EXPECT_EQ(x.errors,
              QList<QByteArray>({"XML stream error host-unknown", "Not a valid XML data!", "SSL connection failed!"}));

    // Without a handler the error is an exception to a direct caller...
    FedXmpp bare;
    // Takes away the handler set in the constructor, so that DoError has nobody to tell and
    // throws.
    bare.OnError = nullptr;
    try {
        bare.DoError("SASL authentication failed!");
        // Reached only if DoError returned normally, which would hide the missing exception.
        ADD_FAILURE() << "no exception";
    } catch (const EXMLStream &e) {
        EXPECT_STREQ(e.what(), "SASL authentication failed!");
    }
    // ...but never leaves a transport event.
    bare.HandleConnected();
    // The same kind of error now arises inside a transport handler, which has to catch it; an
    // exception leaving it would pass into the event loop.
    EXPECT_NO_THROW(bare.HandleData("<stream:error><conflict/></stream:error>"));

    // A handler that throws is reported through the error event.
    FedXmpp y;
    Online(y);
    y.OnMessage = [](TXmpp *, const QByteArray &, const QByteArray &, const QByteArray &, const QDateTime &,
                     TMessageType) { throw std::runtime_error("handler broke"); };
    EXPECT_NO_THROW(y.HandleData("<message from='bob@localhost/Home' to='alice@localhost' type='chat'>"
                                 "<body>hi</body></message>"));
    // The exception's own text becomes the error text, with nothing added.
    EXPECT_EQ(y.errors, QList<QByteArray>({"handler broke"}));
}

TEST(XmppReceive, AStanzaThatNeverEndsIsCutOffAtTheCap) {
    FedXmpp x;
    Online(x);
    x.errors.clear();
    // Stanzas split at every boundary still arrive whole.
    const QByteArray two = "<message from='bob@localhost/Home' to='alice@localhost' type='chat'><body>a</body>"
                           "</message><presence from='bob@localhost/Home'/>";
    int messages = 0;
    x.OnMessage = [&](TXmpp *, const QByteArray &, const QByteArray &, const QByteArray &, const QDateTime &,
                      TMessageType) { ++messages; };
    // One character per chunk puts a boundary at each position, within tags, attributes and text
    // alike.
    for (const char c : two)
        x.HandleData(QByteArray(1, c));
    EXPECT_EQ(messages, 1);
    EXPECT_TRUE(x.errors.isEmpty());

    // A message whose end tag never comes, in 4 KB chunks: the stream ends at 1 MiB.
    const QByteArray filler(4096, 'z');
    x.HandleData("<message from='bob@localhost/Home' to='alice@localhost' type='chat'><body>");
    int chunks = 0;
    // The second condition ends the loop at 1024 chunks, 4 MiB, should the limit not take effect,
    // so the test fails instead of running on.
    while (x.disconnects == 0 && chunks < 1024) {
        x.HandleData(filler);
        ++chunks;
    }
    EXPECT_EQ(x.disconnects, 1);
    // 1 MiB / 4096 = 256 chunks. After 255 of them the opening tags and the filler together are
    // still under the limit, and the 256th goes past it.
    EXPECT_EQ(chunks, int(MaxUnfinishedStanza / filler.size())) << "the start tag tips the last chunk over";
    EXPECT_EQ(x.errors, QList<QByteArray>({"Received a stanza larger than the limit; connection closed."}));
    // Still the one message from the first part: the unfinished one was dropped, not delivered cut
    // short.
    EXPECT_EQ(messages, 1);
}

TEST(XmppRooms, JoinLeaveListAndPresencesOverOneRoomRoster) {
    // Stands at the offer of mechanisms, with no session yet, so joining and sending must do
    // nothing at all.
    FedXmpp early;
    ToSasl(early, {"PLAIN"});
    early.Take();
    early.JoinRoom("lobby"); // no session yet
    early.SendPersonalMessage("bob@localhost", "hi");
    EXPECT_TRUE(early.Take().isEmpty());
    // The list holds one entry from the start, so joined rooms begin at index 1. A refused join
    // adds none.
    EXPECT_EQ(early.FRoomName.size(), 1);

    FedXmpp x;
    Online(x);
    QStringList events;
    x.OnUserJoinedRoom = [&](TXmpp *, const QByteArray &room, const QByteArray &jid) {
        events << "joined:" + room + ":" + jid;
    };
    x.OnUserLeftRoom = [&](TXmpp *, const QByteArray &room, const QByteArray &jid) {
        events << "left:" + room + ":" + jid;
    };
    x.OnRoomList = [&](TXmpp *, const QByteArray &room) { events << "room:" + room; };

    x.JoinRoom("games@elsewhere");
    x.JoinRoom("chat");
    // The domain given with games is replaced by the conference service found in discovery, and a
    // bare name gets the same one.
    EXPECT_EQ(x.FRoomName, QList<QByteArray>({"", "games@conference.localhost", "chat@conference.localhost"}));
    // Runs parallel to FRoomName, so index 2 is the chat room. The list holds the account's name,
    // while the presence below uses the bare address as nick.
    EXPECT_EQ(x.FNicksInRoom.value(2), QList<QByteArray>({"alice"}));
    EXPECT_EQ(x.Take(), QList<QByteArray>({"<presence from=\"alice@localhost\" "
                                           "to=\"games@conference.localhost/alice@localhost\"><x "
                                           "xmlns=\"http://jabber.org/protocol/muc\"/></presence>",
                                           "<presence from=\"alice@localhost\" "
                                           "to=\"chat@conference.localhost/alice@localhost\"><x "
                                           "xmlns=\"http://jabber.org/protocol/muc\"/></presence>"}));
    // Names no room and leaves the one joined last, here chat. The entry stays in the list, whose
    // size is still 3 afterwards.
    x.LeaveRoom();
    EXPECT_EQ(x.Take(), QList<QByteArray>({"<presence to=\"chat@conference.localhost/alice@localhost\" "
                                           "type=\"unavailable\"/>"}));
    EXPECT_EQ(x.FRoomName.size(), 3);

    // One roster over all rooms: a second room's arrival is not news.
    x.HandleData(Presence("games@conference.localhost", "bob@localhost"));
    x.HandleData(Presence("chat@conference.localhost", "bob@localhost"));
    x.HandleData(Presence("other@conference.localhost", "carol@localhost"));
    x.HandleData(Presence("chat@conference.localhost", "dave@localhost", "error"));
    x.HandleData(Presence("chat@conference.localhost", "erin@localhost", "unavailable"));
    x.HandleData(Presence("chat@conference.localhost", "bob@localhost", "unavailable"));
    x.HandleData("<presence from='chat@conference.localhost/frank@localhost'/>");
    // Of the seven presences two are news. Bob's second arrival, a room not joined, an error, the
    // departure of someone never seen and a presence without an item are passed over. Bob's
    // leaving of chat counts for the one roster, although his arrival was noted in games.
    EXPECT_EQ(events, QStringList({"joined:games@conference.localhost:bob@localhost/Home",
                                   "left:chat@conference.localhost:bob@localhost/Home"}));
    // Bob was the one occupant entered, and his departure took him out again.
    EXPECT_TRUE(x.FRoomRoster.isEmpty());

    events.clear();
    x.GetRoomList();
    EXPECT_EQ(x.Take(), QList<QByteArray>({"<iq type=\"get\" id=\"00000007\" to=\"conference.localhost\"><query "
                                           "xmlns=\"http://jabber.org/protocol/disco#items\"/></iq>"}));
    x.HandleData("<iq type='result' id='00000007' from='conference.localhost'><query "
                 "xmlns='http://jabber.org/protocol/disco#items'><item jid='chat@conference.localhost' "
                 "name='chat (3)'/><item jid='games@conference.localhost' name='games'/></query></iq>");
    // The occupant count in "chat (3)" is not part of the reported name.
    EXPECT_EQ(events, QStringList({"room:chat", "room:games"}));

    // The join that created a room accepts its default configuration, so
    // that others may enter.
    x.HandleData("<presence from='chat@conference.localhost/alice@localhost'><x "
                 "xmlns='http://jabber.org/protocol/muc#user'><item jid='alice@localhost/Home'/><status code='110'/>"
                 "<status code='201'/></x></presence>");
    // Status 201 tells the joiner that the room was made by this join. Submitting an empty form
    // takes the defaults, and the next free id, 8, is used.
    EXPECT_EQ(x.Take(), QList<QByteArray>({"<iq type=\"set\" id=\"00000008\" to=\"chat@conference.localhost\"><query "
                                           "xmlns=\"http://jabber.org/protocol/muc#owner\"><x xmlns=\"jabber:x:data\" "
                                           "type=\"submit\"/></query></iq>"}));
}

TEST(XmppMessages, SendsAndReceivesRoomAndPersonalMessages) {
    FedXmpp x;
    Online(x);
    x.SendRoomMessage("chat@conference.localhost", "a<b");
    x.SendPersonalMessage("bob@localhost", "hi");
    // Messages count in an id series of their own, msg00001 onwards, apart from the requests. The
    // text is sent twice, as plain body and as XHTML, and is escaped in both places.
    EXPECT_EQ(
        x.Take(),
        QList<QByteArray>({"<message from=\"alice@localhost/Home\" id=\"msg00001\" to=\"chat@conference.localhost\" "
                           "type=\"groupchat\"><body>a&lt;b</body><html xmlns=\"http://jabber.org/protocol/xhtml-im\">"
                           "<body xmlns=\"http://www.w3.org/1999/xhtml\">a&lt;b</body></html></message>",
                           "<message from=\"alice@localhost/Home\" id=\"msg00002\" to=\"bob@localhost\" "
                           "type=\"chat\"><body>hi</body><html xmlns=\"http://jabber.org/protocol/xhtml-im\">"
                           "<body xmlns=\"http://www.w3.org/1999/xhtml\">hi</body></html></message>"}));

    x.JoinRoom("chat");
    // Puts Bob into the roster, without which the nick "bob" in the first row could not be turned
    // into his address.
    x.HandleData(Presence("chat@conference.localhost", "bob@localhost"));
    struct Got {
        QByteArray from, text, html;
        QDateTime stamp;
        TMessageType type;
    };
    QList<Got> got;
    x.OnMessage = [&](TXmpp *, const QByteArray &from, const QByteArray &text, const QByteArray &html,
                      const QDateTime &stamp, TMessageType type) {
        got << Got{from, text, html, stamp, type};
    };
    // 07:08:09 UTC expressed in local time, the form in which the client hands over its stamps.
    const QDateTime when = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC).toLocalTime();
    struct Row {
        const char *name;
        QByteArray stanza;
        // The number of messages expected, 0 or 1. With 0 the remaining fields of the row are not
        // looked at.
        int events;
        QByteArray from, text;
        TMessageType type;
        bool stamped; // carries `when` rather than the current time
    };
    // A message counts if it has a body, a chat or groupchat type, and our own address with or
    // without resource. Room nicks are looked up in the roster: "bob" gives bob@localhost/Home,
    // and a nick that matches nobody gives an empty sender. The delay 09:08:09.123+02:00 is
    // 07:08:09 UTC with the fraction dropped. When the first x element is no delay, the current
    // time is used.
    const QList<Row> rows = {
        {"room message by nick",
         "<message from='chat@conference.localhost/bob' to='alice@localhost/Home' "
         "type='groupchat'><body> hello </body></message>",
         1, "bob@localhost/Home", "hello", mtRoom, false},
        {"nick with @ matches no occupant",
         "<message from='chat@conference.localhost/bob@localhost' "
         "to='alice@localhost/Home' type='groupchat'><body>x</body></message>",
         1, "", "x", mtRoom, false},
        {"room itself",
         "<message from='chat@conference.localhost' to='alice@localhost/Home' type='groupchat'>"
         "<body>topic</body></message>",
         0,
         {},
         {},
         mtRoom,
         false},
        {"chat without body",
         "<message from='bob@localhost/Home' to='alice@localhost' type='chat'>"
         "<active/></message>",
         0,
         {},
         {},
         mtRoom,
         false},
        {"not for us",
         "<message from='bob@localhost/Home' to='carol@localhost' type='chat'><body>x</body></message>",
         0,
         {},
         {},
         mtRoom,
         false},
        {"no addressee",
         "<message from='bob@localhost/Home' type='chat'><body>x</body></message>",
         0,
         {},
         {},
         mtRoom,
         false},
        {"headline",
         "<message from='bob@localhost/Home' to='alice@localhost' type='headline'><body>x</body></message>",
         0,
         {},
         {},
         mtRoom,
         false},
        {"delayed in UTC",
         "<message from='bob@localhost/Home' to='alice@localhost' type='chat'><body>late</body>"
         "<delay xmlns='urn:xmpp:delay' stamp='2024-05-06T07:08:09Z'/></message>",
         1, "bob@localhost/Home", "late", mtPersonal, true},
        {"delayed with zone",
         "<message from='bob@localhost/Home' to='alice@localhost' type='chat'><body>late</body>"
         "<x xmlns='jabber:x:delay' stamp='2024-05-06T09:08:09.123+02:00'/></message>",
         1, "bob@localhost/Home", "late", mtPersonal, true},
        {"first x is no delay",
         "<message from='bob@localhost/Home' to='alice@localhost' type='chat'><body>b</body>"
         "<x xmlns='jabber:x:event'/><delay xmlns='urn:xmpp:delay' stamp='2024-05-06T07:08:09Z'/></message>",
         1, "bob@localhost/Home", "b", mtPersonal, false},
    };
    for (const Row &row : rows) {
        got.clear();
        // Lower bound for messages without a stamp, which get the time of their arrival.
        const QDateTime before = QDateTime::currentDateTime();
        x.HandleData(row.stanza);
        ASSERT_EQ(got.size(), row.events) << row.name;
        if (got.isEmpty())
            continue;
        EXPECT_EQ(got[0].from, row.from) << row.name;
        EXPECT_EQ(got[0].text, row.text) << row.name;
        EXPECT_EQ(got[0].type, row.type) << row.name;
        if (row.stamped)
            EXPECT_EQ(got[0].stamp, when) << row.name;
        else
            EXPECT_GE(got[0].stamp, before) << row.name;
    }
    got.clear();
    x.HandleData("<message from='bob@localhost/Home' to='alice@localhost/Home' type='chat'><body>b</body>"
                 "<html xmlns='http://jabber.org/protocol/xhtml-im'><body xmlns='http://www.w3.org/1999/xhtml'>"
                 "<b>b</b></body></html></message>");
    ASSERT_EQ(got.size(), 1);
    // The whole html element is handed over with its markup, written out again with double quotes.
    EXPECT_EQ(got[0].html, "<html xmlns=\"http://jabber.org/protocol/xhtml-im\"><body "
                           "xmlns=\"http://www.w3.org/1999/xhtml\"><b>b</b></body></html>");
}

TEST(XmppPing, TicksOnlyWhenTheServerPingsAndTheSessionStands) {
    FedXmpp quiet;
    quiet.SetPingInterval(10);
    ToSession(quiet);
    // A complete reply, but without the ping feature. The timer must stay off, as such a server
    // might not answer the pings.
    quiet.HandleData("<iq type='result' id='00000004' from='localhost'><query "
                     "xmlns='http://jabber.org/protocol/disco#info'><feature var='urn:xmpp:time'/></query></iq>");
    EXPECT_FALSE(quiet.PingTimerActive());

    FedXmpp x;
    EXPECT_EQ(x.PingInterval(), 60000);
    // Set before Online, because the timer starts there as soon as the server's features are read.
    // The default of 60000 ms would outlast the wait below.
    x.SetPingInterval(10);
    Online(x);
    const QByteArray ping = "<ping xmlns=\"urn:xmpp:ping\"/>";
    ASSERT_TRUE(QTest::qWaitFor([&] { return x.sent.count() >= 2; }, 5000));
    // Online used the ids up to 6 for the roster, so the first ping has 7. A ping names no
    // addressee and so goes to the server.
    EXPECT_EQ(x.sent[0], "<iq type=\"get\" id=\"00000007\">" + ping + "</iq>");
    EXPECT_EQ(x.sent[1], "<iq type=\"get\" id=\"00000008\">" + ping + "</iq>");
    // Once the connection is gone the next tick stops the timer.
    x.HandleDisconnected();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !x.PingTimerActive(); }, 5000));
}

TEST(XmppDates, ReadsDateTimeStamps) {
    // Late on the last day of a month, so that a zone offset has to carry over into the next day
    // and month.
    const QDateTime base = QDateTime(QDate(2024, 1, 31), QTime(22, 30, 0), Qt::UTC);
    struct Row {
        QByteArray stamp;
        QDateTime utc; // invalid: the current time
    };
    // Two rows trace the offset: 00:30 on 1 February at +02:00 and 20:00 on 31 January at -02:30
    // are both 22:30 UTC on 31 January. Surrounding blanks and the fraction are dropped. A date
    // without dashes, month 13, a letter among the digits and an empty text are unreadable and
    // give the current time.
    const QList<Row> rows = {
        {"2024-01-31T22:30:00Z", base},      {"  2024-01-31T22:30:00.250Z ", base},
        {"2024-02-01T00:30:00+02:00", base}, {"2024-01-31T20:00:00-02:30", base},
        {"20240131T22:30:00", {}},           {"2024-13-31T22:30:00Z", {}},
        {"2024-01-31T2x:30:00Z", {}},        {"", {}},
    };
    for (const Row &row : rows) {
        const QDateTime before = QDateTime::currentDateTime();
        const QDateTime got = XEP82DateTimeToDateTime(row.stamp);
        if (row.utc.isValid()) {
            // QDateTime compares moments, so a local time equals the same instant in UTC. The time
            // spec therefore needs a check of its own.
            EXPECT_EQ(got, row.utc) << row.stamp.toStdString();
            EXPECT_EQ(got.timeSpec(), Qt::LocalTime) << row.stamp.toStdString();
        } else {
            // The fallback is taken during the call, so it cannot be earlier than the time noted
            // just before.
            EXPECT_GE(got, before) << row.stamp.toStdString();
        }
    }
}
