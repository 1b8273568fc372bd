#include "GameSession.h"

#include "core/Protocol.h"
#include "platform/Compat.h"

#include <QRandomGenerator>

namespace {

// An epoch, a game identity or a nonce: at most 64 hex digits. Anything
// else in such a field marks the command damaged.
bool hexToken(const QString &text, bool allowEmpty) {
    return IsHexText(text, allowEmpty ? 0 : 1, 64);
}

bool number(const QString &text, qint32 &out) {
    return TryStrToInt(text, out) && out >= 0;
}

} // namespace

bool IsHexText(const QString &text, int minDigits, int maxDigits) {
    if (text.size() < minDigits || text.size() > maxDigits)
        return false;
    for (QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

QByteArray LoggedCommand(const QByteArray &command) {
    if (!command.startsWith("GameIdentity|"))
        return command;
    return command.left(command.indexOf('|', 13) + 1);
}

bool IsSessionControl(const QByteArray &command) {
    return command.startsWith("Session") || command.startsWith("Seat");
}

TGameSession::TGameSession(qint32 &sent, qint32 &applied) : sent_(sent), applied_(applied) {
    Restart();
}

void TGameSession::Restart() {
    sent_ = applied_ = 0;
    epoch_ = RandomHex(8);
    peerEpoch_.clear();
    kept_.clear();
    keptBytes_ = 0;
    acked_ = ackSent_ = 0;
    trimmed_ = false;
}

TSessionState TGameSession::State() const {
    return {epoch_, peerEpoch_, sent_, applied_, kept_};
}

void TGameSession::Resume(const TSessionState &state) {
    epoch_ = state.Epoch;
    peerEpoch_ = state.PeerEpoch;
    sent_ = state.Sent;
    applied_ = state.Applied;
    kept_.clear();
    keptBytes_ = 0;
    for (const TKeptCommand &c : state.Kept) {
        if (c.Number > sent_ || c.Number < 1 || (!kept_.isEmpty() && c.Number <= kept_.last().Number))
            continue;
        // After a gap only what follows it can be resent in order.
        if (!kept_.isEmpty() && c.Number != kept_.last().Number + 1) {
            kept_.clear();
            keptBytes_ = 0;
        }
        kept_.append(c);
        keptBytes_ += c.Command.size();
    }
    trimmed_ = false;
    if (!kept_.isEmpty() && kept_.last().Number != sent_) {
        // The last commands sent are missing: none can be resent.
        kept_.clear();
        keptBytes_ = 0;
        trimmed_ = true;
    }
    acked_ = kept_.isEmpty() ? (trimmed_ ? 0 : sent_) : kept_.first().Number - 1;
    // Unknown: the next beat says it.
    ackSent_ = 0;
}

qint32 TGameSession::Keep(const QByteArray &command) {
    ++sent_;
    kept_.append({sent_, command});
    keptBytes_ += command.size();
    while (!kept_.isEmpty() && (kept_.size() > MaxKeptCommands || keptBytes_ > MaxKeptBytes)) {
        keptBytes_ -= kept_.first().Command.size();
        kept_.removeFirst();
        trimmed_ = true;
    }
    return sent_;
}

void TGameSession::Acknowledged(qint32 upTo) {
    // An acknowledgement of more than was sent comes from another numbering.
    if (upTo > sent_ || upTo <= acked_)
        return;
    acked_ = upTo;
    while (!kept_.isEmpty() && kept_.first().Number <= upTo) {
        keptBytes_ -= kept_.first().Command.size();
        kept_.removeFirst();
    }
    if (kept_.isEmpty() || kept_.first().Number == acked_ + 1)
        trimmed_ = false;
}

bool TGameSession::KeptAfter(qint32 after, QList<TKeptCommand> &out) const {
    out.clear();
    if (after > sent_ || after < 0)
        return false;
    if (after == sent_)
        return true;
    if (kept_.isEmpty() || kept_.first().Number > after + 1)
        return false;
    for (const TKeptCommand &c : kept_)
        if (c.Number > after)
            out.append(c);
    return true;
}

TGameSession::TArrival TGameSession::Arrive(qint32 number) {
    if (number <= applied_)
        return TArrival::Duplicate;
    if (qint64(number) - applied_ - 1 > AckWindow)
        return TArrival::TooFarAhead;
    const bool next = number == applied_ + 1;
    applied_ = number;
    return next ? TArrival::Apply : TArrival::Gap;
}

void TGameSession::SkipTo(qint32 sent) {
    if (sent > applied_)
        applied_ = sent;
    ackSent_ = qMin(ackSent_, applied_);
}

QString TGameSession::HelloCommand(const QByteArray &gameId, bool holdsGame, bool answer, bool relayed) const {
    return PeerCommand({"SessionHello", SessionVersion, QString::fromLatin1(epoch_), QString::fromLatin1(peerEpoch_),
                        applied_, sent_, QString::fromLatin1(gameId), answer ? "1" : "0", relayed ? "1" : "0",
                        holdsGame ? "1" : "0"});
}

bool TGameSession::ParseHello(const QStringList &F, TSessionHello &hello) {
    const auto flag = [](const QString &f) { return f == "0" || f == "1"; };
    if (F.size() < 9 || !number(F[1], hello.Version) || hello.Version < 1 || !hexToken(F[2], false) ||
        !hexToken(F[3], true) || !number(F[4], hello.Applied) || !number(F[5], hello.Sent) || !hexToken(F[6], true) ||
        !flag(F[7]) || !flag(F[8]))
        return false;
    hello.Epoch = F[2].toLatin1();
    hello.YourEpoch = F[3].toLatin1();
    hello.GameId = F[6].toLatin1();
    hello.Answer = F[7] == "1";
    hello.Relayed = F[8] == "1";
    // A field a later hello may leave out: then the game is held.
    hello.HoldsGame = F.value(9) != "0";
    return true;
}

QString TGameSession::BeatCommand() {
    ackSent_ = applied_;
    return PeerCommand({"SessionBeat", applied_});
}

bool TGameSession::ParseBeat(const QStringList &F, qint32 &applied) {
    return F.size() >= 2 && number(F[1], applied);
}

TGameSession::THelloOutcome TGameSession::TakeHello(const TSessionHello &hello) {
    THelloOutcome out;
    if (hello.Epoch != peerEpoch_) {
        out.NewPeerEpoch = true;
        out.PeerRestarted = !peerEpoch_.isEmpty();
        peerEpoch_ = hello.Epoch;
        // What the peer sent before its hello is behind this side (arrived
        // before it, or never will): its numbers go on from there. A first
        // hello keeps what arrived before it on this link.
        applied_ = out.PeerRestarted ? hello.Sent : qMax(applied_, hello.Sent);
        ackSent_ = qMin(ackSent_, applied_);
    }
    out.KnowsOurs = hello.YourEpoch == epoch_;
    if (!out.KnowsOurs) {
        // It has applied nothing of this numbering: what was sent before its
        // hello reached it is still on its way, behind this side's hello.
        out.Resumable = !out.PeerRestarted;
        return out;
    }
    Acknowledged(hello.Applied);
    out.Resumable = KeptAfter(hello.Applied, out.Resend);
    return out;
}

QByteArray RandomHex(int bytes) {
    QByteArray raw(bytes, '\0');
    for (char &c : raw)
        c = char(QRandomGenerator::system()->bounded(256));
    return raw.toHex();
}
