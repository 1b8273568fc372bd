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
    const QString bareA = a.section('/', 0, 0), bareB = b.section('/', 0, 0);
    const qsizetype atA = bareA.indexOf('@'), atB = bareB.indexOf('@');
    if (atA <= 0 || atB <= 0)
        return false;
    const QString domainA = bareA.mid(atA + 1), domainB = bareB.mid(atB + 1);
    return !domainA.isEmpty() && SameChatName(bareA.left(atA), bareB.left(atB)) && SameChatName(domainA, domainB);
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
