// Whether two user names are one user, as the chat servers and the central
// server decide it.
#include "platform/AccountNames.h"
#include "support/QtPrint.h"

#include <gtest/gtest.h>

TEST(ChatNames, CaseAndCompatibilityFormsAreOneNameOtherNamesAreNot) {
    struct {
        QString a, b;
        bool same;
    } rows[] = {
        {"Red", "red", true},
        {"RED", "rEd", true},
        {"ΟΔΥΣΣΕΥΣ", "οδυσσευς", true}, // final sigma too
        {"Ｒｅｄ", "red", true},        // full-width letters
        {"ÅSA",
         QString::fromUtf8("a\xCC\x8A"
                           "sa"),
         true}, // composed or not
        {"Red", "Red ", false},
        {"Red", "Rod", false},
        {"red1", "red", false},
        // Letters that only look alike, or fold only in some languages, stay
        // apart: two accounts must never read as one.
        {"ıred", "ired", false},
        {"Red", "Ред", false},
        {"", "", true},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(SameChatName(r.a, r.b), r.same) << r.a.toStdString() << " / " << r.b.toStdString();
        EXPECT_EQ(SameChatName(r.b, r.a), r.same);
        EXPECT_EQ(ChatNameKey(r.a) == ChatNameKey(r.b), r.same);
        // The byte form, as the central server reads names, agrees.
        EXPECT_EQ(ChatNameKey(r.a.toUtf8()) == ChatNameKey(r.b.toUtf8()), r.same);
    }
    EXPECT_EQ(ChatNameKey(QByteArray("Red")), "red");
    EXPECT_EQ(ChatNameKey(QString("Red")), "red");
    // Bytes that are no UTF-8 are a name of their own.
    EXPECT_EQ(ChatNameKey(QByteArray("R\xff"
                                     "d")),
              QByteArray("R\xff"
                         "d"));
}

TEST(ChatNames, AnAccountIsItsNameAndDomainInAnyCaseNeverItsResource) {
    struct {
        QString a, b;
        bool same;
    } rows[] = {
        {"red@chat.example", "red@chat.example", true},
        {"Red@chat.example", "red@chat.example", true},
        {"red@CHAT.Example", "RED@chat.example", true},
        {"red@chat.example/Home", "Red@chat.example/Work", true},
        {"red@chat.example/Home", "red@chat.example", true},
        {"red@other.example", "red@chat.example", false},
        {"red@chat.example.evil", "red@chat.example", false},
        {"blue@chat.example", "red@chat.example", false},
        {"chat.example/red@chat.example", "red@chat.example", false},
        {"red", "red", false},
        {"@chat.example", "@chat.example", false},
        {"red@", "red@", false},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(SameChatAccount(r.a, r.b), r.same) << r.a.toStdString() << " / " << r.b.toStdString();
        EXPECT_EQ(SameChatAccount(r.b, r.a), r.same);
    }
}

TEST(IrcNames, LettersAndTheFourBracketPairsCompareWithoutCase) {
    struct {
        QString a, b;
        bool same;
    } rows[] = {
        {"Red", "rED", true},   {"[Red]", "{red}", true},  {"a\\b", "A|B", true}, {"x~", "X^", true},
        {"Red", "Red_", false}, {"[Red]", "(red)", false}, {"a-b", "a_b", false}, {"", "", true},
    };
    for (const auto &r : rows)
        EXPECT_EQ(SameIrcName(r.a, r.b), r.same) << r.a.toStdString() << " / " << r.b.toStdString();
}
