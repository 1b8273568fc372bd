#include <QApplication>
#include <cstring>
#include <gtest/gtest.h>
#include <iostream>
#include <string>

namespace {

// Each folder's tests build into one program; "--test-file=<folder>/<name>.cpp"
// runs only the tests written in that file, so each file stays its own test
// run (with its own time-out and its own process). A file that names no test
// is an error, so a mistyped name cannot pass by running nothing.
bool SelectTestFile(int &argc, char **argv) {
    const std::string flag = "--test-file=";
    std::string file;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], flag.c_str(), flag.size()) != 0)
            continue;
        file = "/" + std::string(argv[i] + flag.size());
        for (int j = i; j + 1 < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
        break;
    }
    // A name filter given as well picks from the whole program instead.
    if (file.size() <= 1 || ::testing::GTEST_FLAG(filter) != "*")
        return true;
    std::string filter;
    const ::testing::UnitTest &all = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < all.total_test_suite_count(); ++s) {
        const ::testing::TestSuite &suite = *all.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo &test = *suite.GetTestInfo(t);
            const std::string where = test.file();
            if (where.size() < file.size() || where.compare(where.size() - file.size(), file.size(), file) != 0)
                continue;
            if (!filter.empty())
                filter += ':';
            filter += std::string(test.test_suite_name()) + "." + test.name();
        }
    }
    if (filter.empty()) {
        std::cerr << "No test is written in " << file.substr(1) << "\n";
        return false;
    }
    ::testing::GTEST_FLAG(filter) = filter;
    return true;
}

} // namespace

// Every test program gets a real (offscreen) application object, so window
// classes, timers and sockets behave as they do in the programs.
int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (!SelectTestFile(argc, argv))
        return 1;
    return RUN_ALL_TESTS();
}
