// IRC lines: line ends, reassembly across chunks with its bounds, the split
// of a line into its parts, nicknames a server takes, pane text.
#include "lobby/irc/IrcLine.h"

#include <gtest/gtest.h>

// SeparateByEnding cuts its argument in place down to the first line with its CR LF and returns
// what followed. Without a line end the argument keeps everything and the result is empty, so a
// caller must look at the ending to tell a whole line from a partial one.
TEST(IrcLine, SeparateByEndingAndCleanEnding) {
    struct Row {
        QByteArray in, kept, rest;
    } rows[] = {
        {"a\r\nb", "a\r\n", "b"}, {"a\r\n", "a\r\n", ""}, {"a\r\nbc\r\n", "a\r\n", "bc\r\n"},
        {"no end", "no end", ""}, {"", "", ""},           {"\r\n\r\n", "\r\n", "\r\n"},
    };
    for (const Row &r : rows) {
        // The call changes its argument, so it works on a copy and r.in stays whole for the
        // failure text.
        QByteArray s = r.in;
        EXPECT_EQ(SeparateByEnding(s), r.rest) << r.in.toStdString();
        EXPECT_EQ(s, r.kept) << r.in.toStdString();
    }
    // CR and LF are stripped from the end in whatever order they stand, while a CR inside the text
    // stays.
    EXPECT_EQ(CleanEnding("abc\r\n\n\r"), "abc");
    EXPECT_EQ(CleanEnding("\r\n\r\n"), "");
    EXPECT_EQ(CleanEnding("a\rb\r\n"), "a\rb");
}

TEST(IrcLine, ChunksAreCutIntoWholeLines) {
    TIrcLineBuffer b;
    // A line cut by the transport waits for its rest.
    EXPECT_EQ(b.Feed("PING :a\r\n:x PRIV"), QList<QByteArray>({"PING :a"}));
    // A CR alone does not end the line. It is held with the text until the LF comes in the next
    // chunk.
    EXPECT_EQ(b.Feed("MSG #c :hi\r"), QList<QByteArray>());
    EXPECT_EQ(b.Feed("\n"), QList<QByteArray>({":x PRIVMSG #c :hi"}));
    // One more character after the last line end stays for the next chunk.
    EXPECT_EQ(b.Feed("one\r\nt"), QList<QByteArray>({"one"}));
    // The held "t" joins "wo" to give "two". The empty line after it is swallowed, and a bare LF
    // is enough to end "three".
    EXPECT_EQ(b.Feed("wo\r\n\r\nthree\n"), QList<QByteArray>({"two", "three"}));
    // Empty lines are not counted as dropped.
    EXPECT_EQ(b.Dropped(), 0);
}

TEST(IrcLine, OverlongLinesAreDroppedWhole) {
    TIrcLineBuffer b;
    // The head is 15 bytes, so the line is 510 and reaches 512 with CR LF, the longest that
    // passes.
    const QByteArray fits = ":a PRIVMSG #c :" + QByteArray(510 - 15, 'x');
    ASSERT_EQ(fits.size(), 510);
    EXPECT_EQ(b.Feed(fits + "\r\n"), QList<QByteArray>({fits}));
    // 513 bytes with the line end: over the limit.
    EXPECT_EQ(b.Feed(fits + "y\r\nnext\r\n"), QList<QByteArray>({"next"}));
    EXPECT_EQ(b.Dropped(), 1);
    // A chunk without a line end growing past the bound is dropped, and the
    // rest of that line when its end comes.
    EXPECT_TRUE(b.Feed(QByteArray(400, 'a')).isEmpty());
    // 400 + 400 bytes pass the bound with no line end in sight, so the buffer discards from here
    // until one arrives.
    EXPECT_TRUE(b.Feed(QByteArray(400, 'b')).isEmpty());
    EXPECT_TRUE(b.Feed(QByteArray(100000, 'c')).isEmpty());
    // "tail" still belongs to the discarded line. Only what follows its line end is read again.
    EXPECT_EQ(b.Feed("tail\r\nafter\r\n"), QList<QByteArray>({"after"}));
    // One for the 513-byte line and one for the endless one, which counts once although it came in
    // four chunks.
    EXPECT_EQ(b.Dropped(), 2);
}

// The nick is the prefix up to "!", the command is put in upper case, and the first parameter
// starting with a colon takes the rest of the line, later colons included. HasTrailing tells an
// empty trailing text, as in ":a B :", from none. A line without a command is not valid.
TEST(IrcLine, ParsesPrefixCommandParametersAndTrailingText) {
    struct Row {
        QByteArray line, prefix, nick, command;
        QList<QByteArray> params;
        QByteArray trailing;
        bool hasTrailing, valid;
    } rows[] = {
        {"PING :abc", "", "", "PING", {}, "abc", true, true},
        {"PING abc", "", "", "PING", {"abc"}, "", false, true},
        {":srv PING :tok", "srv", "srv", "PING", {}, "tok", true, true},
        {":bob!u@h PRIVMSG #c :hi there", "bob!u@h", "bob", "PRIVMSG", {"#c"}, "hi there", true, true},
        {":bob!u@h privmsg alice :x :y", "bob!u@h", "bob", "PRIVMSG", {"alice"}, "x :y", true, true},
        {":irc 353 me = #c :@a +b c", "irc", "irc", "353", {"me", "=", "#c"}, "@a +b c", true, true},
        {":irc 433 * bob :Nickname already in use",
         "irc",
         "irc",
         "433",
         {"*", "bob"},
         "Nickname already in use",
         true,
         true},
        {":op!u@h KICK #c bob :go", "op!u@h", "op", "KICK", {"#c", "bob"}, "go", true, true},
        {"  :a   JOIN   #c  ", "a", "a", "JOIN", {"#c"}, "", false, true},
        {":onlyprefix", "onlyprefix", "onlyprefix", "", {}, "", false, false},
        {"", "", "", "", {}, "", false, false},
        {":a B :", "a", "a", "B", {}, "", true, true},
    };
    for (const Row &r : rows) {
        const TIrcMessage m = ParseIrcMessage(r.line);
        // The checks below carry no message of their own, so the trace names the failing row.
        SCOPED_TRACE(r.line.toStdString());
        EXPECT_EQ(m.Prefix, r.prefix);
        EXPECT_EQ(m.Nick(), r.nick);
        EXPECT_EQ(m.Command, r.command);
        EXPECT_EQ(m.Params, r.params);
        EXPECT_EQ(m.Trailing, r.trailing);
        EXPECT_EQ(m.HasTrailing, r.hasTrailing);
        EXPECT_EQ(m.Valid, r.valid);
    }
    EXPECT_TRUE(ParseIrcMessage(":s 001 me :hi").IsNumeric());
    // Three characters are not enough; each must be a digit.
    EXPECT_FALSE(ParseIrcMessage(":s 01a me :hi").IsNumeric());
}

// A space becomes an underscore, other characters a nickname can't hold are left out, and a
// leading digit or hyphen gets an underscore before it. If nothing is left, the name is "Player".
TEST(IrcLine, NicknamesAreMadeValidWithinTheServersLength) {
    struct Row {
        QString name;
        int max;
        QString nick;
    } rows[] = {
        {"bob", 9, "bob"},
        {"Ann Marie", 9, "Ann_Marie"},
        {"evil\r\nQUIT", 30, "evilQUIT"},
        {"Maximilian", 9, "Maximilia"},
        {"9lives", 9, "_9lives"},
        {"-dash", 9, "_-dash"},
        {"Jörg", 9, "Jrg"},
        {"", 9, "Player"},
        {"\r\n", 9, "Player"},
        {"a[b]{c}|d^e`f", 20, "a[b]{c}|d^e`f"},
        {"x,y:z!w@v", 20, "xyzwv"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(ValidNick(r.name, r.max), r.nick) << r.name.toStdString();
    // The number stays whole and the name gives way: 9 - 3 leaves six characters, "Maximi", before
    // 998.
    EXPECT_EQ(NumberedNick("Maximilian", 998, 9), "Maximi998");
    EXPECT_EQ(NumberedNick("bob", 7, 9), "bob7");
    EXPECT_EQ(NumberedNick("Ann Marie", 12, 9), "Ann_Mar12");
}

TEST(IrcLine, DisplayedNamesAndPaneText) {
    EXPECT_EQ(DisplayedName("@alice"), "alice");
    EXPECT_EQ(DisplayedName("+bob"), "bob");
    EXPECT_EQ(DisplayedName("@%&~+x"), "x");
    EXPECT_EQ(DisplayedName("+@x"), "@x"); // each mark only in its turn
    EXPECT_EQ(DisplayedName("carol"), "carol");
    // The literal is split because a hex escape takes every hex digit after it, and the A and C of
    // ACTION would be read as part of it.
    EXPECT_EQ(PaneText("\x01"
                       "ACTION waves\x01"),
              "ACTION waves");
    EXPECT_EQ(PaneText("a\x03"
                       "4red\x0f b\r\n"),
              "a4red b");
    // Markup passes through unchanged; PaneText removes control characters and does not escape.
    EXPECT_EQ(PaneText("<b>&amp;</b>"), "<b>&amp;</b>");
}
