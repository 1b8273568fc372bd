#include "AccountNames.h"

#include <QStringDecoder>
#include <algorithm>

QString ChatNameKey(const QString &name) {
    // Folding may leave text that normalises further ("ǰ" and the like).
    return name.normalized(QString::NormalizationForm_KC).toCaseFolded().normalized(QString::NormalizationForm_KC);
}

QByteArray ChatNameKey(const QByteArray &name) {
    // Most names are plain ASCII, whose key is its lower case.
    if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return name.toLower();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(name);
    if (utf8.hasError())
        return name;
    return ChatNameKey(text).toUtf8();
}

bool SameChatName(const QString &a, const QString &b) {
    return a == b || ChatNameKey(a) == ChatNameKey(b);
}

bool SameChatAccount(const QString &a, const QString &b) {
    const QString key = ChatAccountKey(a);
    return !key.isEmpty() && key == ChatAccountKey(b);
}

QString ChatAccountKey(const QString &account) {
    const QString bare = account.section('/', 0, 0);
    const qsizetype at = bare.indexOf('@');
    if (at <= 0 || at + 1 == bare.size())
        return QString();
    // A character no name holds keeps name and domain apart: folding can
    // make an "@" of a look-alike.
    return ChatNameKey(bare.left(at)) + QChar(0) + ChatNameKey(bare.mid(at + 1));
}

namespace {

QChar IrcFolded(QChar c) {
    switch (c.unicode()) {
    case '[':
        return '{';
    case ']':
        return '}';
    case '\\':
        return '|';
    case '~':
        return '^';
    default:
        return c.toLower();
    }
}

} // namespace

bool SameIrcName(const QString &a, const QString &b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (IrcFolded(a[i]) != IrcFolded(b[i]))
            return false;
    return true;
}

QString IrcNameKey(const QString &name) {
    QString key = name;
    for (QChar &c : key)
        c = IrcFolded(c);
    return key;
}
