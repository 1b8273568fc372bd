#pragma once
// IRC lines: the line ends, the reassembly of lines cut by the transport, the
// split of one line into prefix, command and parameters, and the rules for a
// nickname the server will take.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The protocol's limit for one line, CR LF included.
inline constexpr int MaxIrcLine = 512;

// Everything after the first CR LF when at least one character follows it
// (str then keeps the text through the CR LF); otherwise empty, str unchanged.
QByteArray SeparateByEnding(QByteArray &str);
// str without its trailing CR and LF characters.
QByteArray CleanEnding(const QByteArray &str);

// Cuts received chunks into whole lines. A line cut by the transport waits
// for its rest; a line longer than the protocol allows is dropped whole, even
// when it arrives in pieces.
class TIrcLineBuffer {
public:
    // The complete lines (without their line end) that chunk finishes.
    QList<QByteArray> Feed(const QByteArray &chunk);
    // Lines dropped for their length so far.
    int Dropped() const { return dropped_; }
    void Clear();

private:
    QByteArray pending_;
    bool skipping_ = false; // inside an over-long line, until its end
    int dropped_ = 0;
};

// One line split as the protocol defines it.
struct TIrcMessage {
    QByteArray Prefix;        // without ":"; empty when the line has none
    QByteArray Command;       // upper case as sent ("PRIVMSG", "353")
    QList<QByteArray> Params; // the middle parameters
    QByteArray Trailing;      // the text after " :"
    bool HasTrailing = false;
    bool Valid = false; // a command was found

    // The nickname of the prefix (before "!").
    QByteArray Nick() const;
    bool IsNumeric() const;
    // Params and the trailing text as one list.
    QList<QByteArray> AllParams() const;
};
TIrcMessage ParseIrcMessage(const QByteArray &line);

// A message target that names a channel rather than a user.
bool IsChannelName(const QByteArray &target);

// The nickname form of a player name: blanks become "_", characters a server
// refuses (control characters, CR, LF, anything outside ASCII letters, digits
// and "-[]\`_^{|}") are left out, a leading digit or "-" gets a "_" before it,
// and the result is cut to maxLength. An empty result becomes "Player".
QString ValidNick(const QString &name, int maxLength);
// name (made valid) with a number of up to three digits at its end, still
// within maxLength.
QString NumberedNick(const QString &name, int number, int maxLength);

// A channel list entry without its status marks: one leading "@", then one
// leading "%", "&", "~" and "+", each only when it is then the first character.
QString DisplayedName(const QString &entry);

// Text for the chat pane: control characters (CTCP marks, colours, CR, LF)
// are left out.
QString PaneText(const QByteArray &text);
