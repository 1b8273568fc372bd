#pragma once
// The peer command's wire form: frames, relay envelopes, the receive cut and
// the field split. Plain functions; the main window's send and receive use them.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <stdexcept>

inline const QByteArray FrameBegin = QByteArrayLiteral("BeginCommand ");
inline const QByteArray FrameEnd = QByteArrayLiteral(" EndCommand");

// "BeginCommand " + the text cipher of "<packet>&<command>" + " EndCommand".
QByteArray CommandFrame(qint32 packet, const QByteArray &command, const QByteArray &key);
// "ServerBegin " + the text cipher of every field followed by "|" + " ServerEnd".
QByteArray ServerEnvelope(const QList<QByteArray> &fields, const QByteArray &key);

// Exactly one whole command frame as a table sends it: its markers around
// cipher text and nothing else. What the central server relays must be one,
// so that nothing inside a relayed frame can read as the server's own word.
bool IsOneCommandFrame(QByteArrayView frame);

enum class TFrameCut {
    None,    // no complete frame in the buffer yet
    Frame,   // cipherText holds the text between the markers
    Garbage, // text up to an end marker without an opening one; dropped
};

// Cuts the first complete frame from the front of buffer. Text before the
// frame's opening marker is dropped with it, so the cut finds its footing
// again after damage.
TFrameCut CutFrame(QByteArray &buffer, QByteArray &cipherText);
// The same, searching for the end marker from scanned on: the front of the
// buffer that an earlier call found without one. Kept up to date, so that a
// long frame arriving in many pieces is searched once, not once per piece.
TFrameCut CutFrame(QByteArray &buffer, QByteArray &cipherText, qsizetype &scanned);

// Received bytes not yet cut into frames, with how far the search for an end
// marker got in them. Anything that empties the bytes forgets that too.
class TReceiveBuffer {
public:
    TReceiveBuffer &operator+=(const QByteArray &bytes) {
        bytes_ += bytes;
        return *this;
    }
    TFrameCut Cut(QByteArray &cipherText) { return CutFrame(bytes_, cipherText, scanned_); }
    void clear() {
        bytes_.clear();
        scanned_ = 0;
    }
    bool isEmpty() const { return bytes_.isEmpty(); }
    qsizetype size() const { return bytes_.size(); }
    const QByteArray &bytes() const { return bytes_; }

private:
    QByteArray bytes_;
    qsizetype scanned_ = 0;
};

// Deciphers a frame's text and splits off its packet number at the first "&".
// False when there is no "&" or the number is not a decimal integer.
bool DecodeFrame(const QByteArray &cipherText, const QByteArray &key, qint32 &packet, QByteArray &payload);

// Entries separated by "|"; a trailing element without its "|" is kept, two
// "|" in a row give an empty entry.
QList<QByteArray> SplitFields(const QByteArray &payload);

// One field of a peer command: a text as it is, or a whole number in decimal.
// Flags are texts ("-1"/"0", BoolToStr): a bool is no number here.
struct TWireField {
    TWireField() = default;
    TWireField(const QString &text) : Text(text) {}
    TWireField(const char *text) : Text(QString::fromUtf8(text)) {}
    TWireField(qint32 number) : Text(QString::number(number)) {}
    TWireField(qint64 number) : Text(QString::number(number)) {}
    TWireField(bool) = delete;
    QString Text;
};

// A peer command: the keyword and each field, every one followed by "|".
// Fields go as they are: only a chat line is read back unescaped, so only
// ChatCommand escapes.
QString PeerCommand(const QList<TWireField> &fields);

// Typed chat carries "|" as "(%)" and "'" as "(&)".
QString EscapeChat(const QString &text);
QString UnescapeChat(const QString &text);
// "Chat|<kind>|<line>|": a "|" in the line (a card's or a player's name) goes
// as "(%)", which the receiver turns back, so that it cannot end the field.
QString ChatCommand(const QString &kind, const QString &line);
// The chat command of a line the player says: "Chat|Chat|<name> says: <escaped text>|".
QString SaysCommand(const QString &name, const QString &text);

// A port text: its decimal value's low 16 bits. Throws EConvertError when it
// is not a decimal integer.
quint16 PortNumber(const QString &text);

// The connection panel's port: the field's decimal value when it lies in
// 1000..9999, otherwise -1 (the panel refuses it with a message).
inline constexpr qint32 DefaultGamePort = 4747;
inline constexpr qint32 LowestPanelPort = 1000, HighestPanelPort = 9999;
qint32 PanelPort(const QString &text);

// A received command naming a player, zone or card index outside the table:
// it is dropped with a status line and the table stays as it was.
class EDroppedCommand : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The receive buffer never holds more than this of an unfinished frame.
inline constexpr qsizetype MaxReceiveBuffer = 256 * 1024;
