/*
 * Offers two replacements for a real chat: lobbies wired straight to each other, and a small XMPP
 * server on a thread of its own. The server's worker cuts the incoming bytes into elements,
 * answers each one and notes what it saw. Tests reach the worker through queued jobs and read the
 * notes as a copy under a lock, so the socket is touched on the worker's thread alone. A client
 * passes through optional TLS, sign-in, binding and room joining, and opens a new stream after the
 * first two.
 */
#include "StandInChat.h"

#include "lobby/ui/LobbyGames.h"
#include "lobby/xmpp/saslauth.h"
#include "lobby/xmpp/xmltag.h"

#include <QCryptographicHash>
#include <QMutexLocker>
#include <QPointer>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

namespace {

// A lobby closing with its table may still say something to the room, whose
// other lobbies may be gone already: only those still there hear it.
using TLobbies = QList<QPointer<TLobbyGames>>;

// The zero timer delivers from the event loop, after the sender's call has returned, so a lobby
// answering from ServerCommand() does not nest inside the send. With the receiver as context, Qt
// drops the call if that lobby is destroyed first.
void Deliver(TLobbyGames *to, const QByteArray &body, const QString &from) {
    QTimer::singleShot(0, to, [to, body, from] { to->ServerCommand(body, from); });
}

const QByteArray NsSasl = "urn:ietf:params:xml:ns:xmpp-sasl";
const QByteArray NsMucUser = "http://jabber.org/protocol/muc#user";

QByteArray Md5Hex(const QByteArray &data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

// Hands each accepted connection over as a socket that can turn to TLS.
class Listener : public QTcpServer {
public:
    std::function<void(QSslSocket *)> accepted;

protected:
    // QTcpServer would create a plain QTcpSocket here, which cannot switch to TLS later. The new
    // socket starts unencrypted and belongs to the listener.
    void incomingConnection(qintptr fd) override {
        auto *socket = new QSslSocket(this);
        socket->setSocketDescriptor(fd);
        if (accepted)
            accepted(socket);
    }
};

} // namespace

// Each lobby's callbacks hold their own copy of the guarded list, so the list passed in may go
// away. The sender is in that list too and hears its own room messages. A personal message reaches
// every lobby whose OwnName matches, or none.
void WireStandInChat(const QList<TLobbyGames *> &lobbies) {
    const TLobbies room(lobbies.begin(), lobbies.end());
    for (TLobbyGames *l : lobbies) {
        l->SendRoom = [room, l](const QByteArray &body) {
            for (const QPointer<TLobbyGames> &to : room)
                if (to)
                    Deliver(to, body, l->Account());
        };
        l->SendPersonal = [room, l](const QString &user, const QByteArray &body) {
            for (const QPointer<TLobbyGames> &to : room)
                if (to && to->OwnName == user)
                    Deliver(to, body, l->Account());
        };
    }
}

// ------------------------------------------------------------ the server

// Lives on the server's thread: the listener, the one client and the
// protocol's steps.
class StandInChatWorker : public QObject {
public:
    StandInChatWorker(StandInChatServer &owner, const StandInChatServer::Options &options)
        : owner_(owner), options_(options) {}

    // Must run on the worker's thread, because the listener and its sockets belong to the thread
    // that creates them. Port 0 lets the system choose; a result of 0 means that listening failed.
    quint16 Listen() {
        listener_ = new Listener;
        listener_->setParent(this);
        listener_->accepted = [this](QSslSocket *socket) { Accept(socket); };
        return listener_->listen(QHostAddress::LocalHost, 0) ? listener_->serverPort() : 0;
    }

    // Without a client the bytes are dropped, not kept for the next one.
    void Send(const QByteArray &bytes) {
        if (peer_)
            peer_->write(bytes);
    }

    QByteArray Jid() const { return user_ + "@localhost/Home"; }

private:
    // The one way the worker writes to the shared notes. The change runs with the lock held, so it
    // must be short and must not call Note() again, as the lock is not recursive.
    template <typename F> void Note(F &&change) {
        QMutexLocker lock(&owner_.lock_);
        change(owner_.seen_);
    }

    void Accept(QSslSocket *socket) {
        // One client at a time: a second connection is cut while the first lasts, and a new one is
        // accepted after it has gone.
        if (peer_) {
            socket->abort();
            return;
        }
        peer_ = socket;
        Note([](StandInChatServer::Seen &s) { s.connected = true; });
        connect(peer_, &QSslSocket::readyRead, this, [this] { Read(); });
        connect(peer_, &QSslSocket::disconnected, this, [this] {
            Note([](StandInChatServer::Seen &s) { s.connected = false; });
            // The socket is still emitting its signal here, so deletion waits for the event loop.
            // The buffer and the sign-in state are reset so that the next client starts afresh.
            peer_->deleteLater();
            peer_ = nullptr;
            buffer_.clear();
            authed_ = false;
        });
    }

    // Cuts the buffer into complete top-level elements by counting open tags. For "<a><b/></a><c"
    // the depth goes 1, 1, 0, so the first 11 bytes form one element and "<c" waits for more data.
    // A chunk may thus end anywhere, even inside a tag.
    void Read() {
        buffer_ += peer_->readAll();
        qsizetype pos = 0, consumed = 0, depth = 0, start = 0;
        QList<QByteArray> elements;
        for (;;) {
            const qsizetype lt = buffer_.indexOf('<', pos);
            const qsizetype gt = lt < 0 ? -1 : buffer_.indexOf('>', lt);
            if (gt < 0)
                break;
            const QByteArray tag = buffer_.mid(lt, gt - lt + 1);
            pos = gt + 1;
            // The stream tag stays open for the whole session; counting it would keep the depth
            // above 0 and no element would ever be complete. An XML declaration is consumed
            // without being handled.
            if (depth == 0 &&
                (tag.startsWith("<?") || tag.startsWith("<stream:stream") || tag.startsWith("</stream"))) {
                if (!tag.startsWith("<?"))
                    elements << tag;
                consumed = pos;
                continue;
            }
            if (depth == 0)
                start = lt;
            if (tag.startsWith("</"))
                --depth;
            else if (!tag.endsWith("/>"))
                ++depth;
            if (depth == 0) {
                elements << buffer_.mid(start, pos - start);
                consumed = pos;
            }
        }
        // The handled part goes before any element is answered, since Handle() may clear the
        // buffer or lose the client. An unfinished element stays whole and is scanned again from
        // its start.
        buffer_.remove(0, consumed);
        for (const QByteArray &e : elements)
            if (peer_)
                Handle(e);
    }

    void Handle(const QByteArray &element) {
        if (element.startsWith("<stream:stream")) {
            // Every stream opening gets this same header; only the features differ, following what
            // the client has reached by then.
            Send("<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                 "xmlns:stream='http://etherx.jabber.org/streams' id='standin' from='localhost' version='1.0'>" +
                 Features());
            return;
        }
        if (element.startsWith("</stream")) {
            Send("</stream:stream>");
            peer_->disconnectFromHost();
            return;
        }
        TXMLTagParser parser;
        parser.ParseString(element, "stream:stream");
        const std::unique_ptr<TXMLTag> tag = parser.PopTag();
        if (!tag)
            return;
        const QByteArray name = tag->Name();
        // Taken before the element is handled, so that starttls itself counts as sent in the
        // clear.
        const bool clear = !peer_->isEncrypted();
        Note([&](StandInChatServer::Seen &s) {
            s.elements << QString::fromUtf8(name);
            if (clear)
                s.inTheClear << QString::fromUtf8(name);
        });
        if (name == "starttls")
            StartTls();
        else if (name == "auth")
            Auth(tag.get());
        else if (name == "response")
            Response(tag.get());
        else if (name == "iq")
            Iq(tag.get());
        else if (name == "presence")
            Presence(tag.get());
        else if (name == "message")
            Note([&](StandInChatServer::Seen &s) {
                if (TXMLTag *body = tag->GetFirstTag("body"))
                    s.messages << body->Data();
            });
    }

    QByteArray Features() const {
        // The order of the checks matters: a signed-in client is offered binding, an unencrypted
        // one only TLS if that is on, and the rest the sign-in mechanisms.
        if (authed_)
            return "<stream:features><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/><session "
                   "xmlns='urn:ietf:params:xml:ns:xmpp-session'/></stream:features>";
        if (!peer_->isEncrypted() && options_.offerStartTls)
            return "<stream:features><starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'><required/></starttls>"
                   "</stream:features>";
        QByteArray mechanisms = "<mechanisms xmlns='" + NsSasl + "'>";
        for (const QByteArray &m : options_.mechanisms)
            mechanisms += "<mechanism>" + m + "</mechanism>";
        return "<stream:features>" + mechanisms + "</mechanisms></stream:features>";
    }

    void StartTls() {
        // The go-ahead must leave unencrypted and before the handshake begins, because the client
        // starts TLS only after reading it.
        Send("<proceed xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>");
        peer_->flush();
        buffer_.clear();
        peer_->setLocalCertificate(owner_.certs_.certFile());
        peer_->setPrivateKey(owner_.certs_.keyFile());
        connect(peer_, &QSslSocket::encrypted, this,
                [this] { Note([](StandInChatServer::Seen &s) { s.encrypted = true; }); });
        peer_->startServerEncryption();
    }

    void Success(const QByteArray &content = {}) {
        authed_ = true;
        Send("<success xmlns='" + NsSasl + "'>" + content + "</success>");
    }

    void Auth(TXMLTag *auth) {
        const QByteArray mechanism = auth->GetAttribute("mechanism");
        Note([&](StandInChatServer::Seen &s) { s.mechanismsTried << mechanism; });
        // Success comes with no exchange at all, whatever mechanism was asked for, and under a
        // fixed user name.
        if (options_.skipSaslSteps) {
            user_ = "someone";
            Success();
        } else if (mechanism == "PLAIN") {
            // PLAIN carries an optional identity, the user and the password, parted by zero bytes:
            // "\0anna\0pw" splits into "", "anna" and "pw", so index 1 is the user. The password
            // is not looked at.
            user_ = QByteArray::fromBase64(auth->Data()).split('\0').value(1);
            Success();
        } else if (mechanism == "DIGEST-MD5") {
            Send("<challenge xmlns='" + NsSasl + "'>" +
                 QByteArray("realm=\"localhost\",nonce=\"standin\",qop=\"auth\",charset=utf-8,algorithm=md5-sess")
                     .toBase64() +
                 "</challenge>");
        } else {
            Send("<failure xmlns='" + NsSasl + "'><invalid-mechanism/></failure>");
        }
    }

    // The answer to DIGEST-MD5's response, with the proof that the server
    // knows the password.
    void Response(TXMLTag *response) {
        // The client's own digest is not compared. The configured password goes into the proof, so
        // a client with another password receives one that does not match its own calculation.
        TNameValues d;
        ParseNameValues(d, QByteArray::fromBase64(response->Data()));
        if (!d.Contains("username")) {
            Send("<failure xmlns='" + NsSasl + "'><not-authorized/></failure>");
            return;
        }
        user_ = d.Value("username");
        // For md5-sess the first hash enters as 16 raw bytes, not as hex text, before the nonces
        // are joined on.
        const QByteArray a1 =
            QCryptographicHash::hash(d.Value("username") + ":" + d.Value("realm") + ":" + options_.password,
                                     QCryptographicHash::Md5) +
            ":" + d.Value("nonce") + ":" + d.Value("cnonce");
        const QByteArray proof =
            Md5Hex(Md5Hex(a1) + ":" + d.Value("nonce") + ":" + d.Value("nc") + ":" + d.Value("cnonce") + ":" +
                   d.Value("qop") + ":" + Md5Hex(":" + d.Value("digest-uri")));
        Success(("rspauth=" + proof).toBase64());
    }

    void Iq(TXMLTag *iq) {
        const QByteArray id = XML_EscapeChars(iq->GetAttribute("id"));
        const QByteArray to = iq->GetAttribute("to");
        // The tag is left open on purpose: each branch ends it with "/>" or with ">" and content.
        // The id is echoed so that the client can match the answer to its request.
        const QByteArray result = "<iq type='result' id='" + id + "' from='" + (to.isEmpty() ? "localhost" : to) + "'";
        if (iq->TagExists("bind")) {
            Send(result + "><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'><jid>" + Jid() + "</jid></bind></iq>");
        } else if (iq->TagExists("session")) {
            Note([](StandInChatServer::Seen &s) { s.sessionStarted = true; });
            Send(result + "/>");
        } else if (TXMLTag *query = iq->GetFirstTag("query")) {
            const QByteArray ns = query->GetAttribute("xmlns");
            // Only the server lists the room service as an item; the same question to
            // conference.localhost falls through to the empty result.
            if (ns == "http://jabber.org/protocol/disco#items" && to != "conference.localhost")
                Send(result + "><query xmlns='" + ns + "'><item jid='conference.localhost'/></query></iq>");
            else if (ns == "http://jabber.org/protocol/disco#info" && to == "conference.localhost")
                Send(result + "><query xmlns='" + ns + "'><identity category='conference' type='text'/></query></iq>");
            else if (ns == "http://jabber.org/protocol/disco#info")
                Send(result + "><query xmlns='" + ns + "'><identity category='server' type='im'/></query></iq>");
            else
                Send(result + "><query xmlns='" + ns + "'/></iq>");
        } else {
            Send(result + "/>");
        }
    }

    void Presence(TXMLTag *presence) {
        const QByteArray to = presence->GetAttribute("to");
        const qsizetype slash = to.indexOf('/');
        if (slash < 0)
            return;
        const QByteArray room = to.left(slash);
        Note([&](StandInChatServer::Seen &s) { s.roomsJoined << QString::fromUtf8(room); });
        // Status 110 marks the presence as the client's own, which tells it that the join is
        // complete.
        Send("<presence from='" + XML_EscapeChars(to) + "' to='" + Jid() + "'><x xmlns='" + NsMucUser +
             "'><item affiliation='member' role='participant' jid='" + Jid() +
             "'/><status code='110'/></x></presence>");
    }

    StandInChatServer &owner_;
    const StandInChatServer::Options options_;
    Listener *listener_ = nullptr;
    QSslSocket *peer_ = nullptr;
    QByteArray buffer_;
    QByteArray user_;
    bool authed_ = false;
};

StandInChatServer::StandInChatServer(const Options &options) {
    worker_ = new StandInChatWorker(*this, options);
    worker_->moveToThread(&thread_);
    // The worker is deleted on its own thread as that ends, and takes the listener and its sockets
    // along as children.
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
    // Blocks until the worker has listened, so port_ is set when the constructor returns.
    QMetaObject::invokeMethod(
        worker_, [this] { port_ = worker_->Listen(); }, Qt::BlockingQueuedConnection);
}

StandInChatServer::~StandInChatServer() {
    thread_.quit();
    // The worker refers to this object's lock, notes and certificates, so the thread must be over
    // before those members are destroyed.
    thread_.wait();
}

StandInChatServer::Seen StandInChatServer::seen() const {
    QMutexLocker lock(&lock_);
    return seen_;
}

void StandInChatServer::post(std::function<void(StandInChatWorker &)> job) {
    // Returns at once; jobs run later on the worker's thread, in the order they were posted.
    QMetaObject::invokeMethod(
        worker_, [this, job] { job(*worker_); }, Qt::QueuedConnection);
}

void StandInChatServer::sendPresences(const QByteArray &room, int count, const QByteArray &prefix, int first) {
    post([room, count, prefix, first](StandInChatWorker &w) {
        QByteArray burst;
        // Numbering starts at first: a count of 3 from 5 gives nicks ending in 5, 6 and 7. All of
        // them leave in a single write, so the client may get many in one read.
        for (int i = first; i < first + count; ++i) {
            const QByteArray nick = prefix + QByteArray::number(i);
            burst += "<presence from='" + room + "/" + nick + "' to='" + w.Jid() + "'><x xmlns='" + NsMucUser +
                     "'><item affiliation='none' role='participant' jid='" + nick + "@localhost/Home'/></x></presence>";
        }
        w.Send(burst);
    });
}

void StandInChatServer::sendRoomMessage(const QByteArray &room, const QByteArray &nick, const QByteArray &body) {
    post([room, nick, body](StandInChatWorker &w) {
        w.Send("<message type='groupchat' from='" + room + "/" + nick + "' to='" + w.Jid() + "'><body>" +
               XML_EscapeChars(body) + "</body></message>");
    });
}

void StandInChatServer::sendRaw(const QByteArray &bytes) {
    // The bytes go out unescaped and unchecked, so they may also be part of an element.
    post([bytes](StandInChatWorker &w) { w.Send(bytes); });
}
