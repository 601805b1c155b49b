// Times the training formats in the core, without Python: 1,000 games of
// seeded random playouts (about 150 moves, every move evaluated) written and
// read as pack and sbinpack, and walked into PackedSfenValue entries.
//
//   training_formats [games] [rounds]   ns per move and MB/s, best of rounds
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "board/initial_positions.h"
#include "board/movegen/generate.h"
#include "records/formats/pack.h"
#include "records/formats/psv_entries.h"
#include "records/formats/sbinpack.h"

using namespace zelkor;

namespace {

// The fixed seed makes every run with the same n time the same games. Each game draws a length of
// 120 + (0 to 60) plies and stops sooner if no legal move is left; the result is recorded as a
// black win however the game ended.
std::vector<GameRecord> random_games(size_t n) {
    std::mt19937_64 rng(2026);
    std::vector<GameRecord> games;
    for (size_t g = 0; g < n; ++g) {
        Position pos = hirate_position();
        std::vector<MoveRecord> moves;
        int plies = 120 + int(rng() % 61);
        for (int i = 0; i < plies; ++i) {
            MoveList list;
            if (!generate_legal(pos, list)) break;
            Move m = list[rng() % list.size()];
            // The Move32 is derived from the position before the move, so the conversion has to
            // come before the apply.
            pos.apply_move32(pos.move32_from_generated(m));
            MoveEngineInfo info;
            // The remainder 0 to 4000 becomes an eval from -2000 to 2000. The cast to int comes
            // before the subtraction, which in unsigned arithmetic would wrap for remainders below
            // 2000.
            info.eval = EngineScore::saturated(int(rng() % 4001) - 2000);
            moves.emplace_back(m, std::nullopt, std::nullopt, std::move(info));
        }
        games.push_back(*GameRecord::from_main_line(std::string(STARTPOS_SFEN), std::move(moves),
                                                    terminal_from_result(GameResult::BLACK_WIN)));
    }
    return games;
}

// Wall time of the fastest round. Whatever f creates locally is also destroyed inside the timed
// span.
template <typename F>
double best_seconds(int rounds, F f) {
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        auto t = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
    }
    return best;
}

// For example, 0.03 s over 150,000 moves and 600,000 bytes prints 200 ns/move and 20 MB/s.
void report(const char* what, double seconds, size_t moves, size_t bytes) {
    std::printf("%-16s %8.1f ns/move %9.1f MB/s\n", what, seconds * 1e9 / double(moves), double(bytes) / seconds / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    size_t n = argc > 1 ? size_t(std::atol(argv[1])) : 1000;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    std::vector<GameRecord> games = random_games(n);
    size_t moves = 0;
    for (const GameRecord& g : games) moves += g.main_line_ids().size();
    std::printf("%zu games, %zu moves\n", n, moves);

    ByteWriter pack;
    double t = best_seconds(rounds, [&] {
        // Starting empty each round keeps one copy of the games in the writer; the last round's
        // bytes are the input of the read below.
        pack = ByteWriter();
        for (const GameRecord& g : games)
            if (append_pack_game(g, pack)) std::abort();
    });
    report("write pack", t, moves, pack.size());
    t = best_seconds(rounds, [&] {
        std::vector<GameRecord> out;
        out.reserve(n);
        if (read_pack(pack.bytes(), [&](GameRecord&& g) {
                out.push_back(std::move(g));
                return true;
            }))
            std::abort();
    });
    report("read pack", t, moves, pack.size());

    std::vector<std::vector<uint8_t>> chains(n);
    size_t sbin_bytes = 0;
    t = best_seconds(rounds, [&] {
        // Without this reset the sizes would add up over the rounds and inflate the MB/s.
        sbin_bytes = 0;
        for (size_t i = 0; i < n; ++i) {
            ByteWriter out;
            if (write_sbinpack(games[i], {}, out)) std::abort();
            sbin_bytes += out.size();
            // The size is taken first, since release gives the buffer away.
            chains[i] = out.release();
        }
    });
    report("write sbinpack", t, moves, sbin_bytes);
    t = best_seconds(rounds, [&] {
        for (const auto& c : chains) {
            std::optional<GameRecord> r;
            if (read_sbinpack(c, r)) std::abort();
        }
    });
    report("read sbinpack", t, moves, sbin_bytes);

    t = best_seconds(rounds, [&] {
        for (const GameRecord& g : games) {
            DefaultInitVector<PackedSfenValueRecord> entries;
            if (collect_record_psv_entries(g, {}, entries)) std::abort();
        }
    });
    // The byte count is computed as one entry per main-line move, not summed from the collected
    // vectors.
    report("psv entries", t, moves, moves * sizeof(PackedSfenValueRecord));
}
