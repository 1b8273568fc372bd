/*
 * Turns received bytes into IRC messages and fits names and text to what a server or the chat pane
 * takes. TIrcLineBuffer::Feed collects chunks and hands out whole lines without their ends, in the
 * form ParseIrcMessage splits into prefix, command and parameters. The buffer holds state between
 * calls, so chunks must be fed in the order received, with one buffer for each connection. The
 * nickname functions keep no state.
 */
#include "IrcLine.h"

QByteArray SeparateByEnding(QByteArray &str) {
    const qsizetype at = str.indexOf("\r\n");
    // Nothing is cut off when the text ends with its first CR LF, so an empty result means there
    // is no further text.
    if (at < 0 || at + 2 >= str.size())
        return {};
    const QByteArray rest = str.mid(at + 2);
    str.truncate(at + 2);
    return rest;
}

QByteArray CleanEnding(const QByteArray &str) {
    qsizetype n = str.size();
    while (n > 0 && (str[n - 1] == '\r' || str[n - 1] == '\n'))
        --n;
    return str.left(n);
}

void TIrcLineBuffer::Clear() {
    // The count of dropped lines is left as it was.
    pending_.clear();
    skipping_ = false;
}

QList<QByteArray> TIrcLineBuffer::Feed(const QByteArray &chunk) {
    QList<QByteArray> lines;
    qsizetype from = 0;
    while (from < chunk.size()) {
        const qsizetype lf = chunk.indexOf('\n', from);
        if (lf < 0) {
            if (!skipping_) {
                pending_ += chunk.mid(from);
                // The line is counted once, here; skipping_ then discards its later pieces without
                // storing them, which bounds the memory an endless line can take.
                if (pending_.size() > MaxIrcLine) {
                    // No line end in sight: drop it and its rest.
                    pending_.clear();
                    skipping_ = true;
                    ++dropped_;
                }
            }
            break;
        }
        if (skipping_) {
            // This line feed ends the over-long line. The piece before it is thrown away, and
            // reading resumes normally behind it.
            skipping_ = false;
        } else {
            QByteArray line = pending_ + chunk.mid(from, lf - from);
            pending_.clear();
            // The added 1 is the line feed, which is not in line, while a CR still is: 510
            // characters with CR LF make exactly 512 and pass.
            if (line.size() + 1 > MaxIrcLine)
                ++dropped_;
            else if (!CleanEnding(line).isEmpty())
                lines.append(CleanEnding(line));
        }
        from = lf + 1;
    }
    return lines;
}

QByteArray TIrcMessage::Nick() const {
    const qsizetype bang = Prefix.indexOf('!');
    QByteArray nick = bang < 0 ? Prefix : Prefix.left(bang);
    const qsizetype at = nick.indexOf('@');
    // A prefix may lack the "!" part: "anna!u@h" and "anna@h" both give "anna".
    return at < 0 ? nick : nick.left(at);
}

bool TIrcMessage::IsNumeric() const {
    return Command.size() == 3 &&
           std::all_of(Command.begin(), Command.end(), [](char c) { return c >= '0' && c <= '9'; });
}

QList<QByteArray> TIrcMessage::AllParams() const {
    QList<QByteArray> all = Params;
    if (HasTrailing)
        all.append(Trailing);
    return all;
}

TIrcMessage ParseIrcMessage(const QByteArray &line) {
    TIrcMessage m;
    QByteArray rest = CleanEnding(line);
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < rest.size() && rest[i] == ' ')
            ++i;
    };
    // Takes the text up to the next blank and leaves i on that blank or at the end, so skipBlanks
    // has to run before the next word.
    auto word = [&] {
        const qsizetype end = rest.indexOf(' ', i);
        const QByteArray w = rest.mid(i, end < 0 ? -1 : end - i);
        i = end < 0 ? rest.size() : end;
        return w;
    };
    skipBlanks();
    if (i < rest.size() && rest[i] == ':') {
        ++i;
        m.Prefix = word();
        skipBlanks();
    }
    m.Command = word().toUpper();
    m.Valid = !m.Command.isEmpty();
    for (;;) {
        skipBlanks();
        if (i >= rest.size())
            break;
        // A colon counts only at the start of a word, so "a:b" stays a middle parameter.
        // ":anna!u@h PRIVMSG #den :hi all" gives one parameter, "#den", and the trailing text "hi
        // all".
        if (rest[i] == ':') {
            m.Trailing = rest.mid(i + 1);
            m.HasTrailing = true;
            break;
        }
        m.Params.append(word());
    }
    return m;
}

QString ValidNick(const QString &name, int maxLength) {
    static const QString specials = QStringLiteral("-[]\\`_^{|}");
    QString nick;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u == ' ')
            nick += '_';
        else if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || specials.contains(c))
            nick += c;
    }
    // Tested after the filter, since dropping characters may bring a digit to the front.
    if (!nick.isEmpty() && (nick[0].isDigit() || nick[0] == '-'))
        nick.prepend('_');
    if (nick.isEmpty())
        nick = QStringLiteral("Player");
    // Cut last, so that an added "_" counts towards the limit. At least one character is kept,
    // even for a limit of 0.
    return nick.left(qMax(1, maxLength));
}

QString NumberedNick(const QString &name, int number, int maxLength) {
    const QString digits = QString::number(number);
    const QString base = ValidNick(name, maxLength);
    // The name gives way to the digits: "Anna" with 12 and a limit of 5 becomes "Ann12".
    return base.left(qMax(1, maxLength - int(digits.size()))) + digits;
}

QString DisplayedName(const QString &entry) {
    QString n = entry;
    // Each mark is tried once, in this order, so "@+anna" loses both marks but "+@anna" only the
    // "+".
    for (const QChar mark : {QChar('@'), QChar('%'), QChar('&'), QChar('~'), QChar('+')})
        if (n.startsWith(mark))
            n.remove(0, 1);
    return n;
}

QString PaneText(const QByteArray &text) {
    QString out = QString::fromUtf8(text);
    out.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    return out;
}

bool IsChannelName(const QByteArray &target) {
    return target.startsWith('#') || target.startsWith('&');
}
