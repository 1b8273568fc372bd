// The IRC client's connection, its receive path (lines, records, pings) and
// the pass that turns received lines into chat-pane text.
#include "lircbot.h"
#include "lobby/LobbyText.h"
#include "platform/AccountNames.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTimer>

namespace {

// Numeric replies that say nothing a player needs to read.
const QSet<QByteArray> HiddenNumerics{"001", "002", "003", "004", "005", "251", "252", "253", "254", "255", "265",
                                      "266", "366", "375", "372", "376", "421", "333", "451", "353", "311", "319",
                                      "312", "317", "318", "331",
                                      // the own whois and the connection count, which some servers add
                                      "250", "379"};

} // namespace

TLIrcBot::TLIrcBot(const QString &Nick, const QString &Login, TLIrcView *view)
    : FNick(Nick), FLogin(Login), view_(view), joinTimer_(new QTimer(this)) {
    // FCon runs these handlers from CallAction, so everything the bot does on received text
    // happens while its owner polls. The view may be null, hence the checks wherever it is used.
    FCon.OnError = [this](const QString &msg) { OnEr(msg); };
    FCon.OnDisconnect = [this] { OnDs(); };
    FCon.OnReceive = [this] { OnRe(); };
    FCon.OnConnect = [this] {
        // OnDs uses this to tell a lost connection from a dial that failed.
        wasConnected_ = true;
        if (view_)
            view_->Connected();
    };
    joinTimer_->setSingleShot(true);
    // A join the server never answers does not keep the command tables off.
    connect(joinTimer_, &QTimer::timeout, this, [this] { joining_.clear(); });
}

TLIrcBot::~TLIrcBot() {
    // With the handlers gone, the socket cannot call back into a bot whose members are being
    // destroyed.
    FCon.OnError = nullptr;
    FCon.OnDisconnect = nullptr;
    FCon.OnReceive = nullptr;
    FCon.OnConnect = nullptr;
    FCon.Disconnect();
}

// True means that dialling has begun, not that the connection is up; the server and port are
// remembered from that point.
bool TLIrcBot::Connect(const QString &Server, quint16 Port) {
    wasConnected_ = false;
    // The agreement on identify marks belongs to one connection. If it were kept, a leading + or -
    // in ordinary text would be cut off on a server that adds no marks.
    identifyMsg_ = false;
    lines_.Clear();
    if (!FCon.Connect(Server, Port))
        return false;
    FPort = Port;
    FServer = Server;
    return true;
}

void TLIrcBot::addLine(const QString &line) {
    if (view_)
        view_->AddLine(line);
}

void TLIrcBot::Send(const QString &line) {
    // One line, whatever the text holds: a CR or LF would start a command.
    QByteArray wire = line.toUtf8();
    wire.replace('\r', ' ').replace('\n', ' ').replace('\0', ' ');
    // The limit counts the closing CR LF, so two bytes are kept free for it.
    if (wire.size() > MaxIrcLine - 2) {
        wire.truncate(MaxIrcLine - 2);
        // Do not leave half a UTF-8 character at the end.
        while (!wire.isEmpty() && (uchar(wire.back()) & 0xC0) == 0x80)
            wire.chop(1);
        // If the cut left E2 82 of the three bytes of a euro sign, the loop has removed 82 and
        // this removes E2.
        if (!wire.isEmpty() && uchar(wire.back()) >= 0xC0)
            wire.chop(1);
    }
    wire += "\r\n";
    // Messages, joins and ping answers pass through here, so the line break and length rules hold
    // for them all.
    FCon.SendMessage(wire);
    if (OnSent)
        OnSent(wire);
}

void TLIrcBot::OnEr(const QString &Msg) {
    addLine(Msg);
}

// One read per call; CallAction posts another receive event when more is waiting.
void TLIrcBot::OnRe() {
    const QByteArray chunk = FCon.GetMessage();
    if (!chunk.isEmpty())
        DoRe(chunk);
}

void TLIrcBot::OnDs() {
    // Read before the reset below, as it decides which of the two messages the view gets.
    const bool lost = wasConnected_;
    wasConnected_ = false;
    // A new connection registers and joins afresh.
    FChannels.clear();
    // All state of the old connection is cleared before the view and FOnDisconnect are told, so a
    // handler that dials again starts afresh.
    FPeople.clear();
    joining_.clear();
    joinTimer_->stop();
    lines_.Clear();
    gridNames_.clear();
    gridStale_ = gridChanged_ = gridAll_ = false;
    if (view_) {
        view_->SetNickList({});
        if (lost)
            view_->ConnectionLost();
        else
            view_->ConnectFailed();
    }
    if (FOnDisconnect)
        FOnDisconnect(this);
}

// ---------------------------------------------------------------- receiving

void TLIrcBot::DoRe(const QByteArray &Msg) {
    // TCP keeps no line boundaries, so a chunk can end within a line. That is why lines_ outlives
    // this call and is cleared for a new connection.
    const QList<QByteArray> lines = lines_.Feed(Msg);
    for (const QByteArray &line : lines)
        parseStep(line);
    // By now every line of the chunk has been parsed, so the grid is sent once at most, and
    // display below works with the nickname and identify setting that the whole chunk has left
    // behind.
    showGrid();
    if (view_ && view_->DebugShown()) {
        view_->RawTraffic(QString::fromUtf8(Msg));
        view_->RawTraffic("InBetween");
    }
    display(lines);
}

// Takes one line through parsing, the ping answer, the connection's own settings and the join
// replies, and then through the receive handler and bot commands. ParseLine comes first because it
// fills FLastLine, which the later steps read.
void TLIrcBot::parseStep(const QByteArray &line) {
    const TIrcMessage m = ParseIrcMessage(line);
    const bool result = ParseLine(line);
    ParseForPings(line);
    if (m.Command == "001" && !m.Params.isEmpty()) {
        // The server says which nickname it registered.
        FNick = QString::fromUtf8(m.Params[0]);
        NickRetries = 0;
    } else if (m.Command == "005") {
        for (const QByteArray &p : m.Params)
            if (p.startsWith("NICKLEN=")) {
                bool ok = false;
                // "NICKLEN=" has eight characters, so "NICKLEN=30" gives 30. Zero, a negative
                // number or other text keeps the former limit.
                const int n = p.mid(8).toInt(&ok);
                if (ok && n > 0)
                    MaxNickLength = n;
            }
    } else if (m.Command == "CAP" && m.Params.value(1).toUpper() == "ACK" &&
               m.Trailing.toUpper().contains("IDENTIFY-MSG")) {
        // From the next line on, ParseLine reads the first + or - of a message as the identify
        // mark.
        identifyMsg_ = true;
    }
    joinReplies(m);
    // Commands are matched below, so without a receive handler none of them runs either.
    if (!FOnReceive)
        return;
    // A QUIT or NICK can concern several channels: "#a,#b" gives two passes, each with one channel
    // as the receiver. An empty receiver still gets one pass.
    QStringList receivers{FLastLine.FReceiver};
    if (FLastLine.FReceiver.contains(','))
        receivers = FLastLine.FReceiver.split(',', Qt::SkipEmptyParts);
    for (const QString &receiver : receivers) {
        FLastLine.FReceiver = receiver;
        // Matching comes before the handler, which can then see in FWasChat that the line was a
        // command; the command itself acts after it. A line that ParseLine turned down still
        // reaches the handler, but runs no command.
        const int index = result ? ParseForCommands() : -1;
        FOnReceive(this);
        runCommand(index);
    }
}

// Fills FLastLine from one line. True is returned for chat and membership changes other than our
// own joins. For everything else the sender and receiver are emptied and FMsg holds the raw line.
bool TLIrcBot::ParseLine(const QByteArray &AMsg) {
    FLastLine.FSender.clear();
    FLastLine.FReceiver.clear();
    FLastLine.FMsg.clear();
    FLastLine.FArguments.clear();
    FLastLine.FIsIdentified = false;
    FLastLine.FWasChat = false;
    const TIrcMessage m = ParseIrcMessage(AMsg);
    FLastLine.FCommand = QString::fromUtf8(m.Command);
    FLastLine.FTime = QDateTime::currentDateTime();
    QString sender = QString::fromUtf8(m.Nick());
    while (sender.startsWith('@'))
        sender.remove(0, 1);
    FLastLine.FSender = sender;
    QList<QByteArray> params = m.Params;
    QByteArray msg = m.Trailing;
    // Without a colon the text is the last parameter: "PRIVMSG #a hi" gives receiver #a and text
    // hi. A lone parameter stays the receiver.
    if (!m.HasTrailing && params.size() > 1)
        msg = params.takeLast();
    QStringList receiver;
    for (const QByteArray &p : params)
        receiver << QString::fromUtf8(p);
    FLastLine.FReceiver = receiver.join(' ');
    // Identified senders are marked only once the server agreed to.
    if (identifyMsg_ && (m.Command == "PRIVMSG" || m.Command == "NOTICE") &&
        (msg.startsWith('+') || msg.startsWith('-'))) {
        // "+!roll" becomes "!roll" from an identified sender, and "-!roll" the same text from one
        // who is not. The mark has to go, or the command would not be recognised.
        FLastLine.FIsIdentified = msg.startsWith('+');
        msg.remove(0, 1);
    }
    FLastLine.FMsg = QString::fromUtf8(msg);

    bool result = false;
    if (m.Command == "PRIVMSG") {
        result = true;
        FLastLine.FWasChat = true;
        if (msg.startsWith('\x01') && msg.mid(1, 6) == "ACTION") {
            // The opening 01 byte, the word ACTION and a blank make eight bytes. Tom's "ACTION
            // waves" thus becomes the text "Tom waves" from the sender "*".
            QByteArray text = msg.mid(8);
            if (text.endsWith('\x01'))
                text.chop(1);
            FLastLine.FMsg = FLastLine.FSender + ' ' + QString::fromUtf8(text);
            FLastLine.FSender = "*";
        }
    } else if (m.Command == "JOIN" || m.Command == "PART" || m.Command == "QUIT" || m.Command == "KICK" ||
               m.Command == "NICK") {
        // This must follow the setting of FSender, which membership reads, and it replaces the
        // receiver and text set above.
        membership(m);
        result = FLastLine.FCommand != "JOIN" || !SameIrcName(FLastLine.FSender, FNick);
    }
    if (!result) {
        FLastLine.FSender.clear();
        FLastLine.FReceiver.clear();
        FLastLine.FArguments.clear();
        FLastLine.FMsg = QString::fromUtf8(CleanEnding(AMsg));
    }
    return result;
}

bool TLIrcBot::ParseForPings(const QByteArray &line) {
    const TIrcMessage m = ParseIrcMessage(line);
    if (m.Command != "PING")
        return false;
    // The answer must repeat the server's token, which comes with or without a colon: "PING :abc"
    // and "PING abc" both give "PONG :abc". A server closes connections that leave its pings
    // unanswered.
    const QByteArray token = m.HasTrailing ? m.Trailing : m.Params.value(0);
    Send("PONG :" + QString::fromUtf8(token));
    return true;
}

// ------------------------------------------------------------ display pass

void TLIrcBot::display(const QList<QByteArray> &lines) {
    // A second pass over the same lines. It parses them again because FLastLine holds just one
    // line and was overwritten by each in turn during the first pass.
    for (const QByteArray &line : lines) {
        const TIrcMessage m = ParseIrcMessage(line);
        if (!m.Valid)
            continue;
        // A numeric without a prefix is not taken here and ends up in the general case at the
        // bottom.
        if (m.IsNumeric() && !m.Prefix.isEmpty()) {
            displayNumeric(m, line);
            continue;
        }
        const QByteArray &c = m.Command;
        // Membership changes have their own lines (membership step).
        if (c == "NOTICE" || c == "MODE" || c == "JOIN" || c == "PART" || c == "QUIT" || c == "KICK" || c == "NICK" ||
            c == "PING" || c == "PONG" || c == "CAP")
            continue;
        if (c == "TOPIC") {
            // A topic changed while we are in the channel; the topic asked for or sent on joining
            // comes as 332 in displayNumeric.
            if (view_)
                view_->SetCaption(PaneText(m.Trailing));
            continue;
        }
        if (c == "PRIVMSG") {
            const QString sender = QString::fromUtf8(m.Nick());
            const QString shown = ShownName(sender);
            const QByteArray target = m.Params.value(0);
            QByteArray text = m.HasTrailing ? m.Trailing : m.Params.value(1);
            // The identify mark says who the sender is, not what he wrote.
            if (identifyMsg_ && (text.startsWith('+') || text.startsWith('-')))
                text.remove(0, 1);
            const bool action = text.startsWith("\x01"
                                                "ACTION");
            // Other client-to-client requests (version, ping) are not shown.
            if (text.startsWith('\x01') && !action)
                continue;
            if (!IsChannelName(target)) {
                if (text.contains("BeginCommand")) {
                    // A private text with a lobby frame goes to the lobby and is not shown as
                    // chat.
                    ServerCommand(text, sender);
                    continue;
                }
                const QString label = shown + " (private message):";
                addLine(action ? "* " + shown + ' ' + PaneText(text.mid(8)) : label + ' ' + PaneText(text));
            } else if (SameIrcName(QString::fromUtf8(target), "#wtessdata")) {
                // Whatever is said on the data channel is read as lobby commands, and none of it
                // reaches the pane as chat.
                ServerCommand(text, sender);
            } else {
                addLine(action ? "* " + shown + ' ' + PaneText(text.mid(8)) : shown + ": " + PaneText(text));
            }
            continue;
        }
        // Anything else is shown without the sender's prefix.
        QByteArray rest = CleanEnding(line).trimmed();
        if (rest.startsWith(':')) {
            const qsizetype blank = rest.indexOf(' ');
            // ":srv ERROR :gone" becomes "ERROR :gone"; a prefix with nothing after it leaves an
            // empty text, which is not shown.
            rest = blank < 0 ? QByteArray() : rest.mid(blank + 1);
        }
        if (!rest.isEmpty())
            addLine(PaneText(rest));
    }
}

void TLIrcBot::nickRefused(const QString &reason) {
    // Counting comes first: with a limit of 3, three other names are tried and the fourth refusal
    // gives up. The count starts again when the server confirms a nickname or the bot registers
    // anew.
    if (++NickRetries > MaxNickRetries) {
        addLine("The IRC server refused every nickname tried.");
        return;
    }
    // Gives 0 to 998, as the bound itself is excluded.
    const int number = int(QRandomGenerator::global()->bounded(999));
    // 433 means the name is taken, so a number is put to it; 432 means the name itself is not
    // allowed, so the next one is built on another base.
    const QString base = reason == "433" ? FNick : QStringLiteral("Player");
    const QString next = NumberedNick(base, number, MaxNickLength);
    if (reason == "433")
        addLine("The nickname " + FNick + " is currently taken by another user.  Trying " + next + ".");
    else
        addLine("The nickname " + FNick + " is not accepted by the server.  Trying " + next + ".");
    // Last, because SetNick overwrites FNick, which the messages above still name as the refused
    // one.
    SetNick(next);
}

void TLIrcBot::displayNumeric(const TIrcMessage &m, const QByteArray &line) {
    const QByteArray &label = m.Command;
    // The text after the numeric and the nickname it is addressed to.
    QByteArray rest = CleanEnding(line).trimmed();
    // In ":srv 475 Tom #a :Cannot join" the numeric is found at 4, and 4 + 1 + 3 = 8 leaves "Tom
    // #a :Cannot join" after trimming. With Tom as our nickname the next step leaves "#a :Cannot
    // join".
    rest = rest.mid(rest.indexOf(' ' + label) + 1 + label.size()).trimmed();
    const QByteArray first = m.Params.value(0);
    // The server writes * in place of the nickname while none is registered yet.
    if (first == "*" || SameIrcName(QString::fromUtf8(first), FNick))
        rest = rest.mid(first.size()).trimmed();
    if (rest.startsWith(':'))
        rest.remove(0, 1);

    if (label == "332") {
        if (view_)
            view_->SetCaption(PaneText(m.Trailing));
        return;
    }
    // The end of the message of the day, or the notice that there is none, shows that registration
    // is complete, so joining can begin.
    if (label == "376" || label == "422") {
        if (view_)
            view_->StartJoinTimer();
        return;
    }
    if (label == "433" || label == "432") {
        nickRefused(QString::fromUtf8(label));
        return;
    }
    if (label == "378") {
        // Only the own whois tells the own address.
        if (SameIrcName(QString::fromUtf8(m.Params.value(1)), FNick)) {
            // From "is connecting from *@host addr" the first cut leaves "host addr" and the
            // second "addr". If the @ or the blank is missing, indexOf gives -1 and that cut
            // starts at 0, keeping the whole text.
            QByteArray address = m.Trailing.mid(m.Trailing.indexOf('@') + 1);
            address = address.mid(address.indexOf(' ') + 1).trimmed();
            IPAddress = QString::fromUtf8(address);
        }
        return;
    }
    // Checked after the numerics handled above, so one that is hidden, such as 376, still has its
    // effect.
    if (HiddenNumerics.contains(label))
        return;
    addLine(PaneText(label + ' ' + rest));
}

// ------------------------------------------------------------ list routines

QStringList LoadConfig(const QString &FileName, bool *found) {
    // An unreadable file and an empty one both give an empty list; the found flag, which may be
    // null, tells them apart. Empty lines and those starting with ! are left out.
    QFile f(FileName);
    if (found)
        *found = f.open(QIODevice::ReadOnly | QIODevice::Text);
    else
        f.open(QIODevice::ReadOnly | QIODevice::Text);
    QStringList lines;
    if (!f.isOpen())
        return lines;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(CleanEnding(raw));
        if (!line.isEmpty() && !line.startsWith('!'))
            lines << line;
    }
    return lines;
}

// Every name is followed by a comma, also the last: "ann,bob,". No users give an empty text.
QString GetAllUsers(const TLIrcBot &Con) {
    QString out;
    for (const QString &u : Con.FPUsers)
        out += u + ',';
    return out;
}

QString GetAllChannels(const TLIrcBot &Con) {
    return Con.FChannels.join(',');
}

// The first six characters are skipped: "abcdefHi,Yo" gives Hi and Yo. A text of six or fewer
// gives an empty list.
QStringList SetGreetings(const QString &S) {
    if (S.size() <= 6)
        return {};
    return S.mid(6).split(',');
}

// One pass is not enough for longer runs: four commas become two, then one. Every pass shortens
// the text, so the loop ends; a single comma at either end stays.
QString CleanDoubles(const QString &S) {
    QString out = S;
    while (out.contains(",,"))
        out.replace(",,", ",");
    return out;
}
