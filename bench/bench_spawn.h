// Child processes for the benchmark: each measurement runs in a fresh process (a fresh heap, a
// clean peak-memory counter), on one core or on all of them.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

struct Spawn {
    std::vector<std::string> args;  // args[0] is the program's path
    std::vector<std::pair<std::string, std::string>> env;  // set on top of ours
    std::string workDir;
    int cpu = -1;          // pinned to this core; -1: every core this process may use
    bool quiet = false;    // standard output to /dev/null instead of the caller
    int timeoutSeconds = 600;
    // When above 0: the child is expected to run on; after this many seconds its peak
    // resident size is read and it is killed.
    int sampleAfterSeconds = 0;
};

struct SpawnResult {
    bool ok = false;         // exit code 0 (or, when sampled, still running at the sample)
    std::string out;         // its standard output, unless quiet
    long long startNs = 0;   // CLOCK_MONOTONIC just before the fork
    long long sampledHwm = -1;  // VmHWM in bytes at the sample
};

SpawnResult spawn(const Spawn& s);

// CLOCK_MONOTONIC in nanoseconds, the clock the probe in the viewer also reads.
long long nowNs();
double nowSeconds();

// Pins the calling process to core `cpu`; -1 leaves it on every core it may use.
void pinToCpu(int cpu);

// The cores this process may run on, and the first of them at or after `wanted`.
int allowedCpus();
int pickCpu(int wanted);
// Of the cores this process may run on, the one that was idle longest over the next few
// milliseconds: other work on the machine then least disturbs a child pinned there.
int idlestCpu();

// "key=value" words of a child's report.
using Values = std::map<std::string, std::string>;
Values parseValues(const std::string& text);
// The value of `key` as a number, -1 when missing.
double number(const Values& v, const std::string& key);

// VmHWM (peak resident size) of a process from /proc/<pid>/status, in bytes; -1 if unknown.
long long peakResidentBytes(const std::string& pid = "self");
