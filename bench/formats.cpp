// Times the CSA and JKF readers and writers in the core on a real server
// log: 196 moves with times and evaluation comments (42 KB).
//
//   formats [path [reps]]   µs of CPU time per read, per CSA write and per
//                           JKF write; the best of several rounds
#include <time.h>

#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "records/formats/csa_reader.h"
#include "records/formats/csa_writer.h"
#include "records/formats/jkf_writer.h"

using namespace zelkor;

namespace {

// The thread's own CPU time: the machine is shared, and wall time counts
// the waits for a core too.
double cpu_us() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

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

}  // namespace

int main(int argc, char** argv) {
    std::string path = argc > 1 ? argv[1] : "tests/data/corpus/csa/floodgate2016_v2_evals_toryo.csa";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    int reps = argc > 2 ? std::atoi(argv[2]) : 200;

    std::optional<GameRecord> record;
    if (auto e = parse_csa_str(text, record)) {
        std::fprintf(stderr, "%s\n", e->display().c_str());
        return 1;
    }
    size_t sink = 0;
    double read = best_us([&] {
        std::optional<GameRecord> r;
        (void)parse_csa_str(text, r);
        sink += r->node_count();
    }, reps);
    double csa = best_us([&] {
        std::string out;
        (void)write_csa(*record, out);
        sink += out.size();
    }, reps);
    double jkf = best_us([&] {
        std::string out;
        (void)export_jkf(*record, out);
        sink += out.size();
    }, reps);
    std::printf("%s: %zu bytes, %zu moves\n", path.c_str(), text.size(), record->main_line_ids().size());
    std::printf("read CSA   %8.1f us\nwrite CSA  %8.1f us\nwrite JKF  %8.1f us\n", read, csa, jkf);
    return sink == 0;
}
