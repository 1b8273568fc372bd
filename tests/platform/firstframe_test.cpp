#include "platform/ui/FirstFrame.h"
#include "platform/ui/StartupReport.h"

#include <QEvent>
#include <QTest>
#include <QThreadPool>
#include <QWidget>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Counts the paints of a widget and notes how many there were when each
// piece of waiting work ran.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// What a pipe holds now, without waiting for more.
QByteArray pipeContents(int fd) {
    QByteArray out;
    char buf[256];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        out.append(buf, n);
    return out;
}

} // namespace

TEST(FirstFrame, WorkWaitsForTheFirstPaintAndRunsOnceInOrder) {
    QWidget window;
    window.resize(200, 100);
    PaintCounter counter;
    window.installEventFilter(&counter);
    QList<int> ran; // the paints seen when each ran, in the order they ran
    AfterFirstFrame(&window, [&] { ran.append(1000 + counter.paints); });
    AfterFirstFrame(&window, [&] { ran.append(2000 + counter.paints); });
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran.isEmpty()) << "nothing before the window is shown";

    window.show();
    EXPECT_TRUE(ran.isEmpty()) << "show() itself does not wait for the work";
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 2; }, 5000));
    EXPECT_GE(ran[0], 1001);
    EXPECT_EQ(ran[1] - 2000, ran[0] - 1000) << "both ran after the same frame, the first first";

    // Later frames run nothing again.
    window.update();
    window.repaint();
    QTest::qWait(20);
    EXPECT_EQ(ran.size(), 2);

    // Work handed over once the window is on the screen runs soon, unasked.
    bool late = false;
    AfterFirstFrame(&window, [&] { late = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return late; }, 5000));
}

TEST(FirstFrame, WorkOfAWindowClosedFirstNeverRuns) {
    bool ran = false;
    {
        QWidget window;
        AfterFirstFrame(&window, [&] { ran = true; });
        window.show();
    }
    QTest::qWait(20);
    EXPECT_FALSE(ran);
}

TEST(FirstFrame, OneHelperThreadUntilTheFirstFrame) {
    QThreadPool *pool = QThreadPool::globalInstance();
    const int usual = pool->maxThreadCount();
    QWidget window;
    {
        const TOneHelperThread helpers;
        EXPECT_EQ(pool->maxThreadCount(), 1);
        helpers.UntilFirstFrame(&window);
    }
    EXPECT_EQ(pool->maxThreadCount(), 1) << "until the frame, not the end of a scope";
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pool->maxThreadCount() == usual; }, 5000));
}

TEST(StartupReport, OneLineAfterTheFirstFrameOnlyWhenAsked) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
    // Unasked: no line, and the descriptor is not touched.
    {
        qunsetenv("TESS_STARTUP_REPORT_FD");
        QWidget window;
        ReportFirstShow(&window);
        window.show();
        QTest::qWait(50);
        EXPECT_EQ(pipeContents(fds[0]), QByteArray());
    }
    // Asked: one line with the CPU time and resident memory so far.
    for (const QByteArray &bad : {QByteArray("2"), QByteArray("x"), QByteArray("3x")}) {
        qputenv("TESS_STARTUP_REPORT_FD", bad);
        QWidget window;
        ReportFirstShow(&window);
        EXPECT_FALSE(qEnvironmentVariableIsSet("TESS_STARTUP_REPORT_FD"));
        window.show();
        QTest::qWait(20);
    }
    qputenv("TESS_STARTUP_REPORT_FD", QByteArray::number(fds[1]));
    QWidget window;
    ReportFirstShow(&window);
    EXPECT_FALSE(qEnvironmentVariableIsSet("TESS_STARTUP_REPORT_FD")) << "programs started later do not report";
    EXPECT_EQ(fcntl(fds[1], F_GETFD) & FD_CLOEXEC, FD_CLOEXEC) << "nor inherit the descriptor";
    window.show();
    QByteArray line;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (line += pipeContents(fds[0])).endsWith('\n'); }, 5000));
    long long cpu = 0;
    long resident = 0, faults = 0;
    ASSERT_EQ(std::sscanf(line.constData(), "shown %lld %ld %ld\n", &cpu, &resident, &faults), 3) << line.constData();
    EXPECT_GT(cpu, 0);
    EXPECT_GT(resident, 1000) << "kB";
    EXPECT_GT(faults, 100);
    // The line is written once and the descriptor closed: the pipe is at its end.
    window.repaint();
    QTest::qWait(20);
    char c;
    EXPECT_EQ(read(fds[0], &c, 1), 0);
    close(fds[0]);
}
