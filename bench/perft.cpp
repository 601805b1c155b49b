// Perft: counts the leaf nodes of the legal move tree to a given depth. The
// counts are known for the start position, so any change that alters them is
// a bug in move generation, legality or apply/undo.
//
//   perft [--no-bulk] <sfen|startpos> <depth>   counts per depth and nodes per second
//   perft --bench                               legal generation in the start position
//
// Times are CPU time of the process, so that a shared machine's other work
// does not count against it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "board/initial_positions.h"
#include "board/movegen/generate.h"
#include "board/position/position.h"

using namespace zelkor;

namespace {

// Bulk counting takes the last ply from the size of the legal list; without
// it every leaf is applied and undone.
template <Color Us, bool Bulk>
uint64_t perft(Position& pos, int depth) {
    Move moves[MoveList::CAPACITY + MoveList::SLACK];
    Move* end = generate_legal<Us>(pos, moves);
    if (Bulk && depth == 1) return uint64_t(end - moves);
    uint64_t nodes = 0;
    for (Move* m = moves; m != end; ++m) {
        Move32 m32 = pos.move32_from_generated(*m);
        pos.apply_move32_with_gives_check<Us>(m32, pos.gives_check(m32));
        nodes += depth == 1 ? 1 : perft<~Us, Bulk>(pos, depth - 1);
        pos.undo_move32_unchecked<Us>(m32);
    }
    return nodes;
}

template <bool Bulk>
uint64_t run(Position& pos, int depth) {
    if (depth == 0) return 1;
    return pos.side_to_move() == BLACK ? perft<BLACK, Bulk>(pos, depth) : perft<WHITE, Bulk>(pos, depth);
}

double cpu_seconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void bench_generation() {
    Position pos = hirate_position();
    MoveList list;
    constexpr int ROUNDS = 5, CALLS = 2'000'000;
    double best = 1e9;
    size_t total = 0;
    for (int r = 0; r < ROUNDS; ++r) {
        double t0 = cpu_seconds();
        for (int i = 0; i < CALLS; ++i) {
            total += generate_legal(pos, list);
            asm volatile("" : : "r"(list.moves) : "memory");
        }
        best = std::min(best, (cpu_seconds() - t0) * 1e9 / CALLS);
    }
    std::printf("legal generation, start position: %.1f ns per call (%zu moves)\n", best, total / (ROUNDS * CALLS));
}

}  // namespace

int main(int argc, char** argv) {
    bool bulk = true;
    int arg = 1;
    if (arg < argc && !std::strcmp(argv[arg], "--bench")) {
        bench_generation();
        return 0;
    }
    if (arg < argc && !std::strcmp(argv[arg], "--no-bulk")) bulk = false, ++arg;
    if (argc - arg != 2) {
        std::fprintf(stderr, "usage: perft [--no-bulk] <sfen|startpos> <depth>\n       perft --bench\n");
        return 2;
    }
    std::string sfen = argv[arg];
    if (sfen.rfind("sfen ", 0) == 0) sfen.erase(0, 5);
    Position pos;
    if (sfen != "startpos") {
        if (auto e = pos.set_sfen(sfen)) {
            std::fprintf(stderr, "bad SFEN: %s\n", to_string(*e).c_str());
            return 2;
        }
    } else {
        pos = hirate_position();
    }
    int depth = std::atoi(argv[arg + 1]);
    pos.reserve_plies(size_t(depth) + 1);
    for (int d = 1; d <= depth; ++d) {
        double t0 = cpu_seconds();
        uint64_t n = bulk ? run<true>(pos, d) : run<false>(pos, d);
        double s = cpu_seconds() - t0;
        std::printf("depth %d: %llu nodes, %.3f s, %.1f Mnps\n", d, (unsigned long long)n, s, n / s / 1e6);
        std::fflush(stdout);
    }
    return 0;
}
