// Times the opening books on the positions of random playouts: a memory book
// filled with one to five legal moves per position, the static book made from
// it, lookups that hit and miss, the byte image both ways, and the builder
// over random games.
//
//   book [entries] [games]   defaults 1000000, 10000
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "board/initial_positions.h"
#include "board/movegen/generate.h"
#include "book/builder.h"
#include "book/memory_book.h"
#include "book/static_book.h"

using namespace zelkor;

namespace {

struct Sample {
    uint64_t key;
    BookMove move;
};

// Book moves of random games from the start position, restarted at mate or
// after 300 plies. Positions repeat across games, so a key may collect moves
// from several samples.
std::vector<Sample> playout_samples(size_t n, std::mt19937_64& rng) {
    std::vector<Sample> out;
    out.reserve(n);
    Position pos = hirate_position();
    int ply = 0;
    while (out.size() < n) {
        MoveList list;
        if (++ply > 300 || !generate_legal(pos, list)) {
            pos = hirate_position();
            ply = 0;
            continue;
        }
        size_t moves = 1 + rng() % 5;
        for (size_t i = 0; i < moves && out.size() < n; ++i)
            out.push_back({pos.key(), {list[rng() % list.size()], int16_t(rng()), uint16_t(rng() % 64)}});
        pos.apply_move32(pos.move32_from_generated(list[rng() % list.size()]));
    }
    return out;
}

// Random games of up to `plies` legal moves from the start position, each
// move with an eval.
std::vector<GameRecord> random_games(size_t n, int plies, std::mt19937_64& rng) {
    std::vector<GameRecord> games;
    games.reserve(n);
    while (games.size() < n) {
        Position pos = hirate_position();
        std::vector<MoveRecord> moves;
        for (int i = 0; i < plies; ++i) {
            MoveList list;
            if (!generate_legal(pos, list)) break;
            Move m = list[rng() % list.size()];
            moves.emplace_back(m);
            moves.back().update_engine_info([&](MoveEngineInfo& info) { info.eval = EngineScore{int16_t(rng())}; });
            pos.apply_move32(pos.move32_from_generated(m));
        }
        games.push_back(*GameRecord::from_main_line(std::string(STARTPOS_SFEN), std::move(moves), std::nullopt));
    }
    return games;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Best of several rounds, in seconds.
template <typename F>
double best_time(int rounds, F&& body) {
    double best = 1e18;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        body();
        best = std::min(best, seconds_since(t0));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    size_t entries = argc > 1 ? size_t(std::atol(argv[1])) : 1000000;
    size_t games = argc > 2 ? size_t(std::atol(argv[2])) : 10000;
    std::mt19937_64 rng(1);

    // About three moves per position; stop once the book has its entries.
    std::vector<Sample> samples = playout_samples(entries * 3, rng);
    MemoryBook memory;
    double insert_s = best_time(1, [&] {
        for (const Sample& s : samples) {
            if (memory.size() == entries && !memory.contains(s.key)) continue;
            if (memory.insert_move(s.key, s.move)) std::abort();
        }
    });
    std::printf("memory book: %zu entries, %zu moves, insert %.1f ns per move, %.1f MB\n", memory.size(),
                memory.move_count(), insert_s * 1e9 / double(samples.size()), double(memory.memory_bytes()) / 1e6);

    StaticBook book;
    double build_s = best_time(3, [&] { book = StaticBook::from_memory_book(memory); });
    std::printf("static book: %zu entries, %zu moves, from_memory_book %.1f ms, %.1f MB in memory "
                "(%.2f bytes per entry + 6 per move)\n",
                book.size(), book.move_count(), build_s * 1e3, double(book.memory_bytes()) / 1e6,
                double(book.memory_bytes() - 6 * book.move_count()) / double(book.size()));

    std::vector<uint64_t> hits(book.size()), misses(book.size());
    for (size_t i = 0; i < book.size(); ++i) hits[i] = book.key_at(i);
    std::shuffle(hits.begin(), hits.end(), rng);
    for (uint64_t& k : misses) {
        do k = rng();
        while (book.contains(k));
    }
    // find is the search alone; in place adds reading the entry's moves where
    // they lie; get copies them into an entry.
    for (auto [name, set] : {std::pair{"hit", &hits}, std::pair{"miss", &misses}}) {
        const std::vector<uint64_t>* keys = set;  // a lambda can capture it, a binding not before clang 16
        size_t found = 0;
        double find_s = best_time(5, [&] {
            for (uint64_t k : *keys) found += book.find(k) != StaticBook::NOT_FOUND;
        });
        int64_t scores = 0;
        double in_place_s = best_time(5, [&] {
            for (uint64_t k : *keys)
                if (size_t i = book.find(k); i != StaticBook::NOT_FOUND)
                    for (const BookMove& m : book.moves_at(i)) scores += m.score;
        });
        size_t moves = 0;
        double get_s = best_time(5, [&] {
            for (uint64_t k : *keys)
                if (auto e = book.get(k)) moves += e->moves.size();
        });
        double per = 1e9 / double(keys->size());
        std::printf("lookup %-4s find %6.1f ns   in place %6.1f ns   get %6.1f ns   (%zu found, %zu moves, %lld)\n",
                    name, find_s * per, in_place_s * per, get_s * per, found, moves, (long long)scores);
    }

    // Into fresh memory each time, as a new bytes object would be.
    double write_s = best_time(5, [&] {
        std::unique_ptr<uint8_t[]> image(new uint8_t[book.byte_size()]);
        book.write_bytes(image.get());
        asm volatile("" : : "r"(image.get()) : "memory");
    });
    std::vector<uint8_t> bytes = book.to_bytes();
    StaticBook parsed;
    double parse_s = best_time(5, [&] {
        if (StaticBook::from_bytes(bytes, parsed)) std::abort();
    });
    if (parsed.to_bytes() != bytes) std::abort();
    std::printf("image: %.1f MB, write_bytes %.1f ms, from_bytes %.1f ms\n", double(bytes.size()) / 1e6, write_s * 1e3,
                parse_s * 1e3);

    std::vector<GameRecord> records = random_games(games, 150, rng);
    size_t record_moves = 0;
    for (const GameRecord& r : records) record_moves += r.node_count() - 1;
    size_t built = 0;
    double extend_s = 1e18, static_s = 1e18, memory_s = 1e18;
    for (int round = 0; round < 3; ++round) {
        BookBuilder builder;
        extend_s = std::min(extend_s, best_time(1, [&] {
            for (const GameRecord& r : records)
                if (builder.extend_from_game_record(r, 0, 0)) std::abort();
        }));
        BookBuilder twin = builder;
        static_s = std::min(static_s, best_time(1, [&] { built = builder.build_static().size(); }));
        memory_s = std::min(memory_s, best_time(1, [&] { twin.into_memory(); }));
    }
    double per_move = 1e9 / double(record_moves);
    std::printf("builder: %zu games, %zu moves, %zu keys: extend_from_game_record %.1f ns per move, then "
                "build_static %.1f ns, into_memory %.1f ns per move\n",
                records.size(), record_moves, built, extend_s * per_move, static_s * per_move, memory_s * per_move);
    return 0;
}
