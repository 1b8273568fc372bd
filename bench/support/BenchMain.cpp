#include <QApplication>
#include <benchmark/benchmark.h>

// Every benchmark runs with a real (offscreen) application object: windows,
// fonts, timers and sockets behave as they do in the programs.
int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
