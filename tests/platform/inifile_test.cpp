/*
 * Pins down how TIniFile reads and writes settings files: lookups that fall back to a default,
 * writes that reach the disk at once, and the sorting of lines into kinds. The tests put exact
 * bytes into a temporary folder, go through a plain TIniFile or a Snapshot() of it, and compare
 * the answers or the bytes left behind. A plain object sees what others have written to the same
 * path since, while a snapshot keeps answering from its own reading, updated by its own writes.
 * Several tests set the two against each other.
 */
#include "platform/IniFile.h"
#include "support/TempFolder.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(IniFile, ReadsWithDefaultsAndIgnoresCase) {
    TempFolder t;
    const QString file = t.write("Tessarolde.ini", "[Settings]\r\nName=Alice\r\nWidth=800\r\nEmpty=\r\n"
                                                   "Flag=-1\r\n\r\n[Star Trek]\r\nTabletopSet=Nebula, Blue\r\n");
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("settings", "NAME", "x"), "Alice");
    EXPECT_EQ(ini.ReadString("Settings", "Missing", "dflt"), "dflt");
    // A key that is there without a value counts as present, so the default is not used.
    EXPECT_EQ(ini.ReadString("Settings", "Empty", "dflt"), "");
    EXPECT_EQ(ini.ReadInteger("Settings", "Width", 640), 800);
    // "Alice" is not a number, so the integer read falls back to its default.
    EXPECT_EQ(ini.ReadInteger("Settings", "Name", 640), 640);
    // -1 is read as true, although WriteBool itself stores 1.
    EXPECT_TRUE(ini.ReadBool("Settings", "Flag", false));
    // The value is taken whole; a comma does not split it into a list, as it would with QSettings.
    EXPECT_EQ(ini.ReadString("star trek", "TabletopSet", ""), "Nebula, Blue");
    EXPECT_EQ(ini.ReadString("Nowhere", "Name", "d"), "d");
}

TEST(IniFile, ValuesSurviveWriteAndRead) {
    TempFolder t;
    // The folder sub/ does not exist yet; the first write has to make it.
    TIniFile ini(t.path() + "sub/x.ini");
    // Each value holds something a simple reader may lose: further equals signs, a comma, quotes,
    // letters outside ASCII, nothing at all, and a leading blank.
    const QStringList values = {"a=b=c", "one, two", "\"quoted\"", "Zoë ✓", "", " lead"};
    int i = 0;
    for (const QString &v : values)
        ASSERT_TRUE(ini.WriteString("Star Trek", QString("K%1").arg(i++), v));
    i = 0;
    for (const QString &v : values)
        EXPECT_EQ(ini.ReadString("Star Trek", QString("K%1").arg(i++), "?"), v);
    // The key was first written as K0. A write as k0 has to replace that entry, not add one, which
    // is why the section still holds six keys below.
    ini.WriteString("Star Trek", "k0", "replaced");
    EXPECT_EQ(ini.ReadString("Star Trek", "K0", "?"), "replaced");
    EXPECT_EQ(ini.ReadSection("Star Trek").size(), values.size());
    ini.WriteBool("Settings", "MuteSounds", true);
    EXPECT_EQ(ini.ReadString("Settings", "MuteSounds", ""), "1");
    EXPECT_TRUE(ini.ReadBool("Settings", "MuteSounds", false));
    // A line break inside a value would begin a new line in the file and be read as something
    // else, so it is stored as a blank.
    ini.WriteString("Settings", "Multi", "line\nbreak");
    EXPECT_EQ(ini.ReadString("Settings", "Multi", ""), "line break");
    // Sections are listed in the order they were first written, not by the alphabet.
    EXPECT_EQ(ini.ReadSections(), QStringList({"Star Trek", "Settings"}));
}

TEST(IniFile, MissingFileGivesDefaults) {
    // The folder is missing as well as the file; reads treat both as an empty file.
    TIniFile ini("/nonexistent/folder/none.ini");
    EXPECT_EQ(ini.ReadString("S", "K", "d"), "d");
    EXPECT_EQ(ini.ReadInteger("S", "K", 7), 7);
    EXPECT_FALSE(ini.SectionExists("S"));
}

TEST(IniFile, SnapshotReadsTheFileOnceAndWritesThrough) {
    TempFolder t;
    const QString file = t.write("x.ini", "[Settings]\nName=Alice\nWidth=800\n");
    // The object the snapshot is taken from is gone after this statement, so the snapshot must not
    // depend on it.
    const TIniFile snapshot = TIniFile(file).Snapshot();
    // Another writer changes the file: the snapshot still answers as it was,
    // a plain reader sees the change.
    TIniFile(file).WriteString("Settings", "Name", "Bob");
    EXPECT_EQ(snapshot.ReadString("Settings", "Name", ""), "Alice");
    EXPECT_EQ(snapshot.ReadInteger("Settings", "Width", 0), 800);
    EXPECT_EQ(TIniFile(file).ReadString("Settings", "Name", ""), "Bob");

    // A write through the snapshot starts from the file, keeps the other
    // writer's change and is seen by the snapshot's own reads.
    TIniFile writer = TIniFile(file).Snapshot();
    ASSERT_TRUE(writer.WriteInteger("Settings", "Width", 900));
    EXPECT_EQ(writer.ReadInteger("Settings", "Width", 0), 900);
    EXPECT_EQ(TIniFile(file).ReadString("Settings", "Name", ""), "Bob");
    // Only the Width line differs from the file as Bob's writer left it; section and order stay.
    EXPECT_EQ(t.read("x.ini"), "[Settings]\nName=Bob\nWidth=900\n");
}

TEST(IniFile, WritingTheSameValueLeavesTheFileAlone) {
    TempFolder t;
    // Line ends and a byte-order mark a rewrite would change.
    const QByteArray original = "\xEF\xBB\xBF[Settings]\r\nDisplayCardWidth=208\r\n";
    const QString file = t.write("x.ini", original);
    TIniFile ini(file);
    // Not private yet: written all the same, and private from then on.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ReadOther);
    // The value is the same, but group and others can read the file, so it is written anyway. That
    // drops the byte-order mark, turns the line ends into plain newlines and keeps the key as the
    // file spells it.
    EXPECT_TRUE(ini.WriteInteger("settings", "displaycardwidth", 208));
    EXPECT_EQ(t.read("x.ini"), "[Settings]\nDisplayCardWidth=208\n");
    EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    t.write("x.ini", original);
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Now both hold, the same value and a private file, so nothing is written, and the call still
    // reports success.
    EXPECT_TRUE(ini.WriteInteger("settings", "displaycardwidth", 208));
    EXPECT_EQ(t.read("x.ini"), original);
    EXPECT_TRUE(ini.WriteInteger("Settings", "DisplayCardWidth", 209));
    EXPECT_EQ(t.read("x.ini"), "[Settings]\nDisplayCardWidth=209\n");
    // Unwritable: the same value still reports the failure.
    QFile::setPermissions(file, QFileDevice::ReadOwner);
    // A privileged user may write in spite of the permissions, so the failure is only expected
    // where the file really is unwritable.
    if (!QFileInfo(file).isWritable())
        EXPECT_FALSE(ini.WriteInteger("Settings", "DisplayCardWidth", 209));
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A snapshot answers every read as the file itself does.
TEST(IniFile, SnapshotAnswersAsTheFile) {
    TempFolder t;
    // The odd cases are an entry before any section, a comment that looks like an entry, a
    // repeated key, a section that returns in other letters, blanks round a value, and a section
    // without a name.
    const QString file = t.write("x.ini", "Loose=1\n[Settings]\nName=Alice\n; Name=Comment\nname=Second\n"
                                          "[Other]\nName=Bob\n[settings]\nWidth= 800 \nName=Third\n[]\nEmpty=e\n");
    const TIniFile plain(file);
    const TIniFile snapshot = plain.Snapshot();
    const struct {
        const char *section, *key;
    } rows[] = {{"Settings", "Name"},  {"SETTINGS", "name"},  {"Other", "Name"}, {"Settings", "Width"},
                {"Settings", "Loose"}, {"", "Loose"},         {"", "Empty"},     {"Settings", "Missing"},
                {"Nowhere", "Name"},   {"Settings", "; Name"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.section) + "/" + r.key);
        EXPECT_EQ(snapshot.ReadString(r.section, r.key, "dflt"), plain.ReadString(r.section, r.key, "dflt"));
        EXPECT_EQ(snapshot.ValueExists(r.section, r.key), plain.ValueExists(r.section, r.key));
    }
    // Fixed answers as well, since the loop alone would pass if both readers were wrong in the
    // same way. The first Name wins over Second and Third, and Width is found in the second
    // settings block, so the two blocks count as one section.
    EXPECT_EQ(snapshot.ReadString("Settings", "Name", ""), "Alice");
    EXPECT_EQ(snapshot.ReadInteger("Settings", "Width", 0), 800);
    EXPECT_EQ(snapshot.ReadSections(), plain.ReadSections());
    EXPECT_EQ(snapshot.ReadSection("Settings"), plain.ReadSection("Settings"));
}

TEST(IniFile, LinesAreTakenAsTheReaderTakesThem) {
    TempFolder t;
    const QString file = t.write("x.ini", "\xEF\xBB\xBF; note\r\nTop=1\r\n\r\n [A] \r\nk = v\r\nstray\r\n# hash\r\n");
    const QList<TIniLine> lines = TIniFile(file).Lines();
    // The line end after "# hash" does not open an eighth, empty line.
    ASSERT_EQ(lines.size(), 7);
    const TIniLine::Kind kinds[] = {TIniLine::CommentLine, TIniLine::EntryLine, TIniLine::BlankLine,
                                    TIniLine::SectionLine, TIniLine::EntryLine, TIniLine::OtherLine,
                                    TIniLine::CommentLine};
    for (int i = 0; i < 7; ++i) {
        // The byte-order mark does not hide the comment on the first line, and both ; and # begin
        // one. The blanks round [A] do not stop it from being a section.
        EXPECT_EQ(lines[i].LineKind, kinds[i]) << i;
        EXPECT_EQ(lines[i].Number, i + 1);
    }
    // An entry above the first section belongs to a section with an empty name.
    EXPECT_EQ(lines[1].Section, "");
    EXPECT_EQ(lines[3].Section, "A");
    EXPECT_EQ(lines[4].Section, "A");
    EXPECT_EQ(lines[4].Key, "k");
    EXPECT_EQ(lines[5].Text, "stray");
}
