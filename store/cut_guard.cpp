#include "store/cut_guard.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using Range = CutGuard::Range;

// Initial-exec: the handler's read of it never calls into the dynamic loader.
__attribute__((tls_model("initial-exec"))) constinit thread_local Range* t_range = nullptr;

struct sigaction s_previous {};
std::uintptr_t s_pageMask = 0;
bool s_installed = false;

void passOn(int signal, siginfo_t* info, void* context)
{
    if (s_previous.sa_flags & SA_SIGINFO) {
        if (s_previous.sa_sigaction) {
            s_previous.sa_sigaction(signal, info, context);
            return;
        }
    } else if (s_previous.sa_handler != SIG_DFL && s_previous.sa_handler != SIG_IGN) {
        s_previous.sa_handler(signal);
        return;
    }
    // The default: a fault repeats once the handler returns and ends the program there; a signal
    // a program sent is raised again.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    if (info->si_code <= 0)
        ::raise(signal);
}

void onBusError(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    Range* range = t_range;
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    if (range && info->si_code == BUS_ADRERR && at >= range->begin && at < range->end) {
        // The pages from the one read to the range's end become zero bytes: the read is done
        // again when the handler returns and finds them.
        const std::uintptr_t page = at & s_pageMask;
        const std::uintptr_t end = (range->end + ~s_pageMask) & s_pageMask;
        void* zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros != MAP_FAILED) {
            range->cut = 1;
            errno = savedErrno;
            return;
        }
    }
    errno = savedErrno;
    passOn(signal, info, context);
}

} // namespace

bool CutGuard::install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const long page = ::sysconf(_SC_PAGESIZE);
        if (page <= 0)
            return;
        s_pageMask = ~(std::uintptr_t(page) - 1);
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        s_installed = ::sigaction(SIGBUS, &action, &s_previous) == 0;
    });
    return s_installed;
}

CutGuard::CutGuard(const char* begin, std::size_t length) : m_outer(t_range)
{
    m_range.begin = reinterpret_cast<std::uintptr_t>(begin);
    m_range.end = m_range.begin + length;
    // The range is whole before the handler can find it.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t_range = &m_range;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

CutGuard::~CutGuard()
{
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t_range = m_outer;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

bool CutGuard::cut() const
{
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return m_range.cut != 0;
}
