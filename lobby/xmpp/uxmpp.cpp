// The chat client's connection: stream, cutting received text into stanzas,
// STARTTLS, SASL with its fallback order, resource binding and the session.
#include "lobby/xmpp/uxmpp.h"

#include "lobby/xmpp/saslauth.h"

#include <QtGlobal>
#include <exception>

namespace {

// Drives the chat log-in as a chain of stream restarts on top of the transport. Received chunks
// gather in FBuff, are cut into complete pieces, parsed into tags, checked against the log-in's
// rules, shown to OnStanza and only then acted on. The first feature list leads to STARTTLS, the
// next to SASL and the one after a successful log-in to resource binding and the session, with a
// fresh stream header sent after TLS and again after SASL. Flags and step counters carry the
// progress between events, and SetDefaultVal resets them whenever the connection opens or closes.
const QByteArray NsSASL = "urn:ietf:params:xml:ns:xmpp-sasl";
const QByteArray NsTLS = "urn:ietf:params:xml:ns:xmpp-tls";

// Attribute values written as text come from the account or the server.
QByteArray Quoted(const QByteArray &value) {
    return XML_EscapeChars(value);
}

} // namespace

TXmpp::TXmpp() : FSocket(std::make_unique<TTCPClient>()) {
    FSocket->FOnConnected = [this](TTCPClient *) { HandleConnected(); };
    FSocket->FOnDisconnected = [this](TTCPClient *) { HandleDisconnected(); };
    FSocket->FOnData = [this](TTCPClient *, const QByteArray &v) { HandleData(v); };
    FSocket->FOnError = [this](TTCPClient *, const QByteArray &v) { HandleError(v); };
    FSocket->FOnAfterSSL = [this](TTCPClient *) { HandleAfterSSL(); };
    FSocket->FOnSSLFailed = [this](TTCPClient *, const QByteArray &v) { HandleSSLFailed(v); };
    FSocket->FOnConnectFailed = [this](TTCPClient *, const QByteArray &v) {
        // The other transport events are guarded inside their Handle methods; this one goes
        // straight to the owner's handler, so it needs its own guard.
        Guarded([this, &v] {
            if (OnConnectFailed)
                OnConnectFailed(this, v);
        });
    };
    // Only the interval is set here; the timer is not started yet.
    FTimer.setInterval(DefaultPingIntervalMs);
    QObject::connect(&FTimer, &QTimer::timeout, this, [this] { HandleTimer(); });
    // Both lists get one blank entry, so index 0 exists in each and they start out equally long.
    FRoomName.append(QByteArray());
    FNicksInRoom.append(QList<QByteArray>());
}

TXmpp::~TXmpp() {
    // The event handlers belong to whoever is going away too.
    OnError = nullptr;
    OnConnectFailed = nullptr;
    OnDebugXML = nullptr;
    // Virtual calls made from a destructor reach this class's own Wire methods, not a subclass's
    // overrides, so this works on FSocket and has to come before its reset. With OnError cleared,
    // an exception ends up as a warning.
    Guarded([this] { Logout(); });
    FTimer.stop();
    FParser.Clear();
    // FSocket is declared before the parser, the buffers and the timer, so left to itself it would
    // be destroyed after them. Its callbacks capture this and use those members, hence the
    // explicit release while they still exist.
    FSocket.reset();
}

// Exceptions end here, at the edge of the event loop: reported through
// OnError, or as a warning when nobody listens.
void TXmpp::Guarded(const std::function<void()> &fn) {
    QByteArray message;
    try {
        fn();
        return;
    } catch (const std::exception &e) {
        message = e.what();
    } catch (...) {
        message = "Unknown error";
    }
    // A handler that throws out of DoError lands here too and is then called a second time with
    // its own exception's text. If OnError throws here, the exception goes no further and the
    // message is logged instead.
    if (OnError) {
        try {
            OnError(this, message);
            return;
        } catch (const std::exception &e) {
            message += QByteArray("; ") + e.what();
        } catch (...) {
        }
    }
    qWarning("Chat client: %s", message.constData());
}

bool TXmpp::WireConnected() const {
    return FSocket->IsConnected();
}

void TXmpp::WireConnect() {
    // The transport's FHost is the machine to dial, taken from FServer. This class's own FHost is
    // the name put into the stream header's "to", and the two may differ.
    FSocket->FHost = FServer;
    FSocket->FPort = FPort;
    FSocket->Connect();
}

void TXmpp::WireDisconnect() {
    FSocket->Disconnect();
}

void TXmpp::WireSend(const QByteArray &Data) {
    FSocket->SendData(Data);
}

void TXmpp::WireStartTLS() {
    FSocket->DoOpenSSL();
}

QByteArray TXmpp::WireUnverifiedReason() const {
    return FSocket->UnverifiedReason();
}

void TXmpp::SetDefaultVal() {
    // Account settings and FRegistered survive a reconnect. So does FTlsFailure, which lets the
    // owner still read the reason after the disconnect; a successful upgrade clears it.
    FAuthd = FSessAuth = FPresenceSet = FSecured = false;
    FMD5 = FCramMD5 = FPlain = false;
    FAbandoned = false;
    FSaslMechanism.clear();
    FRspAuth.clear();
    DropBuffer();
    FCurServer.clear();
    FSessID.clear();
    FJID.clear();
    FConference.clear();
    FMD5Step = FCramMD5Step = FMyID = FMsgID = 0;
}

void TXmpp::Login() {
    if (WireConnected())
        return;
    WireConnect();
}

void TXmpp::Logout() {
    // After a log-in the stream is closed politely and the socket is left open here; the state is
    // reset when the transport reports the disconnect. Before a log-in there is nobody to say
    // goodbye to, so the socket is closed at once.
    if (FAuthd) {
        SendCommand("<presence type=\"unavailable\"/>");
        SendCommand("</stream:stream>");
    } else {
        WireDisconnect();
    }
}

void TXmpp::SendCommand(const QByteArray &XML) {
    // Without a connection the command is dropped, not queued for later.
    if (!WireConnected())
        return;
    WireSend(XML);
    if (OnDebugXML)
        OnDebugXML(this, "SEND: " + XML);
}

void TXmpp::SendXmppHeader(const QByteArray &AHost) {
    // The element is deliberately left open: it encloses the whole session, and Logout sends its
    // end tag.
    SendCommand("<stream:stream to=\"" + Quoted(AHost) +
                "\"  xmlns=\"jabber:client\" xmlns:stream=\"http://etherx.jabber.org/streams\"  version=\"1.0\">");
}

QByteArray TXmpp::GenerateID() {
    ++FMyID;
    // The first id of a connection is "00000001". Numbers longer than eight digits are kept whole,
    // and the count restarts with each connection.
    FCurrentID = QByteArray::number(FMyID).rightJustified(8, '0');
    return FCurrentID;
}

QByteArray TXmpp::GetJID() const {
    // Cuts at the first slash, since a resource may contain more of them: "user@host/Home/2" gives
    // "user@host".
    const qsizetype slash = FJID.indexOf('/');
    return slash < 0 ? FJID : FJID.left(slash);
}

void TXmpp::DoError(const QByteArray &ErrMsg) {
    if (OnError)
        OnError(this, ErrMsg);
    else
        throw EXMLStream(ErrMsg);
}

// ------------------------------------------------------------ transport events

// Each event is one unit of work of the event loop: nothing it throws goes
// further.
void TXmpp::HandleConnected() {
    Guarded([this] {
        SetDefaultVal();
        // The roster is emptied on connecting, not on disconnecting, so the last one stays
        // readable while offline.
        FRoomRoster.clear();
        SendCommand("<?xml version=\"1.0\"?>");
        SendXmppHeader(FHost);
    });
}

void TXmpp::HandleDisconnected() {
    Guarded([this] {
        SetDefaultVal();
        if (OnLogout)
            OnLogout(this);
    });
}

void TXmpp::HandleData(const QByteArray &Chunk) {
    Guarded([this, &Chunk] {
        if (Chunk.contains('<') && OnDebugXML)
            OnDebugXML(this, "RECV: " + Chunk);
        // This catches the stream's end only when it is a chunk of its own; ProsesData handles one
        // that arrives behind other data.
        if (Chunk == "</stream:stream>")
            Logout();
        else
            ProsesData(Chunk);
    });
}

void TXmpp::HandleError(const QByteArray &Text) {
    Guarded([this, &Text] { DoError(Text); });
}

void TXmpp::HandleAfterSSL() {
    Guarded([this] {
        FSecured = true;
        FTlsFailure.clear();
        // TLS starts a new stream, so the header is sent again, now to the name the server gave in
        // its first header. The server answers with a new feature list.
        SendXmppHeader(FCurServer);
    });
}

// The transport has already ended the connection: nothing goes on in the
// clear after a failed upgrade.
void TXmpp::HandleSSLFailed(const QByteArray &Text) {
    Guarded([this, &Text] {
        // Stored before the error is raised, so that an OnError handler can already read
        // TlsFailure().
        FTlsFailure = Text;
        DoError(SslFailedError);
    });
}

// ------------------------------------------------------------- receive path

void TXmpp::ProsesData(const QByteArray &Chunk) {
    // Chunks already on their way when the connection was abandoned are ignored until
    // SetDefaultVal clears the flag.
    if (FAbandoned)
        return;
    FBuff += Chunk;
    QByteArray fragment;
    while (!FAbandoned && FBuffAt < FBuff.size() && GetFullTag(fragment)) {
        // GetFullTag leaves FRoot set after a whole stanza. Kept, it would make the next call look
        // for the old name's end tag instead of reading a new start tag.
        FRoot.clear();
        if (fragment.size() > 1 && (fragment[1] == '?' || fragment[1] == '!'))
            continue;
        // An end tag with nothing open: the server's stream close arriving
        // behind other stanzas. Anything else of the kind is dropped.
        if (fragment.startsWith("</")) {
            if (fragment == "</" + FRootTag + ">")
                Logout();
            continue;
        }
        ParseTags(fragment);
    }
    // Abandon has already emptied the buffer and reset its offsets, so there is nothing left to
    // shift.
    if (FAbandoned)
        return;
    if (FBuffAt > 0) {
        // The offsets count from the buffer's start and must move with the cut: with FBuffAt 40,
        // an FStagEnd of 43 becomes 3 and an FScanFrom of 96 becomes 56. FScanFrom may be 0 after
        // a taken piece, so it is held at zero.
        FBuff.remove(0, FBuffAt);
        if (FStagEnd >= 0)
            FStagEnd -= FBuffAt;
        FScanFrom = qMax<qsizetype>(0, FScanFrom - FBuffAt);
        FBuffAt = 0;
    }
    // A stanza that never ends would grow the buffer without bound.
    if (FBuff.size() > MaxUnfinishedStanza) {
        DropBuffer();
        DoError(StanzaTooLargeError);
        WireDisconnect();
    }
}

void TXmpp::DropBuffer() {
    FBuff.clear();
    FBuffAt = 0;
    FRoot.clear();
    FStagEnd = -1;
    FScanFrom = 0;
}

// Takes FBuff's first complete piece (a declaration, the stream header, an
// end tag, an empty element or a whole stanza). Searches of an unfinished
// stanza resume where the last chunk's search stopped.
bool TXmpp::GetFullTag(QByteArray &Fragment) {
    qsizetype first = FBuffAt;
    // Whitespace between stanzas is skipped; a buffer holding nothing else simply waits for more.
    while (first < FBuff.size() && uchar(FBuff[first]) <= ' ')
        ++first;
    if (first == FBuff.size())
        return false;
    const qsizetype ls = FBuff.indexOf('<', first);
    if (ls < 0) {
        DoError("Not a valid XML data!");
        return false;
    }
    // Copies the piece from its "<" up to end, moves the unread position behind it and forgets the
    // search state. FRoot is left to the callers.
    const auto take = [this, ls](qsizetype end, QByteArray &out) {
        out = FBuff.mid(ls, end - ls);
        FBuffAt = end;
        FStagEnd = -1;
        FScanFrom = 0;
    };
    // An empty FRoot means no start tag has been read yet. A set one means an earlier chunk
    // brought the start tag, and only the end tag is still sought.
    if (FRoot.isEmpty()) {
        // FScanFrom: where the search for the start tag's end resumes.
        const qsizetype le = FBuff.indexOf('>', qMax(ls, FScanFrom));
        if (le < 0) {
            FScanFrom = FBuff.size();
            return false;
        }
        // The name ends at whitespace, at the ">" or at a "/" directly before it, so "<a/>" and
        // "<a x='1'>" both give "a".
        qsizetype end = ls + 1;
        while (end < le && !(FBuff[end] == ' ' || FBuff[end] == '\t' || FBuff[end] == '\n' || FBuff[end] == '\r') &&
               !(FBuff[end] == '/' && end + 1 == le))
            ++end;
        FRoot = TrimControlChars(FBuff.mid(ls + 1, end - ls - 1));
        // These pieces are complete at their ">": declarations, end tags, empty elements and the
        // stream header, whose end tag comes only when the session closes.
        if (FRoot == "?xml" || FRoot == "!ENTITY" || FRoot == "!--" || FRoot == "!ATTLIST" || FRoot == FRootTag ||
            FRoot.startsWith('/') || FBuff[le - 1] == '/') {
            take(le + 1, Fragment);
            FRoot.clear();
            return true;
        }
        const QByteArray stag = "<" + FRoot;
        const qsizetype at = FBuff.indexOf(stag, ls);
        FStagEnd = at < 0 ? -1 : at + stag.size();
        // From here FScanFrom is where the search for the end tag resumes.
        FScanFrom = ls;
    }
    // The stanza runs to the last end tag of its name in the buffer.
    const QByteArray etag = "</" + FRoot + ">";
    qsizetype last = -1;
    // Taking the last end tag puts several stanzas of one name, and whatever lies between them,
    // into one fragment; ParseTags then pops them one by one. For "<iq id='1'><a/></iq>" the name
    // ends at 3, the end tag is found at 15 and the piece ends at 20.
    for (qsizetype at = FBuff.indexOf(etag, qMax(ls, FScanFrom)); at >= 0; at = FBuff.indexOf(etag, at + 1))
        last = at;
    if (last < 0 || FStagEnd < 0 || last < FStagEnd) {
        // The end tag may straddle the next chunk.
        FScanFrom = qMax(ls, FBuff.size() - etag.size() + 1);
        return false;
    }
    take(last + etag.size(), Fragment);
    return true;
}

void TXmpp::ParseTags(const QByteArray &Fragment) {
    FParser.ParseString(Fragment, FRootTag);
    while (std::unique_ptr<TXMLTag> tag = FParser.PopTag()) {
        if (!Acceptable(tag.get())) {
            // Tags parsed from the same fragment but not yet popped are thrown away, so nothing
            // behind the offending stanza is acted on.
            if (FAbandoned) {
                FParser.Clear();
                return;
            }
            continue;
        }
        // The tag is freed at the end of this round, so a handler must not keep the pointer.
        if (OnStanza)
            OnStanza(this, tag.get());
        ProsesTags(tag.get());
    }
}

// Checked before anyone acts on the stanza, the lobby included.
bool TXmpp::Acceptable(TXMLTag *Tag) {
    const QByteArray &name = Tag->Name();
    if (name == "success" && !SaslSuccessAcceptable(Tag)) {
        Abandon(SaslSkippedError);
        return false;
    }
    // Told apart by namespace, because ProsesTags would take any "failure" for a refused SASL
    // mechanism and try the next one.
    if (name == "failure" && Tag->Namespace() == NsTLS) {
        Abandon(StartTlsFailedError);
        return false;
    }
    // Before the log-in only the server's stream negotiation counts: room
    // traffic and messages would come from whoever stands on the path.
    if (!FAuthd && (name == "message" || name == "presence"))
        return false;
    // Once TLS is running the feature list need not offer STARTTLS, so only a clear stream is held
    // to this.
    if (name == "stream:features" && !FAuthd && !FSecured && !Tag->TagExists("starttls") && !FAllowUnencrypted) {
        Abandon(NoStartTlsError);
        return false;
    }
    return true;
}

void TXmpp::Abandon(const QByteArray &ErrMsg) {
    // The flag and the buffer come before DoError, which may run a handler or throw: by then no
    // further input is read.
    FAbandoned = true;
    DropBuffer();
    DoError(ErrMsg);
    WireDisconnect();
}

bool TXmpp::SaslSuccessAcceptable(TXMLTag *Tag) const {
    // A second "success" is refused, as is one that arrives when no mechanism was started.
    if (FAuthd)
        return false;
    if (FSaslMechanism == "PLAIN")
        return FSecured;
    if (FSaslMechanism == "CRAM-MD5")
        return FCramMD5Step >= 1;
    // The server may give its proof in a second challenge, which raises the step to 2, or inside
    // the "success" itself, which is then checked here at step 1.
    if (FSaslMechanism == "DIGEST-MD5")
        return FMD5Step == 2 || (FMD5Step == 1 && DigestServerProven(Tag->Data()));
    return false;
}

bool TXmpp::DigestServerProven(const QByteArray &Text) const {
    TNameValues directives;
    ParseNameValues(directives, QByteArray::fromBase64(Text));
    // An empty FRspAuth means no answer has been computed yet, so nothing can count as a proof.
    return !FRspAuth.isEmpty() && directives.Value("rspauth") == FRspAuth;
}

void TXmpp::ProsesTags(TXMLTag *Tag) {
    const QByteArray &name = Tag->Name();
    if (name == "stream:error") {
        const TXMLTagList children = Tag->ChildTags();
        DoError("XML stream error " + (children.Count() > 0 ? children.GetTag(0)->Name() : QByteArray()));
    } else if (name == FRootTag) {
        // FCurServer is used later for the restarted headers, the DIGEST-MD5 answer and the
        // discovery requests.
        FSessID = Tag->GetAttribute("id");
        FCurServer = Tag->GetAttribute("from");
    } else if (name == "stream:features") {
        HandleFeatures(Tag);
    } else if (name == "proceed") {
        WireStartTLS();
    } else if (name == "challenge") {
        HandleChallenge(Tag);
    } else if (name == "success") {
        // Set before the header goes out: the feature list that answers it must lead
        // HandleFeatures to binding, not to another log-in.
        FAuthd = true;
        SendXmppHeader(FCurServer);
    } else if (name == "failure") {
        HandleFailure(Tag);
    } else if (name == "iq") {
        if (FSessAuth)
            HandleIqResult(Tag);
        else
            HandleIqBeforeSession(Tag);
    } else if (name == "presence") {
        HandlePresence(Tag);
    } else if (name == "message") {
        HandleMessage(Tag);
    }
}

// ------------------------------------------------------------ authentication

void TXmpp::HandleFeatures(TXMLTag *Tag) {
    if (FAuthd && !FSessAuth) {
        BindingResource();
        return;
    }
    if (FAuthd || FSessAuth)
        return;
    // Mechanisms in this list are not looked at, since the encrypted stream brings a list of its
    // own.
    if (Tag->TagExists("starttls")) {
        SendCommand("<starttls xmlns=\"urn:ietf:params:xml:ns:xmpp-tls\"/>");
        return;
    }
    bool plainInTheClear = false;
    if (TXMLTag *mechanisms = Tag->GetFirstTag("mechanisms")) {
        const TXMLTagList list = mechanisms->ChildTags();
        auto offered = [&list](const QByteArray &mechanism) {
            for (int i = 0; i < list.Count(); ++i)
                if (list.GetTag(i)->Data().compare(mechanism, Qt::CaseInsensitive) == 0)
                    return true;
            return false;
        };
        FMD5 = offered("DIGEST-MD5");
        FCramMD5 = offered("CRAM-MD5");
        // PLAIN shows the password to anyone on the path of a clear stream.
        FPlain = FSecured && offered("PLAIN");
        // Remembered only to report why PLAIN was passed over, instead of the general failure.
        plainInTheClear = !FSecured && offered("PLAIN");
    }
    if (!FRegistered)
        return; // a new account: the lobby registers it first
    // The order of preference, which HandleFailure follows downwards when a mechanism is refused.
    if (FMD5)
        SendMD5Auth();
    else if (FCramMD5)
        SendCramMD5Auth();
    else if (FPlain)
        SendPlainAuth();
    else if (plainInTheClear)
        Abandon(PlainInTheClearError);
    else
        DoError("SASL authentication failed!");
}

// RFC 6120's simple user name is the account's local part.
QByteArray TXmpp::SASLUser() const {
    const qsizetype at = FUser.indexOf('@');
    return at < 0 ? FUser : FUser.left(at);
}

void TXmpp::SendSASLAuth(const QByteArray &Mechanism, const QByteArray &Content) {
    FSaslMechanism = Mechanism;
    // Progress and proof belong to one attempt. Left over from a refused mechanism, they could
    // make a "success" look earned in the next one.
    FRspAuth.clear();
    FMD5Step = FCramMD5Step = 0;
    SendCommand("<auth xmlns=\"" + NsSASL + "\" mechanism=\"" + Mechanism + "\">" + Content + "</auth>");
}

void TXmpp::SendMD5Auth() {
    SendSASLAuth("DIGEST-MD5", {});
}

void TXmpp::SendCramMD5Auth() {
    SendSASLAuth("CRAM-MD5", {});
}

void TXmpp::SendPlainAuth() {
    SendSASLAuth("PLAIN", SASLPlain(SASLUser(), FPass));
}

void TXmpp::HandleChallenge(TXMLTag *Tag) {
    const QByteArray text = Tag->Data();
    // The step is a reference to the mechanism's own counter. For DIGEST-MD5 the first challenge
    // is answered and sets 1, then a proven second one sets 2 and gets an empty response. The
    // response function runs only for the first challenge, as computing it also sets the expected
    // proof.
    auto respond = [this, &text](int &step, const QByteArray &mechanism, auto &&response) {
        // DIGEST-MD5's second challenge is the server's proof that it knows
        // the password; a wrong one means another party answers.
        if (step == 1 && mechanism == "DIGEST-MD5") {
            if (!DigestServerProven(text)) {
                Abandon(SaslSkippedError);
                return;
            }
            step = 2;
        }
        if (step != 0) {
            SendCommand("<response xmlns=\"" + NsSASL + "\"/>");
            return;
        }
        if (text.isEmpty()) {
            DoError("SASL/" + mechanism + " authentication failed!");
            return;
        }
        SendCommand("<response xmlns=\"" + NsSASL + "\">" + response() + "</response>");
        step = 1;
    };
    // The mechanism is chosen by the flags, not by FSaslMechanism, so the strongest flag still set
    // has to be the one under way. HandleFeatures and HandleFailure keep it so.
    if (FMD5)
        respond(FMD5Step, "DIGEST-MD5",
                [&] { return SASLDigestMD5(text, SASLUser(), FPass, FCurServer, {}, &FRspAuth); });
    else if (FCramMD5)
        respond(FCramMD5Step, "CRAM-MD5", [&] { return SASLCramMD5(text, SASLUser(), FPass); });
}

void TXmpp::HandleFailure(TXMLTag *Tag) {
    // The strongest flag still set names the mechanism just refused. With all three offered over
    // TLS, the failures lead from DIGEST-MD5 to CRAM-MD5 to PLAIN, and the third reports the error
    // and logs out.
    if (FMD5) {
        FMD5 = false;
        if (FCramMD5)
            SendCramMD5Auth();
        else if (FPlain)
            SendPlainAuth();
    } else if (FCramMD5) {
        FCramMD5 = false;
        if (FPlain)
            SendPlainAuth();
    } else if (FPlain) {
        FPlain = false;
    }
    if (FMD5 || FCramMD5 || FPlain)
        return;
    const TXMLTagList children = Tag->ChildTags();
    DoError("Failure: " + (children.Count() > 0 ? children.GetTag(0)->Name() : QByteArray()));
    Logout();
}

// ------------------------------------------------------------ bind and session

void TXmpp::BindingResource() {
    TXMLTag iq("iq");
    iq.SetAttribute("id", GenerateID());
    iq.SetAttribute("type", "set");
    // The resource is a request; the address that counts is the one in the server's reply, which
    // HandleIqBeforeSession stores in FJID.
    iq.AddTagNS("bind", "urn:ietf:params:xml:ns:xmpp-bind")->AddBasicTag("resource", FResource);
    SendCommand(iq.XML());
}

void TXmpp::BindingSession() {
    SendCommand("<iq type=\"set\" id=\"" + GenerateID() +
                "\"><session xmlns=\"urn:ietf:params:xml:ns:xmpp-session\"/></iq>");
}

void TXmpp::HandleIqBeforeSession(TXMLTag *Tag) {
    // While the account is not registered yet, results belong to the registration and must not
    // move the log-in on.
    if (Tag->GetAttribute("type") != "result" || !FRegistered)
        return;
    // The two expected replies are told apart by content, not by id: one with "bind" brings the
    // address and leads to the session request, one without it opens the session.
    if (TXMLTag *bind = Tag->GetFirstTag("bind")) {
        FJID = bind->GetBasicText("jid");
        BindingSession();
        return;
    }
    // From here on ProsesTags passes each "iq" to HandleIqResult, which is where the replies to
    // these two requests go.
    FSessAuth = true;
    SendDiscovery(FCurServer, "http://jabber.org/protocol/disco#items");
    SendDiscovery(FCurServer, "http://jabber.org/protocol/disco#info");
}

void TXmpp::SendDiscovery(const QByteArray &To, const QByteArray &Namespace) {
    SendCommand("<iq type=\"get\" id=\"" + GenerateID() + "\" to=\"" + Quoted(To) + "\"><query xmlns=\"" + Namespace +
                "\"/></iq>");
}
