// The pool of ten sound threads.
#include "MainUnit.h"

void TForm1::CreateSoundThreads() {
    for (auto &thread : SoundThread)
        thread = std::make_unique<TPlaySoundThread>(true);
}

void TForm1::PlaySoundFile(const QString &FileName) {
    if (!SoundEnabled)
        return;
    for (auto &thread : SoundThread)
        if (thread && thread->Finished) {
            thread->SetSoundFile(FileName);
            thread->PlayAlert();
            return;
        }
}
