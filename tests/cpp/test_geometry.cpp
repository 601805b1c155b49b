/*
 * Checks the board tables and attack functions, partly against fixed values and partly against
 * slower, simpler computations on random boards. The fixed cases cover hash keys, squares between
 * two squares, directions and blocked rays. The random ones compare piece_attacks with a reference
 * walk, and then reaches with piece_attacks, so the second comparison is only as good as the
 * first. The random generators have fixed seeds, which makes a failure repeatable.
 */
#include <cstdint>
#include <random>

#include "board/attack_tables.h"
#include "board/lookup.h"
#include "board/reach.h"
#include "board/zobrist.h"
#include "check.h"
#include "positions.h"
#include "reference.h"

using namespace zelkor;

namespace {

Bitboard squares(std::initializer_list<const char*> list) {
    Bitboard b;
    for (const char* s : list) b.set(sq(s));
    return b;
}

Bitboard random_occupancy(std::mt19937_64& rng) {
    // Sparse and dense boards both matter: a blocker right next to the
    // origin and rays that run to the edge.
    uint64_t density = rng() % 4;
    // Each round of the loop below keeps about half of the set bits, so density 0 fills about 1/2
    // of the squares and density 3 about 1/16.
    uint64_t lo = rng(), hi = rng();
    for (uint64_t i = 0; i < density; ++i) lo &= rng(), hi &= rng();
    return Bitboard::from_parts(lo, hi);
}

}  // namespace

TEST(zobrist_keys_match_the_published_samples) {
    CHECK_EQ(ZOBRIST.side_key, 0x909d1e2758b29699ull);
    const uint64_t hand[2][8] = {
        {0, 0x2af2b058bd369fb8, 0x651b5765a0c85c50, 0x922bd7fca21a9f07, 0xf767e0787562b4a4, 0xf15e433849ddc617,
         0xaae476a454e97668, 0x7a319d44a298748d},
        {0, 0x885081105285784b, 0x06f7621d97401344, 0xdc7498daf03c6b5a, 0x0d9eb326f0f673a0, 0x3970c8c29d8c2d79,
         0xc9efc5f8ff2a4754, 0xcd6c69730de74593},
    };
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t < 8; ++t) CHECK_EQ(ZOBRIST.hand[c][t], hand[c][t]);
    CHECK_EQ(ZOBRIST.psq[1][0], 0x18eb44a8969b4411ull);
    CHECK_EQ(ZOBRIST.psq[1][1], 0x333fa588187734c2ull);
    CHECK_EQ(ZOBRIST.psq[1][2], 0xc27249e3e0cfc54cull);
    CHECK_EQ(ZOBRIST.psq[8][0], 0xe0b478dcb27a1d8aull);
    CHECK_EQ(ZOBRIST.psq[17][0], 0x854c5901fb559ed5ull);
    CHECK_EQ(ZOBRIST.psq[31][80], 0x377ce1d6dcf921e9ull);
    // Square index 81 lies after the 81 board squares, 0 to 80. Its zero keys, like those of piece
    // 0 below, leave a hash unchanged when they are XORed in.
    for (int p = 0; p < PIECE_NB; ++p) CHECK_EQ(ZOBRIST.psq[p][81], 0ull);
    for (int s = 0; s < 82; ++s) CHECK_EQ(ZOBRIST.psq[0][s], 0ull);
}

TEST(between_and_direction_edge_cases) {
    init_geometry();
    // The two end squares do not belong to the set: 1a to 9i gives the seven squares inside the
    // diagonal. Neighbours and squares not on one line give an empty set.
    CHECK(between(sq("1a"), sq("9i")) == squares({"2b", "3c", "4d", "5e", "6f", "7g", "8h"}));
    CHECK(between(sq("5e"), sq("5f")).is_empty());
    CHECK(between(sq("1a"), sq("2c")).is_empty());
    CHECK(between(sq("5e"), SQ_NONE).is_empty());
    CHECK(between(sq("7a"), sq("9a")) == squares({"8a"}));  // across the word boundary
    // The direction goes from the first square to the second. File 1 is on the right, so 1a lies
    // right and up from 5e.
    CHECK_EQ(direction(sq("5e"), sq("5a")), DIR_UP);
    CHECK_EQ(direction(sq("5e"), sq("1a")), DIR_RIGHT_UP);
    CHECK_EQ(direction(sq("5e"), sq("9i")), DIR_LEFT_DOWN);
    CHECK_EQ(direction(sq("5e"), sq("6g")), DIR_NONE);
    CHECK_EQ(direction(sq("5e"), sq("5e")), DIR_NONE);
    CHECK_EQ(direction(SQ_NONE, sq("5e")), DIR_NONE);

    // Numbering: first met in (a, b) order, one set per distinct pair, symmetric.
    int highest = 0;
    for (int a = 0; a < 82; ++a)
        for (int b = 0; b < 82; ++b) {
            CHECK_EQ(between_index(Square(a), Square(b)), between_index(Square(b), Square(a)));
            highest = std::max<int>(highest, between_index(Square(a), Square(b)));
        }
    CHECK_EQ(highest, BETWEEN_BB_COUNT - 1);
    // 1c is the first square with something between it and 1a, namely 1b, so that set gets index
    // 1; 1b and 1c, for 1d, get index 2.
    CHECK_EQ(between_index(sq("1a"), sq("1c")), 1);
    CHECK_EQ(between_index(sq("1a"), sq("1d")), 2);
}

TEST(slider_attacks_examples) {
    Bitboard empty;
    CHECK_EQ(rook_attacks(sq("5e"), empty).count(), 16);
    // A ray includes the blocker and stops there, whatever its colour, as an occupancy has no
    // colours: 5c is attacked and 5b is not.
    Bitboard blocked = rook_attacks(sq("5e"), squares({"5c"}));
    CHECK(blocked.test(sq("5d")) && blocked.test(sq("5c")) && !blocked.test(sq("5b")));
    CHECK(lance_attacks(sq("1i"), BLACK, empty) == (FILE_BB[FILE_1] ^ squares({"1i"})));
    CHECK(lance_attacks(sq("1i"), WHITE, empty).is_empty());
    // 16 bishop squares from the centre and 4 single steps make 20.
    CHECK_EQ(piece_attacks(HORSE, sq("5e"), BLACK, empty).count(), 20);
    CHECK(piece_attacks(GOLD_LIKE, sq("5e"), BLACK, empty).is_empty());
    CHECK(piece_attacks(NO_PIECE_TYPE, sq("5e"), BLACK, empty).is_empty());
    // Rays over the word boundary, blocked on either side of it.
    CHECK(bishop_attacks(sq("7g"), squares({"8f"})).test(sq("8f")));
    CHECK(!bishop_attacks(sq("7g"), squares({"8f"})).test(sq("9e")));
    CHECK(rook_attacks(sq("1e"), squares({"7e"})).test(sq("7e")));
    CHECK(!rook_attacks(sq("1e"), squares({"7e"})).test(sq("8e")));
    CHECK(rook_attacks(sq("9e"), squares({"8e"})) .test(sq("8e")));
    CHECK(!rook_attacks(sq("9e"), squares({"8e"})).test(sq("7e")));
}

TEST(every_piece_attack_matches_a_board_walk) {
    std::mt19937_64 rng(20151225);
    for (int round = 0; round < 300; ++round) {
        Bitboard occ = random_occupancy(rng);
        for (int s = 0; s < SQUARE_NB; ++s)
            for (int pt = PAWN; pt <= DRAGON; ++pt)
                for (Color c : {BLACK, WHITE})
                    CHECK(piece_attacks(PieceType(pt), Square(s), c, occ) ==
                          reference::attacks(PieceType(pt), c, Square(s), occ));
    }
}

TEST(reach_by_step_agrees_with_the_attack_sets) {
    init_geometry();
    std::mt19937_64 rng(1729);
    for (int round = 0; round < 40; ++round) {
        Bitboard occ = random_occupancy(rng);
        for (int pc = 0; pc < PIECE_NB; ++pc)
            for (int s = 0; s < SQUARE_NB; ++s) {
                PieceType pt = type_of(Piece(pc));
                // reaches must answer false for a king, even next to its target, so the expected
                // set is empty here. Callers have to handle king steps themselves.
                Bitboard attacks = pt == KING ? Bitboard() : piece_attacks(pt, Square(s), color_of(Piece(pc)), occ);
                for (int t = 0; t < SQUARE_NB; ++t)
                    CHECK_EQ(reaches(Piece(pc), Square(s), Square(t), occ), attacks.test(Square(t)));
            }
    }
}

TEST(file_fill_covers_exactly_the_occupied_files) {
    std::mt19937_64 rng(7);
    for (int round = 0; round < 2000; ++round) {
        Bitboard b = random_occupancy(rng);
        // Four boards ANDed together leave at most about 1/16 of the squares, so that many files
        // stay empty. On a denser board nearly each file would be filled and a wrong fill could go
        // unnoticed.
        for (int k = 0; k < 3; ++k) b &= random_occupancy(rng);
        Bitboard expected;
        for (int f = 0; f < FILE_NB; ++f)
            if (b & FILE_BB[f]) expected |= FILE_BB[f];
        CHECK(file_fill_bb(b) == expected);
    }
}
