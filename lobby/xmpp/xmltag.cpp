/*
 * Builds, copies, queries and serialises trees of elements and text nodes. A tag owns its children
 * through unique_ptr and a child tag points back at its parent, so the raw pointers handed out
 * live only as long as the node stays in its tree. Text is held unescaped in memory and is escaped
 * once, when XML() writes attributes, then children, then the raw buffer. Lookups look at direct
 * children only and report a missing element as null or an empty string.
 */
#include "lobby/xmpp/xmltag.h"

#include <algorithm>

bool IsXmlBlank(char c) {
    // Plain char may be signed: without the cast, UTF-8 bytes from 128 up would be negative and
    // count as blank.
    return quint8(c) <= 32;
}

QByteArray TrimControlChars(const QByteArray &text) {
    qsizetype from = 0, to = text.size();
    while (from < to && IsXmlBlank(text[from]))
        ++from;
    // On all-blank text the first loop has already met "to", so this one stops at once and the
    // result is empty.
    while (to > from && IsXmlBlank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

QByteArray HTML_EscapeChars(const QByteArray &Txt, bool DoApos, bool DoQuot) {
    QByteArray out;
    out.reserve(Txt.size());
    // One pass over the input, so the "&" of an entity just written is not escaped again: "R&D"
    // gives "R&amp;D".
    for (char c : Txt) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '\'':
            out += DoApos ? "&apos;" : "'";
            break;
        case '"':
            out += DoQuot ? "&quot;" : "\"";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

QByteArray XML_EscapeChars(const QByteArray &Txt) {
    return HTML_EscapeChars(Txt, true, true);
}

// ---------------------------------------------------------------- text nodes

TXMLCData::TXMLCData() {
    FName = "#TEXT";
    FType = xml_CDATA;
}

TXMLCData::TXMLCData(const QByteArray &Content) : TXMLCData() {
    FData = Content;
}

void TXMLCData::Set_Text(const QByteArray &Value) {
    static const QByteArray marker = "<![CDATA[";
    // Both sides are lowered to match in any case; lowering keeps the length, so the offset also
    // holds in Value.
    const qsizetype at = Value.toLower().indexOf(marker.toLower());
    if (at < 0) {
        FData = Value;
        return;
    }
    QByteArray text = Value;
    text.remove(at, marker.size());
    const qsizetype end = text.indexOf("]]>");
    if (end >= 0)
        text.remove(end, 3);
    FData = text;
    FName = "#CDATA";
}

QByteArray TXMLCData::XML() const {
    if (FName != "#CDATA")
        return XML_EscapeChars(FData);
    // A "]]>" inside the text would end the section early and let the rest
    // pass as markup: split the section around it instead.
    QByteArray inner = FData;
    // For example "a]]>b" becomes "a]]]]><![CDATA[>b", two sections that read back as the same
    // text.
    inner.replace("]]>", "]]]]><![CDATA[>");
    // The blank on each side becomes part of the text a reader gets; Data() trims it off again.
    return "<![CDATA[ " + inner + " ]]>";
}

// ------------------------------------------------------------------ elements

TXMLTag *TXMLTagList::GetTag(int Index) const {
    if (Index < 0 || Index >= Count())
        return nullptr;
    return FTags[size_t(Index)];
}

TXMLTag::TXMLTag() {
    FType = xml_Tag;
}

TXMLTag::TXMLTag(const QByteArray &ATagName) : TXMLTag() {
    FName = ATagName;
}

TXMLTag::TXMLTag(const TXMLTag *ATag) : TXMLTag() {
    AssignTag(ATag);
}

TXMLTag::TXMLTag(const QByteArray &ATagName, const QByteArray &ACData) : TXMLTag(ATagName) {
    AddCData(ACData);
}

TXMLTag::~TXMLTag() = default;

QByteArray TXMLTag::XML() const {
    QByteArray out = "<" + FName;
    for (const auto &[name, value] : FAttrList)
        out += " " + name + "=\"" + XML_EscapeChars(value) + "\"";
    // A tag without children and buffer closes itself, as in "<show/>".
    if (FChildren.empty() && FXMLBuff.isEmpty())
        return out + "/>";
    out += ">";
    for (const auto &child : FChildren)
        out += child->XML();
    // The buffer goes out unescaped, so SetXMLBuff must be given finished markup.
    out += FXMLBuff;
    out += "</" + FName + ">";
    return out;
}

TXMLTag *TXMLTag::AddTag(const QByteArray &ATagName) {
    return AddTag(std::make_unique<TXMLTag>(ATagName));
}

TXMLTag *TXMLTag::AddTag(std::unique_ptr<TXMLTag> AChildTag) {
    // Taken before the move empties AChildTag, which must not be null. The address stays valid as
    // siblings are added, because the vector moves the owning pointers and not the nodes.
    TXMLTag *tag = AChildTag.get();
    tag->pTag = this;
    FChildren.push_back(std::move(AChildTag));
    return tag;
}

TXMLTag *TXMLTag::AddTagNS(const QByteArray &ATagName, const QByteArray &AXMLNS) {
    TXMLTag *tag = AddTag(ATagName);
    tag->SetAttribute("xmlns", AXMLNS);
    return tag;
}

TXMLTag *TXMLTag::AddBasicTag(const QByteArray &ATagName, const QByteArray &ACData) {
    TXMLTag *tag = AddTag(ATagName);
    tag->AddCData(ACData);
    return tag;
}

TXMLCData *TXMLTag::AddCData(const QByteArray &AContent) {
    // The constructor stores the text as it is, without the marker search of Set_Text, so
    // "<![CDATA[" in AContent is written out escaped.
    auto node = std::make_unique<TXMLCData>(AContent);
    TXMLCData *raw = node.get();
    FChildren.push_back(std::move(node));
    return raw;
}

void TXMLTag::AssignTag(const TXMLTag *ATag) {
    // Assigning a tag to itself would grow FChildren while the loop below walks it.
    if (!ATag || ATag == this)
        return;
    FName = ATag->FName;
    for (const auto &child : ATag->FChildren) {
        if (child->IsTag()) {
            // Copies the whole subtree, since this constructor calls AssignTag again. The copies
            // are appended after children already present.
            AddTag(std::make_unique<TXMLTag>(static_cast<const TXMLTag *>(child.get())));
        } else {
            const auto *text = static_cast<const TXMLCData *>(child.get());
            AddCData(text->Text());
        }
    }
    FXMLBuff = ATag->FXMLBuff;
}

void TXMLTag::SetAttribute(const QByteArray &AName, const QByteArray &AValue) {
    // A repeated name overwrites: after a="1" and a="2" the value is "2".
    FAttrList[AName] = AValue;
}

QByteArray TXMLTag::GetAttribute(const QByteArray &AName) const {
    const auto it = FAttrList.find(AName);
    return it == FAttrList.end() ? QByteArray() : it->second;
}

void TXMLTag::RemoveAttribute(const QByteArray &ATagName) {
    FAttrList.erase(ATagName);
}

TXMLTag *TXMLTag::GetFirstTag(const QByteArray &ATagName) const {
    const QByteArray name = TrimControlChars(ATagName);
    for (const auto &child : FChildren)
        if (child->IsTag() && child->Name() == name)
            return static_cast<TXMLTag *>(child.get());
    return nullptr;
}

QByteArray TXMLTag::GetBasicText(const QByteArray &ATagName) const {
    const TXMLTag *tag = GetFirstTag(ATagName);
    return tag ? tag->Data() : QByteArray();
}

QByteArray TXMLTag::Data() const {
    // Stops at the first text child, even a blank one: for "a<b/>c" the result is "a".
    for (const auto &child : FChildren)
        if (child->Type() == xml_CDATA)
            return TrimControlChars(static_cast<const TXMLCData *>(child.get())->Text());
    return {};
}

TXMLTagList TXMLTag::ChildTags() const {
    TXMLTagList list;
    for (const auto &child : FChildren)
        if (child->IsTag())
            list.Add(static_cast<TXMLTag *>(child.get()));
    return list;
}

void TXMLTag::RemoveTag(TXMLTag *Node) {
    const auto it =
        std::find_if(FChildren.begin(), FChildren.end(), [Node](const auto &child) { return child.get() == Node; });
    // Erasing destroys the node with its subtree, so Node dangles afterwards. A tag that is not a
    // direct child is left alone.
    if (it != FChildren.end())
        FChildren.erase(it);
}

void TXMLTag::ClearTags() {
    std::erase_if(FChildren, [](const auto &child) { return child->IsTag(); });
}

void TXMLTag::ClearCData() {
    std::erase_if(FChildren, [](const auto &child) { return child->Type() == xml_CDATA; });
}

QByteArray TXMLTag::Namespace(bool Children) {
    // The first namespace found is kept in FNamespace and returned from then on, whatever Children
    // says. With Children set, the tag's own xmlns is passed over and the first child tag that has
    // one decides.
    if (FNamespace.isEmpty() && !Children)
        FNamespace = GetAttribute("xmlns");
    if (FNamespace.isEmpty()) {
        for (const auto &child : FChildren) {
            if (!child->IsTag())
                continue;
            const QByteArray ns = static_cast<const TXMLTag *>(child.get())->GetAttribute("xmlns");
            if (!ns.isEmpty()) {
                FNamespace = ns;
                break;
            }
        }
    }
    return FNamespace;
}
