// Times the two 256-bit position codes over the positions of long random
// playouts: encode each position, then decode each code into one board.
//
//   codecs [positions]   ns per call for each codec and direction
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "board/movegen/generate.h"
#include "board/position/huffman_coded_pos.h"
#include "board/position/packed_sfen.h"
#include "board/position/position.h"

using namespace zelkor;

namespace {

// Random games from the start position, restarted at mate or after 300 plies;
// each position is reloaded so that it carries no history.
std::vector<Position> playout_positions(size_t n) {
    std::mt19937_64 rng(1);
    std::vector<Position> out;
    out.reserve(n);
    Position pos = hirate_position();
    int ply = 0;
    while (out.size() < n) {
        Position copy;
        copy.set_sfen(pos.sfen());
        out.push_back(std::move(copy));
        MoveList list;
        if (++ply > 300 || !generate_legal(pos, list)) {
            pos = hirate_position();
            ply = 0;
            continue;
        }
        pos.apply_move32(pos.move32_from_generated(list[rng() % list.size()]));
    }
    return out;
}

// Best of several rounds over the whole set, in ns per call.
template <typename F>
double time_per_call(size_t calls, F&& body) {
    double best = 1e18;
    for (int round = 0; round < 7; ++round) {
        auto t0 = std::chrono::steady_clock::now();
        body();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best * 1e9 / double(calls);
}

template <auto Encode, auto Decode>
void bench(const char* name, const std::vector<Position>& positions) {
    std::vector<PositionBytes> codes(positions.size());
    double encode_ns = time_per_call(positions.size(), [&] {
        for (size_t i = 0; i < positions.size(); ++i)
            if (Encode(positions[i], codes[i])) std::abort();
        asm volatile("" : : "r"(codes.data()) : "memory");
    });
    Position board;
    uint64_t keys = 0;
    double decode_ns = time_per_call(codes.size(), [&] {
        for (const PositionBytes& c : codes) {
            if (Decode(board, c.data(), 1)) std::abort();
            keys += board.key();
        }
    });
    std::printf("%-16s encode %6.1f ns   decode %6.1f ns   (%zu positions, %llx)\n", name, encode_ns, decode_ns,
                positions.size(), (unsigned long long)keys);
}

}  // namespace

int main(int argc, char** argv) {
    size_t n = argc > 1 ? size_t(std::atol(argv[1])) : 100000;
    std::vector<Position> positions = playout_positions(n);
    bench<to_huffman_coded_pos, set_huffman_coded_pos>("HuffmanCodedPos", positions);
    bench<to_packed_sfen, set_packed_sfen>("PackedSfen", positions);
    return 0;
}
