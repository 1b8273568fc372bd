// The sound pool with a recording stand-in for the system's sound player.
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "support/CraftedFiles.h"
#include "support/TwoTables.h"

#include <QAction>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Puts a folder with a shell script named paplay at the front of PATH, so the sound threads run
// the script instead of a real player. The script appends its first argument to played.txt and
// then sleeps for SOUND_SECONDS, which lets a test count the sounds and keep threads busy.
struct Sound : OneTableTest {
    TempFolder tools;
    QByteArray oldPath = qgetenv("PATH");

    void SetUp() override {
        // The stand-in notes its argument, then plays for as long as asked.
        const QString script = tools.write("bin/paplay", "#!/bin/sh\necho \"$1\" >> \"" + tools.path().toUtf8() +
                                                             "played.txt\"\nsleep \"${SOUND_SECONDS:-0}\"\n");
        // Without the execute permission the script could not be started as a program.
        QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
        // Set before the base SetUp, so that everything it starts already sees the changed path.
        qputenv("PATH", tools.path().toUtf8() + "bin:" + oldPath);
        OneTableTest::SetUp();
    }
    void TearDown() override {
        // The table goes first, while the environment its sound threads use is still in place.
        app.reset();
        qputenv("PATH", oldPath);
        qunsetenv("SOUND_SECONDS");
    }
    QStringList played() const {
        const QString text = QString::fromUtf8(tools.read("played.txt")).trimmed();
        // Splitting an empty text would give a list with one empty entry, and size() would report
        // a sound that was not played.
        return text.isEmpty() ? QStringList() : text.split('\n');
    }
    bool allIdle() const {
        for (const auto &t : f->SoundThread)
            if (!t->Finished)
                return false;
        return true;
    }
};

} // namespace

TEST_F(Sound, PlaysTheFileAsOneArgumentAndNothingWhileMuted) {
    // The space in the name is deliberate: if the path were split at it, the script would note
    // only the part before the space.
    const QString file = folder.write("Sounds/Ping sound.wav", TinyWave());
    f->miMuteSounds->trigger(); // "Mute Sounds" on
    ASSERT_FALSE(f->SoundEnabled);
    f->PlaySoundFile(file);
    // Nothing happening can't be waited for, so the events run for a while to give a wrongly
    // started player time to show.
    PumpEvents(200);
    EXPECT_TRUE(played().isEmpty());
    EXPECT_TRUE(allIdle());

    f->miMuteSounds->trigger();
    f->PlaySoundFile(file);
    ASSERT_TRUE(WaitUntil([&] { return played().size() == 1 && allIdle(); }));
    EXPECT_EQ(played(), QStringList({file}));

    // A missing file: no player runs and the thread is free again at once.
    f->PlaySoundFile(folder.path() + "Sounds/None.wav");
    ASSERT_TRUE(WaitUntil([&] { return allIdle(); }));
    EXPECT_EQ(played().size(), 1);

    // "Ping" plays the ping sound of the data folder.
    folder.write("Sounds/Ping.wav", TinyWave());
    f->miPingClick();
    ASSERT_TRUE(WaitUntil([&] { return played().size() == 2; }));
    EXPECT_EQ(played().last(), folder.path() + "Sounds/Ping.wav");
}

TEST_F(Sound, TenAtOnceAndTheEleventhIsDropped) {
    const QString file = folder.write("Sounds/Tap.wav", TinyWave());
    // Each player holds its thread for a second, so all ten are still busy when the eleventh
    // request comes.
    qputenv("SOUND_SECONDS", "1");
    for (int i = 0; i < 11; ++i)
        f->PlaySoundFile(file);
    ASSERT_TRUE(WaitUntil([&] { return played().size() == 10; }));
    PumpEvents(200);
    EXPECT_EQ(played().size(), 10);
    ASSERT_TRUE(WaitUntil([&] { return allIdle(); }));
    // The script reads the variable when it starts, so sounds from here on end at once. The count
    // of 11 below is the ten before plus this one, not the dropped sound played late.
    qputenv("SOUND_SECONDS", "0");
    f->PlaySoundFile(file);
    ASSERT_TRUE(WaitUntil([&] { return played().size() == 11; }));
}

TEST_F(Sound, NoPlayerProgramIsSilentAndHarmless) {
    qputenv("PATH", "/nonexistent");
    const QString file = folder.write("Sounds/Draw.wav", TinyWave());
    f->PlaySoundFile(file);
    ASSERT_TRUE(WaitUntil([&] { return allIdle(); }));
    EXPECT_TRUE(played().isEmpty());
}

TEST_F(Sound, ABrokenOrEndlessSoundIsSaidOnceAndNotPlayed) {
    const QString good = folder.write("Sounds/Tap.wav", TinyWave());
    const QString broken = folder.write("Sounds/Untap.wav", "RIFF but no sound");
    // 8000 samples a second, one channel and 8 bits make 8000 bytes a second, so 8000 * 60 bytes
    // play for 60 seconds.
    const QString endless = folder.write("Sounds/Draw.wav", WaveFile(8000, 1, 8, 8000 * 60));
    // Six requests for two unusable files must leave two chat lines, one for each file.
    for (int i = 0; i < 3; ++i)
        for (const QString &file : {broken, endless})
            f->PlaySoundFile(file);
    f->PlaySoundFile(good);
    ASSERT_TRUE(WaitUntil([&] { return played().size() == 1 && allIdle(); }));
    EXPECT_EQ(played(), QStringList({good}));
    QStringList said;
    for (const QString &line : ChatLines(*f))
        if (line.contains("is not played"))
            said.append(line);
    EXPECT_EQ(said, QStringList({"The sound " + broken + " is not played: it is no WAVE sound file.",
                                 "The sound " + endless +
                                     " is not played: it plays 60 seconds, longer than any "
                                     "table sound (at most 30)."}));
}
