#include <QApplication>
#include <gtest/gtest.h>

// Every test program gets a real (offscreen) application object, so window
// classes, timers and sockets behave as they do in the programs.
int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
