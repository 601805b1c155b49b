/*
 * Supplies the code tables for a 32-byte position and hands them to the shared encoder and decoder
 * of position_code.h. The tables are built at compile time, the decoding ones from the encoding
 * ones, so the two directions cannot drift apart. A decoded position still passes through the
 * normal load before it replaces the old one.
 */
#include "board/position/huffman_coded_pos.h"

#include <array>
#include <string_view>

#include "board/position/position_code.h"

namespace zelkor {

namespace {

struct HuffmanCodec {
    using ErrorKind = HuffmanCodedPosErrorKind;
    static constexpr bool KING_FIELD_MUST_BE_SQUARE = true;

    // Kings write no bits: their squares are in the header.
    static constexpr std::array<Code, PIECE_NB> BOARD_CODE = [] {
        std::array<Code, PIECE_NB> t{};
        // Values read from bit 0 upward in stream order: a white pawn, 1010 in the stream, is
        // 0x05, and promotion sets the last bit. Gold has no promotion bit, so its color is bit 5.
        t[NO_PIECE] = {0x00, 1};
        t[B_PAWN] = {0x01, 4};        t[W_PAWN] = {0x05, 4};
        t[B_LANCE] = {0x03, 6};       t[W_LANCE] = {0x13, 6};
        t[B_KNIGHT] = {0x07, 6};      t[W_KNIGHT] = {0x17, 6};
        t[B_SILVER] = {0x0b, 6};      t[W_SILVER] = {0x1b, 6};
        t[B_GOLD] = {0x0f, 6};        t[W_GOLD] = {0x2f, 6};
        t[B_BISHOP] = {0x1f, 8};      t[W_BISHOP] = {0x5f, 8};
        t[B_ROOK] = {0x3f, 8};        t[W_ROOK] = {0x7f, 8};
        t[B_PRO_PAWN] = {0x09, 4};    t[W_PRO_PAWN] = {0x0d, 4};
        t[B_PRO_LANCE] = {0x23, 6};   t[W_PRO_LANCE] = {0x33, 6};
        t[B_PRO_KNIGHT] = {0x27, 6};  t[W_PRO_KNIGHT] = {0x37, 6};
        t[B_PRO_SILVER] = {0x2b, 6};  t[W_PRO_SILVER] = {0x3b, 6};
        t[B_HORSE] = {0x9f, 8};       t[W_HORSE] = {0xdf, 8};
        t[B_DRAGON] = {0xbf, 8};      t[W_DRAGON] = {0xff, 8};
        return t;
    }();

    // A piece in a hand or the box takes one bit less than on the board, which makes up for the
    // empty square it leaves. The length is therefore constant for a full set: 79 squares without
    // kings plus 18 * 3 + 16 * 5 + 4 * 7 = 162 is 241 bits, leaving 15 for the header.
    static constexpr std::array<std::array<Code, 8>, COLOR_NB> HAND_CODE = [] {
        std::array<std::array<Code, 8>, COLOR_NB> t{};
        t[BLACK][PAWN] = {0x00, 3};    t[WHITE][PAWN] = {0x04, 3};
        t[BLACK][LANCE] = {0x01, 5};   t[WHITE][LANCE] = {0x11, 5};
        t[BLACK][KNIGHT] = {0x03, 5};  t[WHITE][KNIGHT] = {0x13, 5};
        t[BLACK][SILVER] = {0x05, 5};  t[WHITE][SILVER] = {0x15, 5};
        t[BLACK][GOLD] = {0x07, 5};    t[WHITE][GOLD] = {0x17, 5};
        t[BLACK][BISHOP] = {0x1f, 7};  t[WHITE][BISHOP] = {0x5f, 7};
        t[BLACK][ROOK] = {0x3f, 7};    t[WHITE][ROOK] = {0x7f, 7};
        return t;
    }();

    static constexpr std::array<Code, 8> BOX_CODE = [] {
        std::array<Code, 8> t{};
        t[PAWN] = {0x02, 3};
        t[LANCE] = {0x09, 5};
        t[KNIGHT] = {0x0b, 5};
        t[SILVER] = {0x0d, 5};
        t[GOLD] = {0x1d, 5};
        t[BISHOP] = {0x0f, 7};
        t[ROOK] = {0x2f, 7};
        return t;
    }();

    static constexpr DecodeTable BOARD_TABLE = board_decode_table(BOARD_CODE);

    static constexpr DecodeTable HAND_TABLE = [] {
        DecodeTable t;
        for (PieceType pt : HAND_ORDER) {
            t.add(HAND_CODE[BLACK][pt], make_piece(BLACK, pt));
            t.add(HAND_CODE[WHITE][pt], make_piece(WHITE, pt));
            // Entered as NO_PIECE because a piece in the box belongs to neither hand.
            t.add(BOX_CODE[pt], NO_PIECE);
        }
        return t;
    }();
};

// Whatever eight bits come next, some board code matches them.
static_assert(HuffmanCodec::BOARD_TABLE.is_complete());
// Five eight-bit prefixes (011, 10011, 11011, 1111001, 1111011) start no code.
static_assert(!HuffmanCodec::HAND_TABLE.overlapping);
// A prefix of n bits covers 2^(8 - n) table entries, so 011 leaves 32 of them unfilled.
static_assert(HuffmanCodec::HAND_TABLE.filled == 256 - 32 - 8 - 8 - 2 - 2);

}  // namespace

std::optional<PositionEncodeError> to_huffman_coded_pos(const Position& pos, PositionBytes& out) {
    return encode_position<HuffmanCodec>(pos, out);
}

// Decoding fills a local state, and set_position_state tests the material before changing
// anything, so neither failure touches pos.
std::optional<HuffmanCodedPosError> set_huffman_coded_pos(Position& pos, const uint8_t* hcp, uint16_t game_ply) {
    PositionState s;
    if (auto e = decode_position<HuffmanCodec>(hcp, game_ply, s)) return e;
    // The codes can name more pieces of a type than a position may hold.
    if (pos.set_position_state(s)) return HuffmanCodedPosError(HuffmanCodedPosErrorKind::INVALID_PIECE_CODE);
    return std::nullopt;
}

}  // namespace zelkor
