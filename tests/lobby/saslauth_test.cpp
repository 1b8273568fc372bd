/*
 * Checks the client side of the SASL mechanisms PLAIN, CRAM-MD5 and DIGEST-MD5, and the name=value
 * parser used on their texts. Where the inputs are fixed, the whole answer is compared. Where a
 * random client nonce goes in, the answer is decoded with that same parser and its directives are
 * looked at singly, so a parser error can also show up in the digest tests.
 */
#include "lobby/xmpp/saslauth.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Takes the place of the random source in SASLDigestMD5. It returns the bytes 0, 1, 2 and so on,
// so the client nonce, and with it the whole response, is the same on each run.
QByteArray Counting(int size) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char(i);
    return b;
}

// The directives of a decoded DIGEST-MD5 response.
TNameValues Directives(const QByteArray &base64) {
    TNameValues d;
    ParseNameValues(d, QByteArray::fromBase64(base64));
    return d;
}

bool IsLowerHex32(const QByteArray &s) {
    // An MD5 digest is 16 bytes, hence 32 hex digits. The anchors keep a longer text from passing
    // on a part of it.
    return QRegularExpression("^[0-9a-f]{32}$").match(QString::fromLatin1(s)).hasMatch();
}

} // namespace

TEST(SaslPlain, MatchesRfc4616) {
    EXPECT_EQ(SASLPlain("tim", "tanstaaftanstaaf"), "AHRpbQB0YW5zdGFhZnRhbnN0YWFm");
    // PLAIN puts a zero byte before the user and another before the password: 1 + 3 + 1 + 3 = 8
    // bytes. The size must be given, because a C string would end at the leading zero.
    EXPECT_EQ(QByteArray::fromBase64(SASLPlain("a@b", "p w")), QByteArray("\0a@b\0p w", 8));
}

TEST(SaslCramMD5, MatchesRfc2195) {
    EXPECT_EQ(SASLCramMD5("PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+", "tim", "tanstaaftanstaaf"),
              "dGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw");
}

TEST(SaslDigestMD5, KnownAnswerWithInjectedNonce) {
    // Challenge: realm, nonce, qop, charset and algorithm directives.
    const QByteArray challenge =
        "cmVhbG09ImV4YW1wbGUub3JnIixub25jZT0iT0E2TUc5dEVRR20yaGgiLHFvcD0iYXV0aCIsY2hhcnNldD11dG"
        "YtOCxhbGdvcml0aG09bWQ1LXNlc3M=";
    // Receives the value the server has to send back as rspauth, worked out in the same call as
    // the response.
    QByteArray proof;
    const QByteArray response =
        SASLDigestMD5(challenge, "alice@example.org", "secret", "example.org", Counting, &proof);
    // Computed independently (Python's hashlib) from the same inputs.
    EXPECT_EQ(QByteArray::fromBase64(response),
              "username=\"alice@example.org\",realm=\"example.org\",nonce=\"OA6MG9tEQGm2hh\","
              "cnonce=\"fe04f27d5f61ec41c297edc1f7c7c63f\",nc=00000001,qop=auth,digest-uri=\"xmpp/example.org\","
              "response=5c80f85fa71f142a944904a0ba93944b,charset=utf-8");
    // The proof a server that knows the password sends back (rspauth).
    EXPECT_EQ(proof, "4220d787276cc35f3fa44c76e442a8cf");
}

TEST(SaslDigestMD5, RealmNonceAndFreshClientNonce) {
    const QByteArray noRealm = QByteArray("nonce=\"abc\",qop=\"auth\"").toBase64();
    EXPECT_EQ(Directives(SASLDigestMD5(noRealm, "u", "p", "chat.host")).Value("realm"), "chat.host");
    const QByteArray emptyRealm = QByteArray("realm=\"\",nonce=\"abc\"").toBase64();
    const TNameValues e = Directives(SASLDigestMD5(emptyRealm, "u", "p", "chat.host"));
    EXPECT_TRUE(e.Contains("realm"));
    // A realm that is present but empty is sent back empty. The host steps in only when the
    // challenge has no realm at all, as in the first case.
    EXPECT_EQ(e.Value("realm"), "");
    const QByteArray nonceLast = QByteArray("realm=\"r\",nonce=\"last\"").toBase64();
    EXPECT_EQ(Directives(SASLDigestMD5(nonceLast, "u", "p", "h")).Value("nonce"), "last");

    // Two calls with the same challenge: fresh client nonces, fresh answers.
    const TNameValues a = Directives(SASLDigestMD5(noRealm, "u", "p", "h"));
    const TNameValues b = Directives(SASLDigestMD5(noRealm, "u", "p", "h"));
    // The response is a hash over the client nonce among other things, so a new nonce must change
    // both values.
    EXPECT_NE(a.Value("cnonce"), b.Value("cnonce"));
    EXPECT_NE(a.Value("response"), b.Value("response"));
    for (const TNameValues *d : {&a, &b}) {
        EXPECT_TRUE(IsLowerHex32(d->Value("cnonce")));
        EXPECT_TRUE(IsLowerHex32(d->Value("response")));
        EXPECT_EQ(d->Value("nc"), "00000001");
        EXPECT_EQ(d->Value("qop"), "auth");
    }
    // Nothing the server sends makes it fail.
    EXPECT_FALSE(SASLDigestMD5("", "u", "p", "h").isEmpty());
    EXPECT_FALSE(SASLDigestMD5("%%%not base64", "u", "p", "h").isEmpty());
}

TEST(SaslDirectives, ParsesChallengeText) {
    struct Row {
        QByteArray text;
        QList<std::pair<QByteArray, QByteArray>> expected;
        // Compared with Count(), so that an entry the expected list does not name fails the row
        // too.
        int count;
    };
    // A comma inside quotes does not split, and names are matched without regard to case, so the
    // later nonce replaces NONCE and one entry is left. The first = ends the name, which keeps
    // YWJj== whole. Blanks stay in the name (" realm ") but are dropped before a quoted value. A
    // backslash escapes nothing, an unclosed quote runs to the end of the text, and a word without
    // = adds no entry.
    const QList<Row> rows = {
        {"realm=\"a,b\",nonce=\"n\"", {{"realm", "a,b"}, {"nonce", "n"}}, 2},
        {"nonce=plain,qop=\"auth\",charset=utf-8", {{"nonce", "plain"}, {"QOP", "auth"}, {"charset", "utf-8"}}, 3},
        {"nonce=last", {{"nonce", "last"}}, 1},
        {"realm=\"\",", {{"realm", ""}}, 1},
        {"NONCE=\"x\",nonce=\"y\"", {{"nonce", "y"}}, 1},
        {" realm = \"r\"", {{" realm ", "r"}}, 1},
        {"nonce=YWJj==,x=\"\\\"", {{"nonce", "YWJj=="}, {"x", "\\"}}, 2},
        {"nonce=\"unclosed", {{"nonce", "unclosed"}}, 1},
        {"", {}, 0},
        {"novalue,,", {}, 0},
    };
    for (const Row &row : rows) {
        TNameValues d;
        ParseNameValues(d, row.text);
        EXPECT_EQ(d.Count(), row.count) << row.text.constData();
        for (const auto &[name, value] : row.expected) {
            EXPECT_TRUE(d.Contains(name)) << row.text.constData() << " " << name.constData();
            EXPECT_EQ(d.Value(name), value) << row.text.constData();
        }
    }
}

TEST(SaslRandom, SizesAndFreshness) {
    EXPECT_EQ(MyRandom(0).size(), 0);
    EXPECT_EQ(MyRandom(64).size(), 64);
    EXPECT_NE(MyRandom(16), MyRandom(16));
    EXPECT_EQ(Min(3, 5), 3);
    EXPECT_EQ(Min(5, 3), 3);
}
