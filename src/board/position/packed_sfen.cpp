/*
 * Builds, at compile time, the variable-length piece codes of the packed format and the tables
 * that read them back. The codec struct only supplies tables and settings; the shared
 * encode_position and decode_position templates do the work on the bytes. Encoding reads a
 * Position directly, while decoding fills a separate PositionState that is then loaded.
 */
#include "board/position/packed_sfen.h"

#include "board/position/position_code.h"

namespace zelkor {

namespace {

// Appends the `bits` low bits of `value` to a code.
constexpr Code append(Code c, unsigned value, unsigned bits) {
    // New bits go above those already present, so the lowest bit comes first in the stream: {0x01,
    // 2} with a 1 appended becomes {0x05, 3}. value is not masked and must fit in `bits`. The
    // longest code, a bishop or rook with both extra bits, fills all 8.
    return {uint8_t(c.value | value << c.bits), uint8_t(c.bits + bits)};
}

constexpr std::array<Code, 8> KIND_CODE = [] {
    std::array<Code, 8> t{};
    t[PAWN] = {0x01, 2};
    t[LANCE] = {0x03, 4};
    t[KNIGHT] = {0x0b, 4};
    t[SILVER] = {0x07, 4};
    t[GOLD] = {0x0f, 5};
    t[BISHOP] = {0x1f, 6};
    t[ROOK] = {0x3f, 6};
    return t;
}();

// A hand or box code: the kind code without its leading 1, then the bits.
constexpr Code off_board_code(PieceType pt, bool promoted, Color c) {
    // Off the board there is no empty square to tell apart, so the leading 1 carries nothing: a
    // pawn's {0x01, 2} shrinks to {0x00, 1}.
    Code k = {uint8_t(KIND_CODE[pt].value >> 1), uint8_t(KIND_CODE[pt].bits - 1)};
    if (pt != GOLD) k = append(k, promoted, 1);
    return append(k, c, 1);
}

struct PackedSfenCodec {
    using ErrorKind = PackedSfenErrorKind;
    static constexpr bool KING_FIELD_MUST_BE_SQUARE = false;

    static constexpr std::array<Code, PIECE_NB> BOARD_CODE = [] {
        std::array<Code, PIECE_NB> t{};
        t[NO_PIECE] = {0x00, 1};
        for (PieceType pt : HAND_ORDER)
            for (Color c : {BLACK, WHITE}) {
                Code k = KIND_CODE[pt];
                if (pt == GOLD) {
                    t[make_piece(c, pt)] = append(k, c, 1);
                    continue;
                }
                t[make_piece(c, pt)] = append(append(k, 0, 1), c, 1);
                t[make_piece(c, promote(pt))] = append(append(k, 1, 1), c, 1);
            }
        return t;
    }();

    static constexpr std::array<std::array<Code, 8>, COLOR_NB> HAND_CODE = [] {
        std::array<std::array<Code, 8>, COLOR_NB> t{};
        for (PieceType pt : HAND_ORDER)
            for (Color c : {BLACK, WHITE}) t[c][pt] = off_board_code(pt, false, c);
        return t;
    }();

    static constexpr std::array<Code, 8> BOX_CODE = [] {
        std::array<Code, 8> t{};
        for (PieceType pt : HAND_ORDER) t[pt] = off_board_code(pt, true, BLACK);
        // Gold has no promoted bit, so the loop gave it the same code as a black gold in hand. The
        // white promoted silver, {0x1b, 5}, is free because other box pieces are written as black.
        t[GOLD] = off_board_code(SILVER, true, WHITE);
        return t;
    }();

    static constexpr DecodeTable BOARD_TABLE = board_decode_table(BOARD_CODE);

    // Every promoted hand code, the gold box code among them, is a box piece.
    static constexpr DecodeTable HAND_TABLE = [] {
        DecodeTable t;
        for (PieceType pt : HAND_ORDER)
            for (Color c : {BLACK, WHITE}) {
                t.add(off_board_code(pt, false, c), make_piece(c, pt));
                if (pt != GOLD) t.add(off_board_code(pt, true, c), NO_PIECE);
            }
        return t;
    }();
};

// For the board the code lengths add up exactly: 1/2 for empty, 1/4 for pawns, 3/16 for lance,
// knight and silver, 1/32 for gold and 1/32 for bishop and rook. Changing a length breaks this
// sum.
static_assert(PackedSfenCodec::BOARD_TABLE.is_complete());
static_assert(PackedSfenCodec::HAND_TABLE.is_complete());

}  // namespace

std::optional<PositionEncodeError> to_packed_sfen(const Position& pos, PositionBytes& out) {
    return encode_position<PackedSfenCodec>(pos, out);
}

std::optional<PackedSfenError> set_packed_sfen(Position& pos, const uint8_t* psfen, uint16_t game_ply) {
    // Decoding into a local state keeps pos unchanged when the bytes are bad.
    PositionState s;
    if (auto e = decode_position<PackedSfenCodec>(psfen, game_ply, s)) return e;
    // The codes can name more pieces of a type than a position may hold.
    if (pos.set_position_state(s)) return PackedSfenError(PackedSfenErrorKind::INVALID_PIECE_CODE);
    return std::nullopt;
}

}  // namespace zelkor
