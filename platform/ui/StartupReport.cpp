/*
 * Writes one line of CPU time, resident memory and minor page faults to a descriptor named in the
 * environment. ReportFirstShow checks the descriptor and hands Report to AfterFirstFrame; it also
 * removes the variable, so a second call does nothing.
 */
#include "StartupReport.h"

#include "FirstFrame.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

long ResidentKilobytes() {
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    // The file counts pages: 5000 resident pages of 4096 bytes give 5000 * 4 = 20000 kB. An
    // unreadable file gives 0.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void Report(int fd) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const long long cpu =
        (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
    char line[96];
    const int n = std::snprintf(line, sizeof line, "shown %lld %ld %ld\n", cpu, ResidentKilobytes(), usage.ru_minflt);
    if (n > 0 && write(fd, line, size_t(n)) < 0) {
        // The benchmark went away; the program carries on.
    }
    close(fd);
}

} // namespace

void ReportFirstShow(QWidget *window) {
    const char *value = std::getenv("TESS_STARTUP_REPORT_FD");
    if (!value || !*value || !window)
        return;
    char *end = nullptr;
    const long fd = std::strtol(value, &end, 10);
    // Descriptors 0 to 2 are the standard streams and are refused, as is text with a tail such as
    // "12x".
    const bool valid = !*end && fd >= 3 && fd <= 65535;
    // Programs this one starts neither inherit the descriptor nor report.
    unsetenv("TESS_STARTUP_REPORT_FD");
    if (!valid || fcntl(int(fd), F_SETFD, FD_CLOEXEC) < 0)
        return;
    AfterFirstFrame(window, [fd] { Report(int(fd)); });
}
