// The stanza parser of the xmltag unit and the small scanner under it.
//
// QXmlStreamReader is not used here: it stops at the first well-formedness
// error (a second root, an end tag that does not match, a start tag cut off),
// while the client needs every root of a chunk, the stream header delivered
// before its end tag exists, and whatever follows a stray end tag. The scanner
// below walks the bytes once and gives the parts the parser needs.
#include "lobby/xmpp/xmltag.h"

#include <QString>
#include <cstring>
#include <utility>

namespace {

enum class PartKind { StartTag, EmptyTag, EndTag, Text, CutOff };

struct Part {
    PartKind kind = PartKind::Text;
    QByteArray name;
    QByteArray text;
    std::vector<std::pair<QByteArray, QByteArray>> attributes;
};

bool AllowedCodePoint(uint cp) {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
           (cp >= 0x10000 && cp <= 0x10FFFF);
}

// Resolves the five predefined entities and character references. Anything
// else after "&" stays as it was.
QByteArray DecodeEntities(const QByteArray &raw) {
    if (!raw.contains('&'))
        return raw;
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            out += raw[i];
            continue;
        }
        // References are short; a bounded look keeps hostile text linear.
        qsizetype semi = -1;
        for (qsizetype k = 0; k < 12 && i + 1 + k < raw.size() && semi < 0; ++k)
            if (raw[i + 1 + k] == ';')
                semi = k;
        if (semi < 0) {
            out += '&';
            continue;
        }
        const QByteArray name = raw.mid(i + 1, semi);
        QByteArray replacement;
        if (name == "lt")
            replacement = "<";
        else if (name == "gt")
            replacement = ">";
        else if (name == "amp")
            replacement = "&";
        else if (name == "apos")
            replacement = "'";
        else if (name == "quot")
            replacement = "\"";
        else if (name.startsWith('#') && name.size() > 1) {
            bool ok = false;
            const uint cp = (name[1] == 'x') ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            if (ok && AllowedCodePoint(cp)) {
                const char32_t c = cp;
                replacement = QString::fromUcs4(&c, 1).toUtf8();
            }
        }
        if (replacement.isNull()) {
            out += '&';
            continue;
        }
        out += replacement;
        i += semi + 1;
    }
    return out;
}

class TXmlScanner {
public:
    explicit TXmlScanner(const QByteArray &buffer) : b(buffer) {}

    // Steps to the next part; false at the end of the buffer.
    bool Scan(Part &part) {
        while (pos < b.size()) {
            part = Part();
            if (b[pos] != '<' || !StartsMarkup(pos))
                return ScanText(part);
            if (At("<!--")) {
                SkipPast("-->", pos + 4);
            } else if (At("<![CDATA[")) {
                const qsizetype end = b.indexOf("]]>", pos + 9);
                if (end < 0)
                    return Finish(part);
                part.kind = PartKind::Text;
                part.text = b.mid(pos + 9, end - pos - 9);
                pos = end + 3;
                return true;
            } else if (At("<?")) {
                SkipPast("?>", pos + 2);
            } else if (At("<!")) {
                SkipDeclaration();
            } else if (At("</")) {
                const qsizetype end = b.indexOf('>', pos + 2);
                if (end < 0)
                    return Finish(part);
                part.kind = PartKind::EndTag;
                part.name = b.mid(pos + 2, end - pos - 2).trimmed();
                pos = end + 1;
                return true;
            } else {
                return ScanStartTag(part);
            }
        }
        return false;
    }

private:
    bool At(const char *text) const {
        const qsizetype n = qsizetype(qstrlen(text));
        return pos + n <= b.size() && memcmp(b.constData() + pos, text, size_t(n)) == 0;
    }

    // "<" opens markup only when a name, "/", "!" or "?" follows; otherwise
    // it is a stray character of the text.
    bool StartsMarkup(qsizetype at) const {
        if (at + 1 >= b.size())
            return true;
        const char c = b[at + 1];
        return !IsXmlBlank(c) && c != '<' && c != '>' && c != '=' && c != '"' && c != '\'';
    }

    bool Finish(Part &part) {
        part.kind = PartKind::CutOff;
        pos = b.size();
        return true;
    }

    void SkipPast(const char *end, qsizetype from) {
        const qsizetype at = b.indexOf(end, from);
        pos = at < 0 ? b.size() : at + qsizetype(qstrlen(end));
    }

    // A document type declaration with its internal subset is skipped whole;
    // entities it declares are never expanded.
    void SkipDeclaration() {
        int brackets = 0;
        char quote = 0;
        for (qsizetype i = pos + 2; i < b.size(); ++i) {
            const char c = b[i];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                ++brackets;
            } else if (c == ']') {
                brackets = std::max(0, brackets - 1);
            } else if (c == '>' && brackets == 0) {
                pos = i + 1;
                return;
            }
        }
        pos = b.size();
    }

    bool ScanText(Part &part) {
        qsizetype end = pos + 1;
        while (end < b.size() && !(b[end] == '<' && StartsMarkup(end)))
            ++end;
        part.kind = PartKind::Text;
        part.text = DecodeEntities(b.mid(pos, end - pos));
        pos = end;
        return true;
    }

    bool ScanStartTag(Part &part) {
        qsizetype i = pos + 1;
        while (i < b.size() && !IsXmlBlank(b[i]) && b[i] != '>' && b[i] != '/')
            ++i;
        part.name = b.mid(pos + 1, i - pos - 1);
        for (;;) {
            while (i < b.size() && IsXmlBlank(b[i]))
                ++i;
            if (i >= b.size())
                return Finish(part);
            if (b[i] == '>') {
                part.kind = PartKind::StartTag;
                pos = i + 1;
                return true;
            }
            if (b[i] == '/') {
                if (i + 1 >= b.size())
                    return Finish(part);
                if (b[i + 1] == '>') {
                    part.kind = PartKind::EmptyTag;
                    pos = i + 2;
                    return true;
                }
                ++i;
                continue;
            }
            const qsizetype nameStart = i;
            while (i < b.size() && !IsXmlBlank(b[i]) && b[i] != '=' && b[i] != '>' && b[i] != '/')
                ++i;
            const QByteArray name = b.mid(nameStart, i - nameStart);
            while (i < b.size() && IsXmlBlank(b[i]))
                ++i;
            if (i >= b.size())
                return Finish(part);
            if (b[i] != '=') // a name without a value is not an attribute
                continue;
            ++i;
            while (i < b.size() && IsXmlBlank(b[i]))
                ++i;
            if (i >= b.size())
                return Finish(part);
            QByteArray value;
            if (b[i] == '"' || b[i] == '\'') {
                const qsizetype close = b.indexOf(b[i], i + 1);
                if (close < 0)
                    return Finish(part);
                value = b.mid(i + 1, close - i - 1);
                i = close + 1;
            } else {
                const qsizetype valueStart = i;
                while (i < b.size() && !IsXmlBlank(b[i]) && b[i] != '>')
                    ++i;
                value = b.mid(valueStart, i - valueStart);
            }
            if (!name.isEmpty())
                part.attributes.emplace_back(name, DecodeEntities(value));
        }
    }

    const QByteArray &b;
    qsizetype pos = 0;
};

} // namespace

void TXMLTagParser::ParseString(const QByteArray &Buff, const QByteArray &Stream_Tag) {
    TXmlScanner scanner(Buff);
    FOpenRoot.reset();
    TXMLTag *current = nullptr;
    int depth = 0;   // open elements of the current root
    int skipped = 0; // open elements dropped for nesting too deep
    Part part;
    while (scanner.Scan(part)) {
        switch (part.kind) {
        case PartKind::StartTag:
        case PartKind::EmptyTag: {
            if (skipped > 0 || depth >= MaxDepth) {
                if (part.kind == PartKind::StartTag)
                    ++skipped;
                break;
            }
            const QByteArray name = TrimControlChars(part.name);
            if (!current) {
                FOpenRoot = std::make_unique<TXMLTag>(name);
                current = FOpenRoot.get();
            } else {
                current = current->AddTag(name);
            }
            ++depth;
            for (const auto &[attrName, attrValue] : part.attributes)
                current->SetAttribute(attrName, attrValue);
            // The stream's root never ends while the stream lasts: it is
            // delivered at once, holding only its attributes.
            if (part.kind == PartKind::EmptyTag || part.name == Stream_Tag) {
                current = ProcessTag(current);
                --depth;
            }
            break;
        }
        case PartKind::EndTag:
            if (skipped > 0) {
                --skipped;
            } else if (current) {
                current = ProcessTag(current);
                --depth;
            }
            break;
        case PartKind::Text:
            if (skipped == 0 && current && !TrimControlChars(part.text).isEmpty())
                current->AddCData(part.text);
            break;
        case PartKind::CutOff:
            break;
        }
    }
    FOpenRoot.reset(); // an element still open here is dropped
}

TXMLTag *TXMLTagParser::ProcessTag(TXMLTag *CurTag) {
    if (!CurTag)
        return nullptr;
    if (!CurTag->Parent()) {
        FList.push_back(std::move(FOpenRoot));
        return nullptr;
    }
    return CurTag->Parent();
}

std::unique_ptr<TXMLTag> TXMLTagParser::PopTag() {
    if (FList.empty())
        return nullptr;
    std::unique_ptr<TXMLTag> tag = std::move(FList.front());
    FList.pop_front();
    return tag;
}
