#pragma once

#include "store/store_error.h"

#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

// What the benchmarks share: data files generated on demand in a temporary folder, the machine's
// own limits (a plain read and a plain replacement of a file), and the process's I/O and memory
// figures.
namespace bench {

enum class Kind {
    Live,            // no slot deleted
    LastDeleted,     // only the last slot deleted
    DeletedButLast,  // every slot deleted but the last
    DeletedButFirst, // every slot deleted but the first
    JapaneseNames,   // no slot deleted, every name in two-byte characters
};

// The temporary folder of this run and the files made in it; everything goes when it is destroyed.
class Workspace {
public:
    Workspace();
    bool isValid() const { return m_dir.isValid(); }
    QString folder() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    // A data file of `total` slots of that kind, written on first use and kept for the run.
    QString dataFile(Kind kind, int total);
    // Drops every data file made so far (to keep the disk and the page cache small).
    void dropDataFiles();

private:
    QTemporaryDir m_dir;
    std::map<std::pair<int, int>, QString> m_files;
};

// Writes a data file of `total` slots of that kind to `path`, flushed to the disk; false on error.
bool writeDataFile(const QString& path, Kind kind, int total);

// A page-aligned buffer, as the plain read uses and as a careful program would.
class AlignedBuffer {
public:
    explicit AlignedBuffer(std::size_t size);
    ~AlignedBuffer();
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    char* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    char* m_data = nullptr;
    std::size_t m_size = 0;
};

constexpr std::size_t PlainChunk = 1 << 20;

// The read limit: the whole file from its start with read() in 1 MiB chunks into `buffer`.
// Returns the bytes read, -1 on an error.
long long plainRead(int fd, const AlignedBuffer& buffer);

// A careful program's replacement of a file, by plain system calls: `size` bytes from `bytes`
// into a new file beside `path` with write() in 1 MiB chunks, fsync, rename over `path`, fsync of
// the folder. False on an error.
bool plainReplace(const QString& path, const char* bytes, std::size_t size);

// Bytes this process has asked read() and its kin for so far (rchar of /proc/self/io).
long long bytesReadSoFar();
// Peak resident memory of this process in KiB (VmHWM of /proc/self/status), -1 if unknown.
long long peakResidentKiB();
// Resident memory of this process now in KiB (VmRSS), -1 if unknown.
long long residentKiB();

// Seconds since an arbitrary start, steady.
double now();

// The median of `values`, 0 for none: the figure each benchmark reports of its iterations' ratios.
double median(std::vector<double> values);

// Ends the benchmark program with `what` on standard error, named after the program.
[[noreturn]] void die(const QString& what);

// A store failure as a benchmark that stops on it prints it: its kind, file and system error (the
// benchmarks link no messages).
inline QString described(const StoreError& error)
{
    return QStringLiteral("store error %1 on \"%2\" (%3)")
        .arg(int(error.kind))
        .arg(error.path, QString::fromLocal8Bit(std::strerror(error.systemError)));
}

// A QString* for a store call that takes a StoreError*: the description lands in `*out` at the
// end of the statement.
class Into {
public:
    explicit Into(QString* out) : m_out(out) {}
    Into(const Into&) = delete;
    Into& operator=(const Into&) = delete;
    ~Into()
    {
        if (m_out && m_error.kind != StoreError::Kind::None)
            *m_out = described(m_error);
    }
    operator StoreError*() { return &m_error; }

private:
    QString* m_out;
    StoreError m_error = StoreError::about(StoreError::Kind::None, {});
};
inline Into into(QString* out)
{
    return Into(out);
}

// `path` opened for reading, or the program ends saying so.
int openForReading(const QString& path);

} // namespace bench
