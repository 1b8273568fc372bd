/*
 * Plays sounds on a thread that sleeps on a semaphore and runs an external player process for each
 * wake-up. PlayAlert marks the thread busy and releases the semaphore; run plays the file and sets
 * Finished again. The file name is read there without a lock, so SetSoundFile belongs before
 * PlayAlert, while Finished is true.
 */
#include "SoundPlayer.h"

#include "SoundFile.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

TPlaySoundThread::TPlaySoundThread(bool CreateSuspended) {
    setStackSize(4 * 1024 * 1024);
    // The body waits for each wake-up, so the thread starts with the first
    // sound: a program that plays none starts no thread for it.
    (void)CreateSuspended;
}

TPlaySoundThread::~TPlaySoundThread() {
    // Set before the release, so that the woken thread sees it and leaves. If the thread was never
    // started, wait returns at once.
    stop_ = true;
    wake_.release();
    wait();
}

void TPlaySoundThread::SetSoundFile(const QString &AValue) {
    if (FSoundFile != AValue)
        FSoundFile = AValue;
}

void TPlaySoundThread::PlayAlert() {
    // Set here and not only in run, so the owner sees the thread as busy before it has woken.
    Finished = false;
    {
        std::lock_guard<std::mutex> lock(CritSection);
        FToPlayAlert = true;
    }
    if (!isRunning())
        start();
    // The semaphore keeps the count, so the wake-up is not lost if the new thread has yet to reach
    // its acquire.
    wake_.release();
}

QString TPlaySoundThread::PlayerProgram() const {
    // A player named by the owner gets no fallback: if it is not found, nothing is played.
    if (!FSoundPlayer.isEmpty())
        return QStandardPaths::findExecutable(FSoundPlayer);
    for (const char *candidate : {"paplay", "aplay"}) {
        const QString found = QStandardPaths::findExecutable(QLatin1String(candidate));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

void TPlaySoundThread::run() {
    for (;;) {
        wake_.acquire();
        if (stop_)
            return;
        Finished = false;
        const QString program = PlayerProgram();
        if (QFileInfo::exists(FSoundFile) && !program.isEmpty()) {
            QProcess player;
            player.setProgram(program);
            // Passed as one argument without a shell, so spaces and quotes in the name need no
            // escaping.
            player.setArguments({FSoundFile});
            player.setStandardOutputFile(QProcess::nullDevice());
            player.setStandardErrorFile(QProcess::nullDevice());
            player.start();
            // No table sound plays longer than MaxSoundSeconds: a player
            // still running a few seconds past it is ended.
            QElapsedTimer playing;
            playing.start();
            // Waits in steps of 100 ms so that a stop is noticed soon; the time limit is (30 + 5)
            // * 1000 = 35000 ms.
            if (player.waitForStarted(5000))
                while (!player.waitForFinished(100))
                    if (stop_ || player.state() == QProcess::NotRunning ||
                        playing.elapsed() > (MaxSoundSeconds + 5) * 1000)
                        break;
            // Also catches a player that was still starting when the first wait ran out.
            if (player.state() != QProcess::NotRunning) {
                player.kill();
                player.waitForFinished(1000);
            }
        }
        // Set even when there was no file or player, or the thread would look busy for good.
        Finished = true;
    }
}
