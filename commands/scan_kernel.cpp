/*
 * Finds out at run time which vector kernels the processor has and turns a requested kernel into
 * one that can run.
 */
#include "commands/scan_kernel.h"

bool scanKernelAvailable(ScanKernel kernel)
{
    switch (kernel) {
    case ScanKernel::Fastest:
    case ScanKernel::Plain:
        return true;
#if defined(__x86_64__) || defined(__i386__)
    case ScanKernel::Avx512:
        // Both features are needed; a processor with only avx512f falls back to a lesser kernel.
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    case ScanKernel::Avx2:
        return __builtin_cpu_supports("avx2");
#else
    case ScanKernel::Avx512:
    case ScanKernel::Avx2:
        return false;
#endif
    }
    return false;
}

std::vector<ScanKernel> availableScanKernels()
{
    std::vector<ScanKernel> out;
    for (ScanKernel k : {ScanKernel::Plain, ScanKernel::Avx2, ScanKernel::Avx512}) {
        if (scanKernelAvailable(k))
            out.push_back(k);
    }
    return out;
}

ScanKernel resolvedScanKernel(ScanKernel kernel)
{
    // Fastest counts as available, so it is excluded here; otherwise it would be returned
    // unresolved.
    if (kernel != ScanKernel::Fastest && scanKernelAvailable(kernel))
        return kernel;
    if (scanKernelAvailable(ScanKernel::Avx512))
        return ScanKernel::Avx512;
    if (scanKernelAvailable(ScanKernel::Avx2))
        return ScanKernel::Avx2;
    return ScanKernel::Plain;
}
