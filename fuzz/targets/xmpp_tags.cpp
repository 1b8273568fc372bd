// The chat client's tag parser fed what a server sends, cut into chunks of
// random lengths as the transport delivers them.
#include "FuzzApp.h"
#include "lobby/xmpp/xmltag.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2)
        return 0;
    const uint8_t a = data[0], b = data[1];
    const QByteArray text = fuzz::bytes(data + 2, size - 2);
    TXMLTagParser parser;
    qsizetype at = 0;
    int turn = 0;
    while (at < text.size()) {
        // Chunk lengths cycle through two values the input chooses.
        const qsizetype len = qsizetype(((turn++ & 1) ? a : b) % 97) + 1;
        try {
            parser.ParseString(text.mid(at, len), "stream:stream");
        } catch (const EXMLStream &) {
        }
        at += len;
        while (std::unique_ptr<TXMLTag> tag = parser.PopTag()) {
            tag->XML();
            tag->Namespace(true);
            tag->GetAttribute("type");
            tag->GetBasicText("body");
            tag->Data();
            const TXMLTagList children = tag->ChildTags();
            for (int i = 0; i < children.Count(); ++i)
                children.GetTag(i)->GetAttribute("xmlns");
        }
    }
    return 0;
}
