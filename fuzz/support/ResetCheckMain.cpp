// Checks that the one instance a whole-program target reuses keeps nothing
// of an input: every input runs once on a new instance, then again after
// other inputs on a reused one (all of them in order, then in reverse), and
// each time the two instances must end in the same state.
#include "FuzzTable.h"

#include <QSet>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace fs = std::filesystem;

namespace {

void run(const std::vector<uint8_t> &input) {
    LLVMFuzzerTestOneInput(input.data(), input.size());
}

// The lines only one side has, a few of each.
void report(const fs::path &input, const QStringList &fresh, const QStringList &reused) {
    const QSet<QString> a(fresh.begin(), fresh.end()), b(reused.begin(), reused.end());
    std::printf("%s leaves a different state on a reused instance than on a new one:\n", input.string().c_str());
    int shown = 0;
    for (const QString &line : fresh)
        if (!b.contains(line) && shown++ < 12)
            std::printf("  new:    %s\n", qPrintable(line.right(700)));
    shown = 0;
    for (const QString &line : reused)
        if (!a.contains(line) && shown++ < 12)
            std::printf("  reused: %s\n", qPrintable(line.right(700)));
}

} // namespace

int main(int argc, char **argv) {
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        const fs::path root(argv[i]);
        if (fs::is_regular_file(root))
            files.push_back(root);
        else if (fs::is_directory(root))
            for (const auto &e : fs::recursive_directory_iterator(root))
                if (e.is_regular_file())
                    files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    if (files.size() < 2) {
        std::printf("need at least two inputs\n");
        return 1;
    }
    std::vector<std::vector<uint8_t>> inputs;
    for (const fs::path &p : files) {
        std::ifstream in(p, std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<QStringList> alone;
    for (const auto &input : inputs) {
        fuzz::renewInstance();
        run(input);
        alone.push_back(fuzz::describeInstance());
    }
    fuzz::renewInstance();
    int failures = 0;
    std::vector<size_t> order(inputs.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i : order) {
            run(inputs[i]);
            const QStringList reused = fuzz::describeInstance();
            if (reused != alone[i]) {
                report(files[i], alone[i], reused);
                ++failures;
            }
        }
        std::reverse(order.begin(), order.end());
    }
    std::printf("checked %zu inputs twice each after others, %d left something behind\n", inputs.size(), failures);
    return failures == 0 ? 0 : 1;
}
