// Replays every file of the given folders (or single files) through the fuzz
// target, as libFuzzer would run one input; a crash or sanitizer report ends
// the run with a failure.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace fs = std::filesystem;

static void runFile(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<uint8_t> buf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(buf.data(), buf.size());
}

int main(int argc, char **argv) {
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        fs::path root(argv[i]);
        if (!fs::exists(root))
            continue;
        if (fs::is_regular_file(root)) {
            runFile(root);
            ++count;
            continue;
        }
        for (const auto &e : fs::recursive_directory_iterator(root)) {
            if (e.is_regular_file()) {
                runFile(e.path());
                ++count;
            }
        }
    }
    std::printf("replayed %d inputs\n", count);
    return count > 0 ? 0 : 1;
}
