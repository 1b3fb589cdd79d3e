/*
 * Makes the data files that the benchmarks run on and the plain system-call work they are measured
 * against. Workspace has writeDataFile build a file the first time a kind and size are asked for,
 * then hands back the same path. The figures come from now and median, and from counters read out
 * of /proc. Reading and writing helpers report failure through their return value, while a failed
 * data file, allocation or openForReading ends the process with status 2.
 */
#include "bench/bench_support.h"

#include "store/data_file.h"
#include "store/site_record.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace bench {

namespace {

// write() may take fewer bytes than asked, so the loop moves on by what was taken until nothing is
// left. A size of 0 succeeds without a call.
bool writeAll(int fd, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, bytes, size);
        if (put < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, since retrying without progress could loop forever.
        if (put <= 0)
            return false;
        bytes += put;
        size -= std::size_t(put);
    }
    return true;
}

// Puts `number` as seven digits at `at`; full-width digits (two bytes each in code page 932,
// 0x82 0x4F for '0') when `wide`.
void putNumber(char* at, int number, bool wide)
{
    // Fills from the last digit back, so leading zeros come by themselves: 42 becomes 0000042.
    // When wide, its final 2 lands in bytes 12 and 13 as 0x82 0x51. Digits above the seventh are
    // dropped, which keeps the field's width fixed.
    for (int i = 6; i >= 0; --i) {
        const int digit = number % 10;
        number /= 10;
        if (wide) {
            at[2 * i] = char(0x82);
            at[2 * i + 1] = char(0x4F + digit);
        } else {
            at[i] = char('0' + digit);
        }
    }
}

// The key must start the line and include its colon. atoll skips the blanks after it and stops at
// the unit, so "VmRSS:   1234 kB" gives 1234. An unopened file or an absent key gives -1.
long long fieldFromFile(const char* path, const char* key)
{
    FILE* file = std::fopen(path, "r");
    if (!file)
        return -1;
    char line[256];
    long long value = -1;
    const std::size_t keyLength = std::strlen(key);
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, key, keyLength) == 0) {
            value = std::atoll(line + keyLength);
            break;
        }
    }
    std::fclose(file);
    return value;
}

} // namespace

// QTemporaryDir replaces the six X's with a unique suffix. A failure to create the folder shows
// only through isValid, so check that before asking for files.
Workspace::Workspace() : m_dir(QDir::tempPath() + QStringLiteral("/zorval-bench-XXXXXX")) {}

QString Workspace::dataFile(Kind kind, int total)
{
    const auto key = std::make_pair(int(kind), total);
    const auto found = m_files.find(key);
    if (found != m_files.end())
        return found->second;
    const QString path = m_dir.filePath(QStringLiteral("data-%1-%2.dat").arg(int(kind)).arg(total));
    if (!writeDataFile(path, kind, total)) {
        std::fprintf(stderr, "cannot write the data file %s\n", qPrintable(path));
        std::exit(2);
    }
    m_files.emplace(key, path);
    return path;
}

void Workspace::dropDataFiles()
{
    // The map is emptied along with the files; a path left in it would be handed out by dataFile
    // although its file is gone.
    for (const auto& [key, path] : m_files)
        QFile::remove(path);
    m_files.clear();
}

bool writeDataFile(const QString& path, Kind kind, int total)
{
    SiteRecord live;
    live.setFlags(QStringLiteral("@..@.....@.@....@.......").left(SiteRecord::FlagsWidth));
    live.setAddress(QStringLiteral("http://www.example.com/sites/0000000/index.html"));
    live.setComment(QStringLiteral("A comment on site 0000000, kept but never exported"));
    const bool wide = kind == Kind::JapaneseNames;
    if (wide)
        live.setHpName(QStringLiteral("株式会社サンプル日本語ホームページ　第") +
                       QString(7, QChar(0xFF10)));
    else
        live.setHpName(QStringLiteral("Example home page number 0000000"));
    // Encoding happens once for each of the two states, and the slots are then byte copies with
    // new digits, which keeps a million-slot file cheap to make.
    const QByteArray liveBytes = slot::encode(live);
    SiteRecord gone = live;
    gone.flags = deleted_marker;
    const QByteArray goneBytes = slot::encode(gone);
    if (liveBytes.size() != slot::Size || goneBytes.size() != slot::Size)
        return false;

    // The deleted record differs from the live one in its flags alone, so positions found in the
    // live bytes serve for both.
    const qsizetype addressDigits = liveBytes.indexOf("0000000", slot::AddressOffset);
    const qsizetype commentDigits = liveBytes.indexOf("0000000", slot::CommentOffset);
    const qsizetype nameDigits = wide ? liveBytes.indexOf("\x82\x4f\x82\x4f", slot::NameOffset)
                                      : liveBytes.indexOf("0000000", slot::NameOffset);
    if (addressDigits < 0 || commentDigits < 0 || nameDigits < 0)
        return false;

    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    constexpr int blockSlots = DataFile::ScanBlockSlots;
    AlignedBuffer block(std::size_t(blockSlots) * slot::Size);
    bool ok = true;
    // Slots are numbered from 1, and the last block may be shorter than the others.
    for (int first = 1; ok && first <= total; first += blockSlots) {
        const int count = qMin(blockSlots, total - first + 1);
        for (int i = 0; i < count; ++i) {
            const int n = first + i;
            bool deleted = false;
            switch (kind) {
            case Kind::Live:
            case Kind::JapaneseNames:
                break;
            case Kind::LastDeleted:
                deleted = n == total;
                break;
            case Kind::DeletedButLast:
                deleted = n != total;
                break;
            case Kind::DeletedButFirst:
                deleted = n != 1;
                break;
            }
            char* at = block.data() + std::size_t(i) * slot::Size;
            std::memcpy(at, (deleted ? goneBytes : liveBytes).constData(), slot::Size);
            putNumber(at + addressDigits, n, false);
            putNumber(at + commentDigits, n, false);
            putNumber(at + nameDigits, n, wide);
        }
        ok = writeAll(fd, block.data(), std::size_t(count) * slot::Size);
    }
    // The flush is skipped after a failed write, but the close below comes first in its condition
    // so that the descriptor is released either way.
    ok = ok && ::fdatasync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok;
}

AlignedBuffer::AlignedBuffer(std::size_t size) : m_size(size)
{
    void* memory = nullptr;
    if (::posix_memalign(&memory, std::size_t(::sysconf(_SC_PAGESIZE)), size) != 0) {
        std::fprintf(stderr, "out of memory\n");
        std::exit(2);
    }
    m_data = static_cast<char*>(memory);
    // Touching the whole buffer here makes the system map its pages now, not during the first
    // timed read.
    std::memset(m_data, 0, size);
}

AlignedBuffer::~AlignedBuffer()
{
    std::free(m_data);
}

// Rewinding first lets one descriptor serve every iteration. Short reads are simply added up, and
// a read of 0 marks the end of the file. The buffer must hold at least PlainChunk bytes.
long long plainRead(int fd, const AlignedBuffer& buffer)
{
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return -1;
    long long total = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), PlainChunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            return total;
        total += got;
    }
}

bool plainReplace(const QString& path, const char* bytes, std::size_t size)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temp = target + ".plain";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    // For 2,500,000 bytes this makes two chunks of 1,048,576 and a last one of 402,848.
    for (std::size_t done = 0; ok && done < size; done += PlainChunk)
        ok = writeAll(fd, bytes + done, qMin(PlainChunk, size - done));
    // The data is flushed before the rename, so the target name never refers to contents that have
    // not reached the disk.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.constData(), target.constData()) == 0;
    if (!ok) {
        ::unlink(temp.constData());
        return false;
    }
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash > 0 ? target.left(slash) : QByteArray(".");
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    // The rename is a change to the folder, so it needs the folder's own flush to be durable.
    ok = ::fsync(dir) == 0;
    ::close(dir);
    return ok;
}

long long bytesReadSoFar()
{
    return fieldFromFile("/proc/self/io", "rchar:");
}

long long residentKiB()
{
    return fieldFromFile("/proc/self/status", "VmRSS:");
}

long long peakResidentKiB()
{
    return fieldFromFile("/proc/self/status", "VmHWM:");
}

double now()
{
    // A steady clock is not moved by adjustments to the system time; only differences between two
    // calls mean anything.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Takes a copy because it sorts: printSummary pairs command and limit times by index, so the
// caller's order must survive. An odd count gives the middle value, an even one the mean of the
// middle two: 1, 2, 3, 4 gives 2.5.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void die(const QString& what)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, qPrintable(what));
    // Status 2 keeps a run that broke apart from one that missed a goal, for which main returns 1.
    std::exit(2);
}

int openForReading(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        die(QStringLiteral("cannot open %1").arg(path));
    return fd;
}

} // namespace bench
