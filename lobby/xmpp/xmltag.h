#pragma once
// The chat client's stanza trees: element and text nodes, the serialiser the
// stanzas go out with, and the tolerant parser that turns received text into
// finished root elements. All text is UTF-8 bytes, as it travels.
#include <QByteArray>
#include <QList>
#include <deque>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

enum XMLNodeType : quint8 { xml_Node = 0, xml_Tag = 1, xml_Attribute = 2, xml_CDATA = 3 };

// The chat client's exception, raised when an error has no handler.
class EXMLStream : public std::runtime_error {
public:
    explicit EXMLStream(const QByteArray &message) : std::runtime_error(message.toStdString()) {}
};

class TXMLNode {
public:
    TXMLNode() = default;
    virtual ~TXMLNode() = default;
    TXMLNode(const TXMLNode &) = delete;
    TXMLNode &operator=(const TXMLNode &) = delete;

    virtual QByteArray XML() const { return {}; }
    bool IsTag() const { return FType == xml_Tag; }
    const QByteArray &Name() const { return FName; }
    XMLNodeType Type() const { return FType; }

protected:
    QByteArray FName;
    XMLNodeType FType = xml_Node;
};

// A text node: "#TEXT", or "#CDATA" when written as a CDATA section.
class TXMLCData : public TXMLNode {
public:
    TXMLCData();
    explicit TXMLCData(const QByteArray &Content);

    QByteArray XML() const override;
    const QByteArray &Text() const { return FData; }
    // Stores Value; a "<![CDATA[" marker in it (any case) and the "]]>" that
    // closes it are cut out and the node becomes a CDATA node.
    void Set_Text(const QByteArray &Value);

private:
    QByteArray FData;
};

class TXMLTag;

// Element children of a tag, in order; the tags belong to their parent.
class TXMLTagList {
public:
    TXMLTag *GetTag(int Index) const;
    int Count() const { return int(FTags.size()); }
    void Add(TXMLTag *tag) { FTags.push_back(tag); }

private:
    std::vector<TXMLTag *> FTags;
};

class TXMLTag : public TXMLNode {
public:
    TXMLTag();
    explicit TXMLTag(const QByteArray &ATagName);
    // Copy of ATag's name, children and raw buffer (not its attributes).
    explicit TXMLTag(const TXMLTag *ATag);
    TXMLTag(const QByteArray &ATagName, const QByteArray &ACData);
    ~TXMLTag() override;

    QByteArray XML() const override;

    TXMLTag *AddTag(const QByteArray &ATagName);
    // Takes ownership of AChildTag and makes this tag its parent.
    TXMLTag *AddTag(std::unique_ptr<TXMLTag> AChildTag);
    TXMLTag *AddTagNS(const QByteArray &ATagName, const QByteArray &AXMLNS);
    TXMLTag *AddBasicTag(const QByteArray &ATagName, const QByteArray &ACData);
    TXMLCData *AddCData(const QByteArray &AContent);
    void AssignTag(const TXMLTag *ATag);

    void SetAttribute(const QByteArray &AName, const QByteArray &AValue);
    QByteArray GetAttribute(const QByteArray &AName) const;
    void RemoveAttribute(const QByteArray &ATagName);
    // Name/value pairs in ascending byte order of the names.
    const std::map<QByteArray, QByteArray> &Attributes() const { return FAttrList; }

    TXMLTag *GetFirstTag(const QByteArray &ATagName) const;
    bool TagExists(const QByteArray &ATagName) const { return GetFirstTag(ATagName) != nullptr; }
    QByteArray GetBasicText(const QByteArray &ATagName) const;
    QByteArray Data() const;
    int ChildCount() const { return int(FChildren.size()); }
    TXMLNode *Child(int index) const { return FChildren.at(index).get(); }
    TXMLTagList ChildTags() const;
    void RemoveTag(TXMLTag *Node);
    void ClearTags();
    void ClearCData();
    QByteArray Namespace(bool Children = false);
    TXMLTag *Parent() const { return pTag; }
    void SetXMLBuff(const QByteArray &raw) { FXMLBuff = raw; }

private:
    std::vector<std::unique_ptr<TXMLNode>> FChildren;
    std::map<QByteArray, QByteArray> FAttrList;
    QByteArray FXMLBuff;
    QByteArray FNamespace;
    TXMLTag *pTag = nullptr;
};

QByteArray HTML_EscapeChars(const QByteArray &Txt, bool DoApos, bool DoQuot);
QByteArray XML_EscapeChars(const QByteArray &Txt);
// Trims characters of codes 0 to 32 at both ends.
// Spaces and control bytes, which the scanner and the trimming both skip.
bool IsXmlBlank(char c);
QByteArray TrimControlChars(const QByteArray &text);

// Turns text holding complete elements into a queue of finished roots.
// Received text is the peer's: nesting deeper than MaxDepth is dropped, and
// no document type declaration is honoured, so entities never expand.
class TXMLTagParser {
public:
    static constexpr int MaxDepth = 64;

    void ParseString(const QByteArray &Buff, const QByteArray &Stream_Tag);
    // The oldest queued root, or null when there is none; the caller owns it.
    std::unique_ptr<TXMLTag> PopTag();
    int Count() const { return int(FList.size()); }
    void Clear() { FList.clear(); }

private:
    TXMLTag *ProcessTag(TXMLTag *CurTag);

    std::deque<std::unique_ptr<TXMLTag>> FList;
    std::unique_ptr<TXMLTag> FOpenRoot;
};
