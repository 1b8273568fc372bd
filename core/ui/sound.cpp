// The pool of ten sound threads.
#include "MainUnit.h"

#include "platform/SoundFile.h"

#include <QDir>
#include <QFileInfo>

void TForm1::CreateSoundThreads() {
    for (auto &thread : SoundThread)
        thread = std::make_unique<TPlaySoundThread>(true);
}

void TForm1::PlaySoundFile(const QString &FileName) {
    if (!SoundEnabled || !QFileInfo::exists(FileName))
        return;
    // A sound the player could not play, or would play for long, is refused
    // with its reason, once a file.
    if (const QString problem = SoundFileProblem(FileName); !problem.isEmpty()) {
        if (!ReportedSoundFiles.contains(FileName)) {
            ReportedSoundFiles.insert(FileName);
            AddChatLine("The sound " + QDir::toNativeSeparators(FileName) + " is not played: " + problem + ".",
                        "Status");
        }
        return;
    }
    for (auto &thread : SoundThread)
        if (thread && thread->Finished) {
            thread->SetSoundFile(FileName);
            thread->PlayAlert();
            return;
        }
}
