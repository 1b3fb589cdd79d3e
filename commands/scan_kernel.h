#pragma once

#include <vector>

// Which of the processor's vector instructions a whole-list command (FIND, DUPLICATES) scans the
// bytes with: the fastest the processor runs, or one named, so that tests can run every one the
// processor has and compare their results. Every kernel gives exactly the same results.
enum class ScanKernel {
    Fastest,
    Avx512, // AVX-512 BW
    Avx2,
    Plain, // no vector instructions
};

// Whether this processor runs `kernel` (Fastest and Plain always).
bool scanKernelAvailable(ScanKernel kernel);

// Every kernel this processor runs, Plain first, Fastest not among them.
std::vector<ScanKernel> availableScanKernels();

// `kernel` as it runs here: Fastest becomes the fastest available; a kernel the processor does not
// run becomes the fastest one it does.
ScanKernel resolvedScanKernel(ScanKernel kernel);

// How a whole-list command scans: with which kernel, and on how many threads (0: as many as help
// here, one for a small file).
struct ScanWay {
    ScanWay(ScanKernel k = ScanKernel::Fastest, int l = 0) : kernel(k), lanes(l) {}
    ScanKernel kernel;
    int lanes;
};
