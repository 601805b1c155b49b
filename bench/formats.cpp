// Times the CSA and JKF readers and writers in the core on a real server
// log: 196 moves with times and evaluation comments (42 KB).
//
//   formats [path [reps]]   µs of CPU time per read, per CSA write and per
//                           JKF write; the best of several rounds
#include <cstdlib>
#include <cstdio>
#include <string>

#include "tool.h"
#include "records/formats/csa_reader.h"
#include "records/formats/csa_writer.h"
#include "records/formats/jkf_writer.h"

using namespace zelkor;

using bench::best_us;

int main(int argc, char** argv) {
    std::string path = argc > 1 ? argv[1] : "tests/data/corpus/csa/floodgate2016_v2_evals_toryo.csa";
    auto input = bench::read_input(path);
    if (!input) return 1;
    std::string text = std::move(*input);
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
