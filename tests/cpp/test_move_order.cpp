#include <random>
#include <string>
#include <vector>

#include "board/initial_positions.h"
#include "board/movegen/generate.h"
#include "check.h"
#include "positions.h"
#include "records/formats/move_order.h"

using namespace zelkor;

namespace {

std::string joined(const std::vector<Move32>& moves, size_t n) {
    std::string out;
    for (size_t i = 0; i < n && i < moves.size(); ++i) {
        if (i) out += ' ';
        out += move_to_usi(moves[i]).view();
    }
    return out;
}

// Index and move at index agree with the sorted legal list, in both
// directions: asked of an order that has counted everything, and of fresh
// ones that count only as far as each question needs.
void check_against_sorted_list(const Position& pos) {
    std::vector<Move32> sorted = ordered_legal_moves(pos);
    const uint32_t n = uint32_t(sorted.size());
    MoveOrder counted(pos);
    CHECK_EQ(counted.size(), n);
    for (uint32_t i = 0; i < n; ++i) {
        const Move m = move16(sorted[i]);
        CHECK_EQ(counted.move_at(i), m);
        CHECK_EQ(counted.index_of(m), i);
        MoveOrder fresh(pos);
        CHECK_EQ(fresh.move_at(i), m);
        CHECK_EQ(fresh.index_of(m), i);
        CHECK_EQ(MoveOrder(pos).index_of(m), i);
    }
    CHECK_EQ(counted.move_at(n), MOVE_NONE);
    CHECK_EQ(MoveOrder(pos).move_at(n), MOVE_NONE);
}

}  // namespace

// Worked out by hand from the key: black's start goes pawns, lances,
// silvers, golds, rook, king; within a kind by destination rank, then file
// centre-out (5 4 6 3 7 2 8 1 9), then origin. White counts ranks and files
// from its own side, so after 7g7f its pawn on file 6 comes second.
TEST(canonical_order_of_the_opening) {
    Position pos = hirate_position();
    CHECK_EQ(joined(ordered_legal_moves(pos), 30),
             "5g5f 4g4f 6g6f 3g3f 7g7f 2g2f 8g8f 1g1f 9g9f 1i1h 9i9h 3i4h 7i6h 3i3h 7i7h "
             "4i5h 6i5h 4i4h 6i6h 4i3h 6i7h 2h5h 2h4h 2h6h 2h3h 2h7h 2h1h 5i5h 5i4h 5i6h");
    pos = load("lnsgkgsnl/1r5b1/ppppppppp/9/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL w - 2");
    CHECK_EQ(joined(ordered_legal_moves(pos), 9), "5c5d 6c6d 4c4d 7c7d 3c3d 8c8d 2c2d 9c9d 1c1d");
    // Quiet moves, then captures, the plain one before the promotion, then
    // drops, which skip the pawn's file.
    pos = load("4k4/7p1/7P1/9/9/9/9/9/4K4 b P 1");
    CHECK_EQ(joined(ordered_legal_moves(pos), 12), "5i5h 5i4h 5i6h 5i4i 5i6i 2c2b 2c2b+ P*5b P*4b P*6b P*3b P*7b");
}

// Over random games from every start, a crowded drop position, check,
// double check, pins, a missing king, two kings of one side and a board of
// promoted pieces: counting gives exactly the positions of the sorted list.
TEST(counting_matches_the_sorted_list_in_random_games) {
    std::vector<std::string_view> starts;
    for (const auto& info : INITIAL_POSITIONS)
        if (!info.name.empty()) starts.push_back(info.sfen);
    starts.push_back("l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1");
    starts.push_back("R7R/1S1S1S1S1/3B1B3/1S5S1/9/3K5/9/9/LkL1L1L1L b RBGSNLP 1");
    starts.push_back("4k4/9/9/9/9/9/9/9/4K4 b 2R2B4G4S4N4L18P 1");
    starts.push_back("4k4/4r4/9/9/4b4/9/4G4/3S1N3/4K4 b P 1");
    starts.push_back("9/9/9/9/4k4/9/9/9/9 w 2R2B4G4S4N4L18P 1");
    starts.push_back("4k4/9/9/9/9/9/9/9/2K1K4 b RGrg 1");
    starts.push_back("k3r4/9/9/9/8b/9/4L4/3N1S3/4K4 b - 1");
    starts.push_back("4k4/9/+P+P+P+P+P+P+P+P+P/2+B3+R2/9/2+r3+b2/+p+p+p+p+p+p+p+p+p/9/4K4 b 2L2N2S2l2n2s 1");
    std::mt19937_64 rng(20250611);
    int positions = 0, checks = 0;
    for (std::string_view start : starts)
        for (int game = 0; game < 4; ++game) {
            Position pos = load(start);
            for (int ply = 0; ply < 200; ++ply) {
                check_against_sorted_list(pos);
                ++positions;
                checks += pos.in_check();
                MoveList list;
                if (!generate_legal(pos, list)) break;
                pos.apply_move32(pos.move32_from_generated(list[rng() % list.size()]));
            }
        }
    CHECK(positions > 5000);
    CHECK(checks > 100);
}
