#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>

// Reading a mapped file that another program cuts shorter meanwhile: the pages past its new end
// no longer exist, and the processor's read of one raises SIGBUS, which ends the program (so does
// a page the disk fails to give). While a CutGuard lives, such a read on its own thread within its
// range is answered instead: the range from the page read to its end is replaced with zero bytes,
// and the guard remembers the cut, so the reader can throw away what it read and tell why. A
// SIGBUS anywhere else (another thread, another address, one sent by a program) goes on to the
// handler that was there before, or ends the program as it would have.
class CutGuard {
public:
    // Guards [begin, begin + length) on the calling thread; a guard made inside another is the
    // one in force until it goes.
    CutGuard(const char* begin, std::size_t length);
    ~CutGuard();
    CutGuard(const CutGuard&) = delete;
    CutGuard& operator=(const CutGuard&) = delete;

    // Whether a read in the range found the file cut (its bytes from there on read as zeros).
    bool cut() const;

    // Installs the process's handler once; false when the system refused it (the caller then
    // reads without a mapping). Call before the first guard on any thread.
    static bool install();

    // What the handler reads, on the guard's own thread.
    struct Range {
        std::uintptr_t begin = 0;
        std::uintptr_t end = 0;
        volatile std::sig_atomic_t cut = 0;
    };

private:
    Range m_range;
    Range* m_outer;
};
