#include <random>
#include <string_view>

#include "board/movegen/generate.h"
#include "book/book_key.h"
#include "check.h"
#include "positions.h"
#include "reference.h"

using namespace zelkor;

namespace {

// The key of the position after m, from scratch: the reference plays m on a
// plain board and a fresh position computes the keys of the result.
uint64_t reference_key_after(const Position& pos, Move m) {
    Position after;
    (void)after.set_position_state(reference::apply(pos.position_state(), m));  // material never changes in play
    return after.key();
}

// Starting points with hands, promoted pieces within reach of a capture, and
// either side to move.
constexpr std::string_view PLAYOUT_STARTS[] = {
    "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1",
    "lnsgkgsnl/1r7/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1",
    "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1",
    "4k4/9/9/9/9/4+p4/4G4/9/4K4 b - 1",
    "4k4/4g4/4+P4/9/9/9/9/9/4K4 w - 1",
    "ln1g3nl/1r1s1kg2/p1pppp1pp/6p2/1p7/2P6/PPBPPPPPP/2S2SKR1/LN1G1G1NL w b 20",
};

}  // namespace

TEST(book_key_after_is_the_key_after_every_pseudo_legal_move) {
    struct {
        int drops = 0, promotions = 0, promoted_captures = 0, by_color[COLOR_NB] = {};
    } seen;
    std::mt19937_64 rng(20240611);
    for (std::string_view sfen : PLAYOUT_STARTS) {
        Position pos = load(sfen);
        for (int ply = 0; ply < 60; ++ply) {
            CHECK_EQ(book_key_from_position(pos).low, pos.key());
            MoveList pseudo;
            generate_pseudo_legal(pos, pseudo);
            for (Move m : pseudo) {
                BookKey key{1, 1};
                CHECK(!book_key_after(pos, m, key));
                CHECK_EQ(key.low, reference_key_after(pos, m));
                CHECK_EQ(key.high, 0u);
                seen.drops += is_drop(m);
                seen.promotions += !is_drop(m) && is_promotion(m);
                seen.promoted_captures += !is_drop(m) && is_promoted(type_of(pos.piece_on(to_sq(m))));
                ++seen.by_color[pos.side_to_move()];
            }
            MoveList legal;
            if (!generate_legal(pos, legal)) break;
            pos.apply_move32(pos.move32_from_generated(legal[rng() % legal.size()]));
        }
    }
    // The playouts reach every kind of key change.
    CHECK(seen.drops > 0);
    CHECK(seen.promotions > 0);
    CHECK(seen.promoted_captures > 0);
    CHECK(seen.by_color[BLACK] > 0 && seen.by_color[WHITE] > 0);
}

// The squares and the dropped type index the board and the key tables; a
// value that is no board move is refused before any lookup.
TEST(book_key_after_refuses_what_is_no_board_move) {
    const struct {
        Move move;
        const char* text;
    } cases[] = {
        {Move(0xFFFF), "invalid data: move 0xffff is not a board move"},
        {make_move(SQ_11, Square(81)), "invalid data: move 0x51 is not a board move"},
        {make_move(Square(127), SQ_11), "invalid data: move 0x3f80 is not a board move"},
        {make_drop(NO_PIECE_TYPE, SQ_55), "invalid data: move 0x4028 is not a board move"},
        {make_drop(KING, SQ_55), "invalid data: move 0x4428 is not a board move"},
        {Move(0x7FFF), "invalid data: move 0x7fff is not a board move"},
        {MOVE_NONE, "invalid data: move 0x0 is not a board move"},
        {MOVE_NULL, "invalid data: move 0x81 is not a board move"},
    };
    Position pos = hirate_position();
    for (const auto& c : cases) {
        BookKey key{7, 9};
        auto e = book_key_after(pos, c.move, key);
        CHECK(e.has_value());
        if (e) CHECK_EQ(e->display(), std::string(c.text));
        CHECK(key.low == 7 && key.high == 9);
    }
}
