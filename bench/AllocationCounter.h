#pragma once
// Counting replacement of the global allocator for a benchmark program (include it in exactly one
// source of the program), to show what a steady-state frame allocates.
#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<long> g_allocations{0};
// While set, each allocation prints where it came from (to find the ones a frame should not make).
inline std::atomic<bool> g_traceAllocations{false};

inline void traceAllocation(std::size_t n) {
    g_traceAllocations = false;  // backtrace itself may allocate
    void* frames[24];
    int depth = backtrace(frames, 24);
    static const char header[] = "--- allocation\n";
    (void)!write(2, header, sizeof header - 1);
    (void)n;
    backtrace_symbols_fd(frames, depth, 2);
    g_traceAllocations = true;
}

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    ++g_allocations;
    if (g_traceAllocations) traceAllocation(n);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
