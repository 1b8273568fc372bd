#pragma once
// One sound thread of the program's pool: sleeps until woken with a file,
// plays it with the system's command-line sound player ("paplay", else
// "aplay", whichever is on PATH), and becomes idle again.
#include <QString>
#include <QThread>
#include <atomic>
#include <mutex>
#include <semaphore>

class TPlaySoundThread : public QThread {
public:
    explicit TPlaySoundThread(bool CreateSuspended = true);
    // Stops the thread, ending a sound that still plays.
    ~TPlaySoundThread() override;

    std::mutex CritSection;
    bool FToPlayAlert = false; // guarded by CritSection
    QString FSoundPlayer;      // empty: the first of paplay, aplay found on PATH
    QString FSoundFile;
    std::atomic<bool> Finished{true};

    void SetSoundFile(const QString &AValue);
    // Marks the thread busy and wakes it; call only while Finished is true.
    void PlayAlert();

    // The player program the thread would run now; empty when none is found.
    QString PlayerProgram() const;

protected:
    void run() override;

private:
    std::counting_semaphore<64> wake_{0};
    std::atomic<bool> stop_{false};
};
