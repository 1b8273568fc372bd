// The autosave of the largest table the budget allows (MaxCardsOnTable cards
// that each look like no other, carrying the table's whole text budget):
// what a phase change costs the window (the phase replayed and the table
// taken), and what the autosave writer's thread spends writing it.
#include "core/CardRules.h"
#include "core/Protocol.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/ui/Prompts.h"
#include "saves/AutosaveWriter.h"
#include "saves/SavedGame.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The bundled phase bar the build lays out beside the programs.
bool copyPhaseBar(const QString &folder) {
    const QString from = QCoreApplication::applicationDirPath() + "/../bin/Games/Magic/";
    QDir().mkpath(folder + "Games/Magic/Buttons/Glass Bar");
    QFile::copy(from + "Magic.ini", folder + "Games/Magic/Magic.ini");
    for (const QString &name : QDir(from + "Buttons/Glass Bar").entryList(QDir::Files))
        QFile::copy(from + "Buttons/Glass Bar/" + name, folder + "Games/Magic/Buttons/Glass Bar/" + name);
    return true;
}

struct LargestTable {
    QTemporaryDir dir;
    bool phaseBar = copyPhaseBar(dir.path() + "/");
    TScriptedPrompts prompts;
    TInstance app{dir.path() + "/", &prompts};
    TForm1 &f = *app.Form1;
    qint32 packet = 0;

    LargestTable() {
        f.InitializeAll();
        const QString sender = QString::number(f.OpponentNumber);
        const qint64 share = MaxCardTextOnTable / MaxCardsOnTable - 80;
        for (int i = 0; f.TableLoad().Cards < MaxCardsOnTable; ++i) {
            const QString n = QString::number(i);
            f.ReceiveCreateToken({"CreateToken", sender, "1", QString::number(40 + i % 900),
                                  QString::number(60 + i % 300), "Wisp " + n, "1W", "White", "Creature - Spirit", "1/1",
                                  QString(share, 'w') + n, QString::number(5000 + i), "0", "0", "-1", sender});
        }
        f.WriteAutosave(true);
    }
    QByteArray frame(const QString &command) {
        return CommandFrame(++packet, command.toUtf8(), f.Passphrases.PeerCommandPassphrase);
    }
};

LargestTable &table() {
    static LargestTable *t = new LargestTable;
    return *t;
}

// The window's share of one autosave: the table taken as a job.
void BM_AutosaveTakeLargestTable(benchmark::State &state) {
    LargestTable &t = table();
    for (auto _ : state) {
        TSaveJob job;
        benchmark::DoNotOptimize(t.f.SaveJob(t.f.AutosaveFileName(), job));
    }
    state.counters["cards"] = double(t.f.TableLoad().Cards);
    state.counters["text_chars"] = double(t.f.TableLoad().TextChars);
}
BENCHMARK(BM_AutosaveTakeLargestTable)->Unit(benchmark::kMillisecond);

// The writer thread's share: the opponent's hand filled in, enciphered and
// written beside and renamed.
void BM_AutosaveWriteLargestTable(benchmark::State &state) {
    LargestTable &t = table();
    TSaveJob job;
    t.f.SaveJob(t.f.AutosaveFileName(), job);
    qint64 bytes = 0;
    for (auto _ : state) {
        QString error;
        benchmark::DoNotOptimize(WriteSaveJob(job, error, &bytes));
    }
    state.counters["file_KiB"] = double(bytes) / 1024;
}
BENCHMARK(BM_AutosaveWriteLargestTable)->Unit(benchmark::kMillisecond);

// A phase change received from the other table, on the window's thread:
// its replay and the autosave asked for (written later, on the writer).
void BM_PhaseReceivedLargestTable(benchmark::State &state) {
    LargestTable &t = table();
    const QStringList phases = {"Upkeep", "Draw", "Main"};
    int i = 0;
    for (auto _ : state)
        t.f.ReceivePhase({"Phase", phases[i++ % phases.size()]});
    t.f.SettleAutosave();
    state.counters["autosaves_written"] = double(t.f.Autosaver->Writes());
}
BENCHMARK(BM_PhaseReceivedLargestTable)->Unit(benchmark::kMillisecond);

} // namespace
