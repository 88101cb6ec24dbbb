// How much OBJ text this machine can load: the bound above which the launcher refuses a plain
// model before the program starts, and the library's feed ends an unpacked or streamed one.
// Needs no GL context.
#pragma once

#include <cstdint>
#include <string>

namespace launch {

// The program's peak memory over the size of the OBJ text it loaded, on the benchmark's height
// grids of 155 to 902 MB (bench/bench_inputs.cpp) read from the path and from a pipe, the
// driver's own memory included, on llvmpipe under Xvfb, 2027-01-02:
//   resident (VmHWM): tri 2.83 (211 MB) 1.98 (902 MB), quad 3.28 (167 MB) 2.35 (709 MB),
//                     pos 6.12 (155 MB) 5.03 (640 MB); 20M faces "f 1 2 3" alone 7.02 (160 MB)
//   address space (VmPeak): tri 5.30 and 2.63, quad 6.39 and 3.08, pos 9.49 and 5.93
// The worst grid, pos at its smallest (where the driver's share weighs most), is taken for both.
constexpr double kResidentBytesPerTextByte = 6.12;
constexpr double kAddressBytesPerTextByte = 9.49;
// Room for what the measurement did not see: other drivers, threads and allocators.
constexpr double kLimitMargin = 1.25;

// The limit for `availableBytes` of memory (MemAvailable) and an address-space limit of
// `addressLimitBytes` (RLIMIT_AS), either 0 when unknown or unlimited: the smaller of the two
// budgets, each over its figure and the margin. UINT64_MAX when both are unknown.
uint64_t modelLimit(uint64_t availableBytes, uint64_t addressLimitBytes);

// MemAvailable in bytes from a /proc/meminfo text; 0 when it is not there.
uint64_t memAvailableIn(const std::string& meminfo);

// The limit for this process, from /proc/meminfo and its own RLIMIT_AS, which the program
// inherits.
uint64_t modelLimitHere();

}  // namespace launch
