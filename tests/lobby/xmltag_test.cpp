/*
 * Builds XML elements by hand or parses them from text, then compares their serialised bytes,
 * lookups and parent links with fixed expectations. ParseString queues finished roots, and PopTag
 * hands them out oldest first as owning pointers until it returns null. The second argument of
 * ParseString names the stream element, which becomes a root on its start tag alone, since in XMPP
 * its end tag comes when the stream closes. The queue tests reuse one parser to show what a later
 * call keeps or drops.
 */
#include "lobby/xmpp/xmltag.h"

#include <gtest/gtest.h>

namespace {

// Parses one input and serialises every root queued, in order.
QList<QByteArray> ParseAll(const QByteArray &input, const QByteArray &streamTag = "stream:stream") {
    TXMLTagParser parser;
    parser.ParseString(input, streamTag);
    QList<QByteArray> roots;
    while (auto tag = parser.PopTag())
        roots += tag->XML();
    return roots;
}

} // namespace

TEST(XmlTag, Serialises) {
    TXMLTag empty("presence");
    EXPECT_EQ(empty.XML(), "<presence/>");

    TXMLTag ns("starttls");
    ns.SetAttribute("xmlns", "urn:ietf:params:xml:ns:xmpp-tls");
    EXPECT_EQ(ns.XML(), "<starttls xmlns=\"urn:ietf:params:xml:ns:xmpp-tls\"/>");

    TXMLTag iq("iq");
    iq.SetAttribute("type", "set");
    iq.SetAttribute("id", "00000001");
    iq.SetAttribute("type", "get"); // keeps its place, takes the last value
    // Attributes are written in byte order of their names, so Zed, set last, comes before id and
    // type.
    iq.SetAttribute("Zed", "upper case sorts first");
    iq.AddTagNS("bind", "urn:ietf:params:xml:ns:xmpp-bind")->AddBasicTag("resource", "<&''\">");
    EXPECT_EQ(iq.XML(), "<iq Zed=\"upper case sorts first\" id=\"00000001\" type=\"get\">"
                        "<bind xmlns=\"urn:ietf:params:xml:ns:xmpp-bind\">"
                        "<resource>&lt;&amp;&apos;&apos;&quot;&gt;</resource></bind></iq>");

    TXMLTag attr("x");
    attr.SetAttribute("v", "a\"b'c<&");
    attr.RemoveAttribute("missing");
    EXPECT_EQ(attr.XML(), "<x v=\"a&quot;b&apos;c&lt;&amp;\"/>");
    EXPECT_EQ(HTML_EscapeChars("'\"&", false, false), "'\"&amp;");
}

TEST(XmlTag, TextNodesAndCData) {
    TXMLCData plain;
    plain.Set_Text("a < b");
    EXPECT_EQ(plain.Name(), "#TEXT");
    EXPECT_EQ(plain.XML(), "a &lt; b");

    TXMLCData cdata;
    // The section marker is recognised in lower case too. It and the section end are cut out and
    // the rest is joined, then written back unescaped in an upper-case section with a blank at
    // each side.
    cdata.Set_Text("<![cdata[x < y]]> tail");
    EXPECT_EQ(cdata.Name(), "#CDATA");
    EXPECT_EQ(cdata.Text(), "x < y tail");
    EXPECT_EQ(cdata.XML(), "<![CDATA[ x < y tail ]]>");

    // A section end inside the text cannot end the section early.
    TXMLCData hostile;
    hostile.Set_Text("<![CDATA[a]]>]]><evil/>");
    EXPECT_EQ(hostile.Text(), "a]]><evil/>");
    TXMLTagParser parser;
    parser.ParseString("<body>" + hostile.XML() + "</body>", "stream:stream");
    ASSERT_EQ(parser.Count(), 1);
    auto parsed = parser.PopTag();
    // If XML() wrote the remaining section end as it stands, the parser would leave the section
    // there and read evil as a child element, giving a count of 1.
    EXPECT_EQ(parsed->ChildTags().Count(), 0);
}

TEST(XmlTag, Lookups) {
    TXMLTag msg("message");
    EXPECT_EQ(msg.Data(), "");
    msg.AddCData("  \t hello \r\n");
    msg.AddCData("second");
    EXPECT_EQ(msg.Data(), "hello");

    TXMLTag mixed("m");
    TXMLTag *body = mixed.AddBasicTag("body", " hi ");
    mixed.AddCData("after");
    // Data gives the first text node among the element's own children, trimmed, so the hi inside
    // body is passed over.
    EXPECT_EQ(mixed.Data(), "after");
    // The name asked for is trimmed before the comparison, but its case must match.
    EXPECT_EQ(mixed.GetFirstTag(" body\t"), body);
    EXPECT_EQ(mixed.GetFirstTag("BODY"), nullptr);
    EXPECT_TRUE(mixed.TagExists("body"));
    EXPECT_EQ(mixed.GetBasicText("body"), "hi");
    EXPECT_EQ(mixed.GetBasicText("none"), "");
    EXPECT_EQ(mixed.GetAttribute("none"), "");
    // ChildCount counts text nodes as well as elements, here body and after, while ChildTags holds
    // elements alone, so its index 1 is already past the end and gives null.
    EXPECT_EQ(mixed.ChildCount(), 2);
    EXPECT_EQ(mixed.ChildTags().GetTag(0), body);
    EXPECT_EQ(mixed.ChildTags().GetTag(1), nullptr);
    EXPECT_EQ(mixed.ChildTags().GetTag(-1), nullptr);

    TXMLTag query("query");
    query.AddTag("first");
    query.AddTagNS("item", "jabber:iq:roster");
    query.AddTagNS("item", "other");
    // With no xmlns of its own, query answers with the first one found among its children: first
    // has none, so the item after it supplies jabber:iq:roster.
    EXPECT_EQ(query.Namespace(false), "jabber:iq:roster");
    query.SetAttribute("xmlns", "own");
    EXPECT_EQ(query.Namespace(false), "jabber:iq:roster"); // cached for the element's life

    mixed.ClearCData();
    EXPECT_EQ(mixed.ChildCount(), 1);
    mixed.RemoveTag(body);
    EXPECT_EQ(mixed.ChildCount(), 0);
}

TEST(XmlTag, CopiesAndParentLinks) {
    TXMLTag src("iq");
    src.SetAttribute("id", "1");
    TXMLTag *q = src.AddTagNS("query", "ns");
    q->AddBasicTag("item", "x");
    src.SetXMLBuff("<raw/>");
    EXPECT_EQ(q->Parent(), &src);

    TXMLTag copy(&src);
    // The loss applies to the children too, so the copied query has no xmlns either. The raw
    // buffer is copied and written unescaped after the children.
    EXPECT_EQ(copy.XML(), "<iq><query><item>x</item></query><raw/></iq>"); // attributes are not copied
    // Copied children must point into the new tree at every depth; a link left on src would dangle
    // once src is gone.
    EXPECT_EQ(copy.GetFirstTag("query")->Parent(), &copy);
    EXPECT_EQ(copy.GetFirstTag("query")->GetFirstTag("item")->Parent(), copy.GetFirstTag("query"));

    auto moved = std::make_unique<TXMLTag>("moved");
    TXMLTag *m = copy.AddTag(std::move(moved));
    EXPECT_EQ(m->Parent(), &copy);
}

struct ParseCase {
    const char *name;
    QByteArray input;
    QList<QByteArray> roots;
};

class XmlParser : public ::testing::TestWithParam<ParseCase> {};

TEST_P(XmlParser, QueuesRoots) {
    EXPECT_EQ(ParseAll(GetParam().input), GetParam().roots) << GetParam().name;
}

// Expected text is what XML() writes, so it can differ from the input in quotes, attribute order
// and escaping. An end tag closes the innermost open element whatever it is called: in that case x
// closes b, u then lands in a, and y closes a. An entity inside CDATA is literal text, so its
// ampersand is escaped once more on output. A root still open when the input ends is dropped,
// while roots finished before it are kept.
INSTANTIATE_TEST_SUITE_P(
    Rules, XmlParser,
    ::testing::Values(
        ParseCase{"two roots in order", "<a x='1'><b/>text</a><c/>", {"<a x=\"1\"><b/>text</a>", "<c/>"}},
        ParseCase{"stream header then features",
                  "<?xml version='1.0'?><stream:stream from='localhost' id='s1' xmlns='jabber:client' "
                  "xmlns:stream='http://etherx.jabber.org/streams' version='1.0'>"
                  "<stream:features><starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'><required/></starttls>"
                  "</stream:features>",
                  {"<stream:stream from=\"localhost\" id=\"s1\" version=\"1.0\" xmlns=\"jabber:client\" "
                   "xmlns:stream=\"http://etherx.jabber.org/streams\"/>",
                   "<stream:features><starttls xmlns=\"urn:ietf:params:xml:ns:xmpp-tls\"><required/></starttls>"
                   "</stream:features>"}},
        ParseCase{"open at the end", "<message><body>hi", {}}, ParseCase{"cut-off start tag", "<a/><b x='1", {"<a/>"}},
        ParseCase{"cut-off end tag", "<a>t</a", {}},
        ParseCase{"end tag name not compared", "<a><b>t</x>u</y><c/>", {"<a><b>t</b>u</a>", "<c/>"}},
        ParseCase{"stray end tag ignored", "</a><b/>", {"<b/>"}},
        ParseCase{"whitespace text and outside text dropped", "junk <a> \r\n <b/>\t</a> more", {"<a><b/></a>"}},
        ParseCase{"entities and references resolved",
                  "<a v='&lt;&amp;&#65;'>&lt;x&gt; &amp;&apos;&quot; &#x263A; &#233;</a>",
                  {"<a v=\"&lt;&amp;A\">&lt;x&gt; &amp;&apos;&quot; \xE2\x98\xBA \xC3\xA9</a>"}},
        ParseCase{"unknown entities kept", "<a>&nope; &#0; & ;</a>", {"<a>&amp;nope; &amp;#0; &amp; ;</a>"}},
        ParseCase{"cdata inner text", "<a><![CDATA[<b>&amp;</b>]]></a>", {"<a>&lt;b&gt;&amp;amp;&lt;/b&gt;</a>"}},
        ParseCase{"comments, declarations and doctype skipped",
                  "<!DOCTYPE a [<!ENTITY e 'boom'>]><!-- c --><a>&e;</a>",
                  {"<a>&amp;e;</a>"}},
        ParseCase{"gt inside an attribute value", "<a v='1>2' w=\"x\" flag/>", {"<a v=\"1&gt;2\" w=\"x\"/>"}},
        ParseCase{"repeated attribute takes the last value", "<a v='1' v='2'/>", {"<a v=\"2\"/>"}},
        ParseCase{"stray less-than in text", "<a>1 < 2</a>", {"<a>1 &lt; 2</a>"}},
        ParseCase{"three stanzas in one input",
                  "<presence from='a'/><presence from='b'/><presence from='c'/>",
                  {"<presence from=\"a\"/>", "<presence from=\"b\"/>", "<presence from=\"c\"/>"}}),
    [](const auto &info) {
        std::string n = info.param.name;
        // GoogleTest accepts just letters, digits and underscores here, so "two roots in order"
        // becomes two_roots_in_order. The cast matters because isalnum is undefined for negative
        // char values other than EOF.
        for (char &c : n)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

TEST(XmlParserQueue, RootsAreOwnedByTheCallerAndNothingCarriesOver) {
    TXMLTagParser parser;
    parser.ParseString("<a><b>", "stream:stream");
    // The second call starts with nothing open, so its two end tags are stray and c becomes a
    // root, not a child of a.
    parser.ParseString("</b></a><c/>", "stream:stream");
    ASSERT_EQ(parser.Count(), 1); // the first call's open element is gone
    auto c = parser.PopTag();
    EXPECT_EQ(c->XML(), "<c/>");
    EXPECT_EQ(c->Parent(), nullptr);
    EXPECT_EQ(parser.PopTag(), nullptr);

    // The stream element never closes here, yet it is queued, and iq becomes a root beside it, not
    // its child.
    parser.ParseString("<stream:stream id='x'><iq id='1'><query xmlns='q'/></iq>", "stream:stream");
    ASSERT_EQ(parser.Count(), 2);
    EXPECT_EQ(parser.PopTag()->GetAttribute("id"), "x");
    auto iq = parser.PopTag();
    EXPECT_EQ(iq->Name(), "iq");
    EXPECT_EQ(iq->GetFirstTag("query")->Parent(), iq.get());
    EXPECT_EQ(iq->GetFirstTag("query")->Namespace(), "q");
    parser.ParseString("<x/><y/>", "stream:stream");
    parser.Clear();
    EXPECT_EQ(parser.Count(), 0);
}

TEST(XmlParserQueue, HostileInputIsBounded) {
    TXMLTagParser parser;
    // A megabyte of text in an element that never closes.
    parser.ParseString("<message><body>" + QByteArray(1 << 20, 'x'), "stream:stream");
    EXPECT_EQ(parser.Count(), 0);

    // Nesting far deeper than any stanza: the deep part is dropped, the
    // element still closes, and what follows is read.
    const int depth = 100000;
    QByteArray deep;
    for (int i = 0; i < depth; ++i)
        deep += "<d>";
    deep += "inner";
    for (int i = 0; i < depth; ++i)
        deep += "</d>";
    parser.ParseString(deep + "<after/>", "stream:stream");
    ASSERT_EQ(parser.Count(), 2);
    auto root = parser.PopTag();
    // Counting starts at 1 for the root, and each step goes one d deeper until GetFirstTag returns
    // null.
    int levels = 1;
    for (TXMLTag *t = root.get(); (t = t->GetFirstTag("d"));)
        ++levels;
    EXPECT_EQ(levels, TXMLTagParser::MaxDepth);
    EXPECT_EQ(parser.PopTag()->Name(), "after");

    // Many ampersands, attributes and unclosed markup stay linear and safe.
    QByteArray attrs = "<a";
    // The names a0 to a49999 all differ, so none overwrites another and the count below must be
    // exact.
    for (int i = 0; i < 50000; ++i)
        attrs += " a" + QByteArray::number(i) + "='&&&&'";
    parser.ParseString(attrs + "/>" + QByteArray(200000, '&') + "<!--" + QByteArray(1000, '-'), "stream:stream");
    ASSERT_EQ(parser.Count(), 1);
    EXPECT_EQ(parser.PopTag()->Attributes().size(), 50000u);

    // Each input stops inside a piece of markup, and the same parser takes them in turn, so none
    // may leave a root behind.
    for (const QByteArray &junk : {QByteArray("<"), QByteArray("<a"), QByteArray("<a b"), QByteArray("<a b="),
                                   QByteArray("<a b='"), QByteArray("<![CDATA[x"), QByteArray("<!DOCTYPE [")}) {
        parser.ParseString(junk, "stream:stream");
        EXPECT_EQ(parser.Count(), 0) << junk.constData();
    }
}
