#pragma once
// What the C++ benchmark tools share: their input file and their clock.
#include <time.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace zelkor::bench {

// The bytes of the file, or nothing (said on stderr) when it cannot be read.
inline std::optional<std::string> read_input(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The thread's own CPU time: the machine is shared, and wall time counts
// the waits for a core too.
inline double cpu_us() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

// µs per call of f, the best of several rounds of `reps` calls.
template <class F>
double best_us(F&& f, int reps) {
    double best = 1e30;
    for (int round = 0; round < (reps > 1 ? 7 : 1); ++round) {
        double t0 = cpu_us();
        for (int i = 0; i < reps; ++i) f();
        double us = (cpu_us() - t0) / reps;
        best = us < best ? us : best;
    }
    return best;
}

}  // namespace zelkor::bench
