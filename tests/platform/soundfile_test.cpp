// Sound files from others: a WAVE file's head checked before a player gets
// it, never the whole file read; a broken or endless one refused with the
// reason.
#include "platform/SoundFile.h"
#include "support/CraftedFiles.h"
#include "support/ProcessCounters.h"
#include "support/TempFolder.h"

#include <QDir>
#include <gtest/gtest.h>

TEST(SoundFile, CraftedSoundsAreRefusedWithTheirReasonFromTheirHead) {
    TempFolder t;
    QByteArray listed = WaveFile(8000, 1, 16, 160);
    listed.insert(12, QByteArray("LIST\x04\x00\x00\x00info", 12)); // a chunk before the format
    QByteArray odd = WaveFile(8000, 1, 16, 160);
    odd.insert(12, QByteArray("junk\x03\x00\x00\x00xyz\x00", 12)); // odd length, padded
    const struct {
        const char *file;
        QByteArray content;
        const char *problem; // "" for a sound that plays
    } cases[] = {
        {"tiny.wav", TinyWave(), ""},
        {"listed.wav", listed, ""},
        {"odd.wav", odd, ""},
        {"stereo.wav", WaveFile(44100, 2, 16, 44100 * 4), ""},
        {"float.wav", WaveFile(48000, 1, 32, 4800, -1, 3), ""},
        {"thirty.wav", WaveFile(8000, 1, 8, 8000 * 30), ""},
        {"long.wav", WaveFile(8000, 1, 8, 8000 * 31), "it plays 31 seconds, longer than any table sound (at most 30)"},
        {"claims.wav", WaveFile(8000, 1, 16, 160, 0xFFFFFFF0), "its sound data is cut short"},
        {"cut.wav", WaveFile(8000, 1, 16, 1600).left(200), "its sound data is cut short"},
        {"mp3.wav", WaveFile(8000, 1, 16, 160, -1, 0x55), "its sound format (85) is none a player knows"},
        {"rate.wav", WaveFile(0, 1, 16, 160), "its sound format is damaged"},
        {"channels.wav", WaveFile(8000, 200, 16, 160), "its sound format is damaged"},
        {"head.wav", WaveFile(8000, 1, 16, 160).left(30), "it holds no sound data"},
        {"text.wav", "RIFF and then some words that are no sound at all", "it is no WAVE sound file"},
        {"riff.wav", "RIFF", "it is no WAVE sound file"},
        {"empty.wav", "", "it is no WAVE sound file"},
        {"noformat.wav", QByteArray("RIFF\x10\x00\x00\x00WAVEdata\x04\x00\x00\x00\x00\x00\x00\x00", 24),
         "its sound data comes before its format"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(SoundFileProblem(t.write(c.file, c.content)), QString::fromUtf8(c.problem));
    }
    // A chunk that says it is endless ends the walk at the file's end.
    QByteArray endless("RIFF\xff\xff\xff\xffWAVEjunk\xf0\xff\xff\xff", 20);
    EXPECT_EQ(SoundFileProblem(t.write("endless.wav", endless + QByteArray(100, '\0'))), "it holds no sound data");

    // Large, piped or missing: refused from what the folder says, unread.
    const QString sounds = t.path();
    ASSERT_TRUE(WriteSparseFile(sounds + "huge.wav", qint64(100) << 20, WaveFile(8000, 1, 16, 160)));
    ASSERT_TRUE(MakePipe(sounds + "pipe.wav"));
    QDir().mkpath(sounds + "folder.wav");
    for (const auto &[file, problem] :
         {std::pair{"huge.wav", "it is 100.0 MB, larger than any sound file (at most 16.0 MB)"},
          std::pair{"pipe.wav", "it is no file but a folder, a pipe or a device"},
          std::pair{"folder.wav", "it is no file but a folder, a pipe or a device"}}) {
        SCOPED_TRACE(file);
        const qint64 before = BytesReadSoFar();
        EXPECT_EQ(SoundFileProblem(sounds + file), problem);
        EXPECT_LT(BytesReadSoFar() - before, 64 * 1024);
    }
    EXPECT_TRUE(SoundFileProblem(sounds + "gone.wav").startsWith("Cannot open"));

    // The head is all that is read, however long the sound.
    const QString sixteen = t.write("sixteen.wav", WaveFile(44100, 2, 16, 44100 * 4 * 20));
    const qint64 before = BytesReadSoFar();
    EXPECT_EQ(SoundFileProblem(sixteen), "");
    EXPECT_LT(BytesReadSoFar() - before, 64 * 1024);
}
