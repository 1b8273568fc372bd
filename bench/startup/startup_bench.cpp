// Start-up benchmark: starts Tessarolde, Quillmarch and a minimal Qt main
// window (minimal_window, built beside this program against the same Qt) as
// child processes, round after round in turn, and reports the medians of
//   - wall time from the start of the process to the first paint of its main
//     window (the program itself writes that moment to a pipe, see
//     platform/ui/StartupReport.h, so nothing is polled),
//   - CPU time of the process (all threads) up to that moment,
//   - resident memory once it has settled (--settle milliseconds later),
//   - CPU time once settled, and the page faults up to the first frame,
// and the ratio of each program's figures to the minimal window's.
//
//   startup_bench [--runs N] [--settle MS] [--platform offscreen|xcb]
//                 [--tessarolde PATH] [--quillmarch PATH] [--minimal PATH]
//
// The platform is xcb on $DISPLAY when one is set (a virtual display such as
// Xvfb, as the programs run on a desktop), offscreen otherwise.
// Exits non-zero when a program does not report its first paint.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// The descriptor number the children find their report pipe on.
constexpr int ReportFd = 3;

struct Program {
    std::string name;
    std::string path;
    std::vector<double> wallMs, cpuMs, residentMb, settledCpuMs, faults;
};

struct Sample {
    double wallMs = 0, cpuMs = 0, residentMb = 0, settledCpuMs = 0, faults = 0;
};

double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

// VmRSS of a live process, in kB.
long ResidentKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// User plus system time of a live process (all threads), in ms.
double CpuMs(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold spaces: the fields after it start behind ')'.
    const size_t close = all.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(all.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            utime = std::atof(field.c_str());
        if (i == 15) {
            stime = std::atof(field.c_str());
            break;
        }
    }
    return (utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

void Stop(pid_t pid) {
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

std::optional<Sample> RunOnce(const Program &program, const std::string &platform, int settleMs, bool verbose) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        std::perror("pipe2");
        return std::nullopt;
    }
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("TESS_STARTUP_REPORT_FD=", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back("TESS_STARTUP_REPORT_FD=" + std::to_string(ReportFd));
    env.push_back("QT_QPA_PLATFORM=" + platform);
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program.path;
    char *argv[] = {path.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], ReportFd);
    if (!verbose) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        std::cerr << program.name << ": cannot start " << path << ": " << std::strerror(spawned) << "\n";
        close(fds[0]);
        return std::nullopt;
    }

    std::string line;
    const auto deadline = start + std::chrono::seconds(60);
    while (line.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{fds[0], POLLIN, 0};
        if (left <= 0 || poll(&p, 1, int(left)) <= 0)
            break;
        char buf[128];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        line.append(buf, size_t(n));
    }
    const auto shown = std::chrono::steady_clock::now();
    close(fds[0]);

    long long cpuUs = 0;
    long residentAtShow = 0, faults = 0;
    if (std::sscanf(line.c_str(), "shown %lld %ld %ld", &cpuUs, &residentAtShow, &faults) != 3) {
        std::cerr << program.name << ": no report of the first paint (" << (line.empty() ? "nothing" : line) << ")\n";
        Stop(pid);
        return std::nullopt;
    }
    Sample s;
    s.wallMs = std::chrono::duration<double, std::milli>(shown - start).count();
    s.cpuMs = double(cpuUs) / 1000.0;
    s.faults = double(faults);
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    const long resident = ResidentKb(pid);
    s.residentMb = double(resident ? resident : residentAtShow) / 1024.0;
    s.settledCpuMs = std::max(CpuMs(pid), s.cpuMs);
    Stop(pid);
    return s;
}

std::string ExecutableFolder() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    std::string path(buf, size_t(n));
    return path.substr(0, path.rfind('/'));
}

void Usage() {
    std::cerr << "usage: startup_bench [--runs N] [--settle MS] [--platform offscreen|xcb] [--tessarolde PATH]"
                 " [--quillmarch PATH] [--minimal PATH] [--verbose]\n";
}

} // namespace

int main(int argc, char **argv) {
    int runs = 7;
    int settleMs = 500;
    bool verbose = false;
    const char *display = std::getenv("DISPLAY");
    std::string platform = display && *display ? "xcb" : "offscreen";
    const std::string here = ExecutableFolder();
    std::vector<Program> programs = {
        {"minimal", here + "/minimal_window", {}, {}, {}, {}, {}},
        {"Tessarolde", TESS_BIN_DIR "/Tessarolde", {}, {}, {}, {}, {}},
        {"Quillmarch", TESS_BIN_DIR "/Quillmarch", {}, {}, {}, {}, {}},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--runs" && hasValue)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--settle" && hasValue)
            settleMs = std::max(0, std::atoi(argv[++i]));
        else if (arg == "--platform" && hasValue)
            platform = argv[++i];
        else if (arg == "--minimal" && hasValue)
            programs[0].path = argv[++i];
        else if (arg == "--tessarolde" && hasValue)
            programs[1].path = argv[++i];
        else if (arg == "--quillmarch" && hasValue)
            programs[2].path = argv[++i];
        else if (arg == "--verbose")
            verbose = true;
        else {
            Usage();
            return 2;
        }
    }

    std::printf("startup: %d runs each, interleaved, platform %s, settle %d ms, load %s (at start)\n", runs,
                platform.c_str(), settleMs, LoadAverage().c_str());
    std::fflush(stdout);
    // One warm-up start each, not counted: the first start of a freshly built
    // program reads its files from disk.
    for (Program &p : programs)
        if (!RunOnce(p, platform, 0, verbose))
            return 1;
    for (int round = 0; round < runs; ++round)
        for (size_t k = 0; k < programs.size(); ++k) {
            // Each round starts with the next program, so no program always
            // follows the same one.
            Program &p = programs[(k + size_t(round)) % programs.size()];
            const std::optional<Sample> s = RunOnce(p, platform, settleMs, verbose);
            if (!s)
                return 1;
            p.wallMs.push_back(s->wallMs);
            p.cpuMs.push_back(s->cpuMs);
            p.residentMb.push_back(s->residentMb);
            p.settledCpuMs.push_back(s->settledCpuMs);
            p.faults.push_back(s->faults);
        }

    std::printf("%-12s %10s %10s %13s %17s %12s\n", "program", "wall ms", "CPU ms", "resident MB", "CPU ms settled",
                "page faults");
    for (const Program &p : programs)
        std::printf("%-12s %10.1f %10.1f %13.1f %17.1f %12.0f\n", p.name.c_str(), Median(p.wallMs), Median(p.cpuMs),
                    Median(p.residentMb), Median(p.settledCpuMs), Median(p.faults));
    const Program &base = programs[0];
    for (size_t k = 1; k < programs.size(); ++k) {
        const Program &p = programs[k];
        std::printf("ratio %s/minimal: wall %.2fx  CPU %.2fx  resident %.2fx\n", p.name.c_str(),
                    Median(p.wallMs) / Median(base.wallMs), Median(p.cpuMs) / Median(base.cpuMs),
                    Median(p.residentMb) / Median(base.residentMb));
    }
    std::printf("load %s (at end)\n", LoadAverage().c_str());
    return 0;
}
