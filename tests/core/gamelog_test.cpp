// The game log's bound: a long flood of commands keeps the log and its
// older part within the size set in the settings, and both read line by
// line as the log always did, the newest commands last.
#include "core/GameLog.h"
#include "core/Protocol.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "support/TempFolder.h"
#include "support/TwoTables.h"

#include <QFileInfo>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

qint64 fileSize(const TempFolder &folder, const QString &name) {
    return QFileInfo(folder.path() + name).size();
}

} // namespace

TEST(GameLogBound, RotatesAtHalfTheBoundAndBothPartsReadInOrder) {
    TempFolder folder;
    TGameLog log;
    log.MaxBytes = 64 * 1024;
    ASSERT_TRUE(log.Open(folder.path(), "8317"));
    EXPECT_EQ(log.OlderFileName(), folder.path() + "gamelog.old.txt");
    // Lines of every length up to a fifth of a part.
    int written = 0;
    for (int i = 0; i < 3000; ++i, ++written)
        ASSERT_TRUE(
            log.WriteLine(("Chat|Game|" + QString::number(i) + " " + QString(i % 4000 / 6, 'x') + "|").toUtf8()));
    log.Close();
    EXPECT_LE(fileSize(folder, "gamelog.txt"), log.MaxBytes / 2);
    EXPECT_LE(fileSize(folder, "gamelog.old.txt"), log.MaxBytes / 2);
    EXPECT_GT(fileSize(folder, "gamelog.old.txt"), log.MaxBytes / 4) << "a part is filled before it is rotated";
    // The older part runs straight on into the log: the numbers follow on.
    const QStringList older = GameLogLines(folder, "8317", "gamelog.old.txt");
    const QStringList newer = GameLogLines(folder);
    ASSERT_FALSE(older.isEmpty());
    ASSERT_FALSE(newer.isEmpty());
    const auto number = [](const QString &line) { return line.section('|', 2, 2).section(' ', 0, 0).toInt(); };
    QStringList both = older + newer;
    both.removeIf([](const QString &line) { return !line.startsWith("Chat|"); });
    for (int i = 1; i < both.size(); ++i)
        ASSERT_EQ(number(both[i]), number(both[i - 1]) + 1) << both[i].left(40).toStdString();
    EXPECT_EQ(number(both.last()), written - 1);
}

TEST(GameLogBound, ACommandFloodStaysWithinTheSettingAndClearingDropsTheOlderPart) {
    TempFolder folder;
    folder.write("Tessarolde.ini", "[Settings]\nName=Red\nGameLogMaxMB=1\n");
    TScriptedPrompts prompts;
    TInstance app(folder.path(), &prompts);
    TForm1 &f = *app.Form1;
    ASSERT_EQ(f.LogFile.MaxBytes, 1024 * 1024);
    // Four megabytes of chat from the other table, as its frames arrive.
    qint32 packet = 0;
    const QString text(4000, 'w');
    for (int i = 0; i < 1000; ++i)
        f.TessaroldeCommand(CommandFrame(++packet, ("Chat|Game|" + QString::number(i) + text + "|").toUtf8(),
                                         f.Passphrases.PeerCommandPassphrase));
    const qint64 both = fileSize(folder, "gamelog.txt") + fileSize(folder, "gamelog.old.txt");
    std::printf("4 MB of commands against a 1 MiB bound: gamelog.txt %lld bytes, gamelog.old.txt %lld bytes\n",
                fileSize(folder, "gamelog.txt"), fileSize(folder, "gamelog.old.txt"));
    EXPECT_LE(both, 1024 * 1024);
    EXPECT_GT(fileSize(folder, "gamelog.old.txt"), 0);
    EXPECT_TRUE(GameLogLines(folder).last().startsWith("Chat|Game|999"));

    // "Clear Log File" starts afresh: the older part goes too.
    prompts.YesNoAnswers = {TPrompts::Answer::Yes};
    f.ClearLogFile1Click();
    EXPECT_FALSE(folder.exists("gamelog.old.txt"));
    EXPECT_LT(fileSize(folder, "gamelog.txt"), 1000);
}
