/*
 * Builds and takes apart the text that tables exchange. Outgoing, PeerCommand joins the fields and
 * CommandFrame numbers, enciphers and wraps the result. Incoming, CutFrame finds a frame in the
 * byte stream, DecodeFrame turns it into packet number and payload, and SplitFields divides the
 * payload. The chat helpers keep a "|" in a line from ending its field, and two functions read
 * port texts.
 */
#include "Protocol.h"

#include "Strings.h"
#include "platform/Cipher.h"
#include "platform/Compat.h"

QByteArray CommandFrame(qint32 packet, const QByteArray &command, const QByteArray &key) {
    return FrameBegin + Encrypt(QByteArray::number(packet) + '&' + command, key) + FrameEnd;
}

QByteArray ServerEnvelope(const QList<QByteArray> &fields, const QByteArray &key) {
    QByteArray plain;
    for (const QByteArray &f : fields)
        plain += f + '|';
    return "ServerBegin " + Encrypt(plain, key) + " ServerEnd";
}

bool IsOneCommandFrame(QByteArrayView frame) {
    return frame.size() > FrameBegin.size() + FrameEnd.size() && frame.startsWith(FrameBegin) &&
           frame.endsWith(FrameEnd) &&
           IsCipherText(frame.sliced(FrameBegin.size(), frame.size() - FrameBegin.size() - FrameEnd.size()));
}

TFrameCut CutFrame(QByteArray &buffer, QByteArray &cipherText) {
    qsizetype scanned = 0;
    return CutFrame(buffer, cipherText, scanned);
}

TFrameCut CutFrame(QByteArray &buffer, QByteArray &cipherText, qsizetype &scanned) {
    const qsizetype end = buffer.indexOf(FrameEnd, qBound<qsizetype>(0, scanned, buffer.size()));
    // The end marker has 11 bytes, so up to 10 of them may already be here: with 100 bytes in the
    // buffer the next search starts at 90.
    if (end < 0) {
        // The tail may hold the first bytes of an end marker still coming.
        scanned = qMax<qsizetype>(0, buffer.size() - FrameEnd.size() + 1);
        return TFrameCut::None;
    }
    scanned = 0;
    // The last opening marker before the end is taken, so a frame broken off by a newer one is
    // skipped. The size test comes first because a negative position would make lastIndexOf count
    // from the buffer's end.
    const qsizetype begin = end >= FrameBegin.size() ? buffer.lastIndexOf(FrameBegin, end - FrameBegin.size()) : -1;
    const bool whole = begin >= 0;
    if (whole)
        cipherText = buffer.mid(begin + FrameBegin.size(), end - begin - FrameBegin.size());
    buffer.remove(0, end + FrameEnd.size());
    return whole ? TFrameCut::Frame : TFrameCut::Garbage;
}

bool DecodeFrame(const QByteArray &cipherText, const QByteArray &key, qint32 &packet, QByteArray &payload) {
    const QByteArray plain = Decrypt(cipherText, key);
    const qsizetype amp = plain.indexOf('&');
    if (amp < 0)
        return false;
    const QByteArray number = plain.left(amp);
    const qsizetype digitsFrom = number.startsWith('-') ? 1 : 0;
    // Ten digits are enough for any qint32 and stay well inside qint64. Text with no digits before
    // the "&", such as a lone "-", is refused here too.
    if (number.size() == digitsFrom || number.size() - digitsFrom > 10)
        return false;
    for (qsizetype i = digitsFrom; i < number.size(); ++i)
        if (number[i] < '0' || number[i] > '9')
            return false;
    bool ok = false;
    const qint64 value = number.toLongLong(&ok);
    if (!ok || value < INT32_MIN || value > INT32_MAX)
        return false;
    packet = qint32(value);
    payload = plain.mid(amp + 1);
    return true;
}

QList<QByteArray> SplitFields(const QByteArray &payload) {
    QList<QByteArray> out;
    qsizetype from = 0;
    while (from < payload.size()) {
        const qsizetype bar = payload.indexOf('|', from);
        if (bar < 0) {
            out.append(payload.mid(from));
            break;
        }
        out.append(payload.mid(from, bar - from));
        from = bar + 1;
    }
    return out;
}

QString PeerCommand(const QList<TWireField> &fields) {
    QString command;
    for (const TWireField &field : fields)
        command += field.Text + QLatin1Char('|');
    return command;
}

QString EscapeChat(const QString &text) {
    return Replace("'", "(&)", Replace("|", "(%)", text));
}

QString UnescapeChat(const QString &text) {
    return Replace("(&)", "'", Replace("(%)", "|", text));
}

QString ChatCommand(const QString &kind, const QString &line) {
    return PeerCommand({"Chat", kind, QString(line).replace(QLatin1Char('|'), QStringLiteral("(%)"))});
}

QString SaysCommand(const QString &name, const QString &text) {
    // The text arrives at ChatCommand already escaped, so the replacement there only finds a "|"
    // in the name.
    return ChatCommand("Chat", name + " says: " + EscapeChat(text));
}

namespace {
bool isDecimal(const QString &t) {
    if (t.isEmpty())
        return false;
    for (qsizetype i = 0; i < t.size(); ++i)
        if (!t[i].isDigit() && !(i == 0 && (t[i] == '-' || t[i] == '+') && t.size() > 1))
            return false;
    return true;
}
} // namespace

quint16 PortNumber(const QString &text) {
    const QString t = text.trimmed();
    if (!isDecimal(t))
        throw EConvertError("\"" + text + "\" is an invalid integer");
    // Only the low 16 bits stay: 70000 becomes 4464 and -1 becomes 65535.
    return quint16(StrToInt64(t) & 0xFFFF);
}

qint32 PanelPort(const QString &text) {
    const QString t = text.trimmed();
    // The length limit keeps numbers too large for the conversion away from it; isDecimal alone
    // lets them through.
    if (!isDecimal(t) || t.size() > 6)
        return -1;
    const qint64 value = StrToInt64(t);
    return value >= LowestPanelPort && value <= HighestPanelPort ? qint32(value) : -1;
}
