#pragma once
// What the test process itself has read from files and how much memory it
// took at its peak: work counted rather than timed, so that a reader that
// reads a whole 100 MB file, or builds gigabytes from a small one, fails on
// any machine however busy.
#include <QFile>
#include <QString>

namespace process_counters {

// The value of one "Name: value" line of a /proc/self file, 0 when missing.
inline qint64 procValue(const char *file, const char *name) {
    QFile f(QString::fromLatin1(file));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLongLong();
    return 0;
}

} // namespace process_counters

// Bytes the process has read with read() and its kin, from any file.
inline qint64 BytesReadSoFar() {
    return process_counters::procValue("/proc/self/io", "rchar");
}

// Sets the peak resident size back to the present one (Linux keeps it per
// process and lets the process reset it), so that PeakGrowthKiB() measures
// what comes after.
class PeakMemory {
public:
    PeakMemory() {
        QFile refs(QStringLiteral("/proc/self/clear_refs"));
        if (refs.open(QIODevice::WriteOnly))
            refs.write("5");
        base_ = process_counters::procValue("/proc/self/status", "VmRSS");
    }
    // How far the peak rose above the resident size at the reset, in KiB.
    qint64 GrowthKiB() const { return process_counters::procValue("/proc/self/status", "VmHWM") - base_; }

private:
    qint64 base_ = 0;
};
