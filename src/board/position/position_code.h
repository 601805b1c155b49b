#pragma once

// The frame both 256-bit position codes share; a codec supplies only its code
// tables. In stream order:
//
//   bit 0       side to move (1 = white)
//   bits 1..7   black king square
//   bits 8..14  white king square
//   board       one code per square 0..80, the king squares skipped
//   hands       black's, then white's: one code per piece, kinds in HAND_ORDER
//   box         one code per piece of the standard complement that is neither
//               on the board nor in a hand, kinds in HAND_ORDER
//
// A piece on the board costs one bit more than in a hand or in the box and
// every non-king square at least one, so a position with both kings and at
// most the standard complement fills exactly 256 bits.
#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <optional>

#include "board/parser.h"
#include "board/position/bit_stream.h"
#include "board/position/encode_error.h"
#include "board/position/material.h"
#include "board/position/position.h"

namespace zelkor {

// The codes' kind order, which puts gold before the sliders.
inline constexpr std::array<PieceType, 7> HAND_ORDER = {PAWN, LANCE, KNIGHT, SILVER, GOLD, BISHOP, ROOK};

// One entry per value of the eight-bit window: the length of the code the
// window starts with (0: none does) and what it stands for. A board code
// stands for its piece or NO_PIECE (empty); a hand code for a piece of its
// owner; a box code for NO_PIECE.
struct DecodeEntry {
    uint8_t bits = 0;
    Piece piece = NO_PIECE;
};

struct DecodeTable {
    std::array<DecodeEntry, 256> entries{};
    int filled = 0;
    bool overlapping = false;

    constexpr void add(Code c, Piece piece) {
        for (unsigned w = 0; w < 256; ++w) {
            if ((w & ((1u << c.bits) - 1)) != c.value) continue;
            overlapping |= entries[w].bits != 0;
            entries[w] = {c.bits, piece};
            ++filled;
        }
    }
    // Every window starts with exactly one code.
    constexpr bool is_complete() const { return filled == 256 && !overlapping; }
};

// The board codes by piece; kings have none.
constexpr DecodeTable board_decode_table(const std::array<Code, PIECE_NB>& codes) {
    DecodeTable t;
    for (unsigned p = 0; p < PIECE_NB; ++p)
        if (codes[p].bits) t.add(codes[p], Piece(p));
    return t;
}

// A window of the board section: `empties` empty squares (code 0 in both
// codecs), then one piece when its whole code fits in the window; `bits`
// covers both.
struct BoardRun {
    uint8_t bits = 0;
    uint8_t empties = 0;
    uint8_t pieces = 0;
    Piece piece = NO_PIECE;
};

constexpr std::array<BoardRun, 256> make_board_runs(const DecodeTable& board) {
    std::array<BoardRun, 256> t{};
    for (unsigned w = 0; w < 256; ++w) {
        unsigned empties = unsigned(std::countr_zero(w | 0x100));
        DecodeEntry piece = empties < 8 ? board.entries[w >> empties] : DecodeEntry{};
        if (piece.bits && piece.bits <= 8 - empties)
            t[w] = {uint8_t(empties + piece.bits), uint8_t(empties), 1, piece.piece};
        else
            t[w] = {uint8_t(empties), uint8_t(empties), 0, NO_PIECE};
    }
    return t;
}

template <class Codec>
inline constexpr std::array<BoardRun, 256> BOARD_RUNS = make_board_runs(Codec::BOARD_TABLE);

// Up to 64 bits of codes: a code repeated, as every copy of one hand piece.
struct CodeRun {
    uint64_t value = 0;
    uint8_t bits = 0;
};

// runs[n]: n copies of `code`, for n up to the pieces of its kind in a
// complement (18 pawns of 3 bits at most).
constexpr std::array<CodeRun, 19> code_runs(Code code, unsigned most) {
    std::array<CodeRun, 19> runs{};
    for (unsigned n = 1; n <= most; ++n)
        runs[n] = {runs[n - 1].value | uint64_t(code.value) << runs[n - 1].bits, uint8_t(runs[n - 1].bits + code.bits)};
    return runs;
}

// The hand and box codes of a codec as runs, by color (the box as a third
// color) and hand type.
template <class Codec>
constexpr std::array<std::array<std::array<CodeRun, 19>, 8>, 3> make_off_board_runs() {
    std::array<std::array<std::array<CodeRun, 19>, 8>, 3> t{};
    for (PieceType pt : HAND_ORDER) {
        t[BLACK][pt] = code_runs(Codec::HAND_CODE[BLACK][pt], piece_set_count(pt));
        t[WHITE][pt] = code_runs(Codec::HAND_CODE[WHITE][pt], piece_set_count(pt));
        t[2][pt] = code_runs(Codec::BOX_CODE[pt], piece_set_count(pt));
    }
    return t;
}

template <class Codec>
inline constexpr auto OFF_BOARD_RUNS = make_off_board_runs<Codec>();

// The board codes of two squares, by their pieces p + 32 q (p first).
template <class Codec>
inline constexpr std::array<CodeRun, 32 * 32> BOARD_PAIRS = [] {
    static_assert(PIECE_NB <= 32);
    std::array<CodeRun, 32 * 32> t{};
    for (unsigned p = 0; p < PIECE_NB; ++p)
        for (unsigned q = 0; q < PIECE_NB; ++q) {
            Code a = Codec::BOARD_CODE[p], b = Codec::BOARD_CODE[q];
            t[p | q << 5] = {uint64_t(a.value) | uint64_t(b.value) << a.bits, uint8_t(a.bits + b.bits)};
        }
    return t;
}();

// Per hand type, the pieces of the standard complement left over; an error
// when the position cannot be written.
inline std::optional<PositionEncodeErrorKind> piece_box(const Position& pos, std::array<uint8_t, 8>& box) {
    int black_kings = pos.pieces(BLACK, KING).count(), white_kings = pos.pieces(WHITE, KING).count();
    if (black_kings == 0 || white_kings == 0) return PositionEncodeErrorKind::MISSING_KING;
    if (black_kings > 1 || white_kings > 1) return PositionEncodeErrorKind::TOO_MANY_PIECES;
    Material used{};
    for (PieceType pt : HAND_ORDER)
        used[pt] = uint32_t(pos.pieces(pt).count() + (is_promotable(pt) ? pos.pieces(promote(pt)).count() : 0)) +
                   pos.hand(BLACK).count(pt) + pos.hand(WHITE).count(pt);
    for (PieceType pt : HAND_ORDER) {
        if (used[pt] > piece_set_count(pt)) return PositionEncodeErrorKind::TOO_MANY_PIECES;
        box[pt] = uint8_t(piece_set_count(pt) - used[pt]);
    }
    return std::nullopt;
}

// The squares of a position's board holding anything but 0, eight at a
// time: the array runs on past square 80 with zeros to a whole word.
inline int nonzero_squares(const Piece* board) {
    constexpr uint64_t LOW7 = 0x7F7F7F7F7F7F7F7Full, HIGH = 0x8080808080808080ull;
    int n = 0;
    for (int i = 0; i < 88; i += 8) {
        uint64_t x;
        std::memcpy(&x, board + i, 8);
        n += std::popcount((((x & LOW7) + LOW7) | x) & HIGH);
    }
    return n;
}

// Errors are built out of line, away from the encoder's hot loop.
[[gnu::cold, gnu::noinline]] inline PositionEncodeError position_encode_error(PositionEncodeErrorKind k) {
    return PositionEncodeError(k);
}

// Why a position just decoded from codes could not be encoded again (a king
// missing, more pieces than a game has), if it could not. A decoded board
// holds only pieces with codes, so the counts are all an encoding could
// fail on: a reader refuses such a start without encoding it.
inline std::optional<PositionEncodeError> decoded_position_encode_error(const Position& pos) {
    std::array<uint8_t, 8> box;
    if (auto k = piece_box(pos, box)) [[unlikely]]
        return position_encode_error(*k);
    return std::nullopt;
}

// The first square whose code names no piece.
template <class Codec>
[[gnu::cold, gnu::noinline]] PositionEncodeError uncoded_piece_error(const Piece* board) {
    int s = 0;
    while (s < SQUARE_NB - 1 && (Codec::BOARD_CODE[board[s]].bits || type_of(board[s]) == KING)) ++s;
    return PositionEncodeError(PositionEncodeErrorKind::UNCODED_PIECE, unsigned(board[s]),
                               ErrorArg::word(square_usi(Square(s)).view()));
}

// Codec provides BOARD_CODE[Piece] (zero bits for kings), HAND_CODE[Color][PieceType],
// BOX_CODE[PieceType], the decode tables BOARD_TABLE and HAND_TABLE, ErrorKind
// (with INVALID_CURSOR and INVALID_PIECE_CODE, and INVALID_KING_SQUARE when
// KING_FIELD_MUST_BE_SQUARE) and KING_FIELD_MUST_BE_SQUARE.
template <class Codec>
std::optional<PositionEncodeError> encode_position(const Position& pos, PositionBytes& out) {
    std::array<uint8_t, 8> box{};
    if (auto k = piece_box(pos, box)) [[unlikely]]
        return position_encode_error(*k);
    const Piece* board = pos.board();
    // A square whose code names no type is in no piece set: it would pass for empty.
    if (nonzero_squares(board) != pos.pieces().count()) [[unlikely]]
        return uncoded_piece_error<Codec>(board);
    BitWriter w;
    w.put(pos.side_to_move() | pos.king_square(BLACK) << 1 | pos.king_square(WHITE) << 8, 15);
    // Two squares a write, the last alone. Kings have empty codes: their
    // squares are in the header.
    constexpr auto& PAIRS = BOARD_PAIRS<Codec>;
    for (unsigned s = 0; s + 1 < SQUARE_NB; s += 2) {
        const CodeRun& r = PAIRS[board[s] | board[s + 1] << 5];
        w.put(r.value, r.bits);
    }
    w.put(Codec::BOARD_CODE[board[SQUARE_NB - 1]]);
    // Counts beyond the complement were refused with the box.
    constexpr auto& RUNS = OFF_BOARD_RUNS<Codec>;
    for (Color c : {BLACK, WHITE}) {
        Hand h = pos.hand(c);
        if (h.is_empty()) continue;
        for (PieceType pt : HAND_ORDER) {
            const CodeRun& r = RUNS[c][pt][h.count(pt)];
            w.put(r.value, r.bits);
        }
    }
    for (PieceType pt : HAND_ORDER) {
        const CodeRun& r = RUNS[2][pt][box[pt]];
        w.put(r.value, r.bits);
    }
    // A square holding a code that names no piece writes nothing and counts
    // for no kind, so the stream comes out short: it would decode as another
    // position, or not at all.
    if (w.size() != POSITION_BITS) [[unlikely]]
        return uncoded_piece_error<Codec>(board);
    w.store(out);
    return std::nullopt;
}

// Reads the board codes of the squares other than the king fields (values
// past the board: no king) into `board`; false when the stream ends inside
// them. Runs of empties and a piece are taken a window at a time while a
// whole window of squares is left.
template <class Codec>
inline bool read_board(BitReader& r, unsigned black_king, unsigned white_king, std::array<Piece, SQUARE_NB>& board) {
    unsigned kings[2], king_count = 0;
    for (unsigned k : {std::min(black_king, white_king), std::max(black_king, white_king)})
        if (k < SQUARE_NB && (king_count == 0 || kings[0] != k)) kings[king_count++] = k;
    const unsigned coded = SQUARE_NB - king_count;
    // A window of eight empties stores its (empty) piece one past its run, so
    // the last window of a kingless board writes one past the last square.
    Piece squares[SQUARE_NB + 1]{};
    unsigned n = 0;
    while (n + 8 <= coded) {
        BoardRun run = BOARD_RUNS<Codec>[r.peek8()];
        if (run.bits > r.left()) return false;
        r.skip(run.bits);
        squares[n + run.empties] = run.piece;
        n += run.empties + run.pieces;
    }
    while (n < coded) {
        DecodeEntry e = Codec::BOARD_TABLE.entries[r.peek8()];
        if (e.bits > r.left()) return false;
        r.skip(e.bits);
        squares[n++] = e.piece;
    }
    // The king squares split the board into at most three runs of coded squares.
    unsigned from = 0;
    n = 0;
    for (unsigned i = 0; i < king_count; ++i) {
        std::copy(squares + n, squares + n + (kings[i] - from), board.begin() + from);
        n += kings[i] - from;
        from = kings[i] + 1;
    }
    std::copy(squares + n, squares + coded, board.begin() + from);
    return true;
}

// Reads hand and box codes up to the end of the stream into `hands`.
template <class Codec>
inline std::optional<Error<typename Codec::ErrorKind>> read_hands(BitReader& r, std::array<Hand, COLOR_NB>& hands) {
    using Kind = typename Codec::ErrorKind;
    using Err = Error<Kind>;
    // Counted apart and packed at the end: a count too large for its packed
    // field would spill into the next one, and an error of the stream itself
    // is reported before one of the counts.
    uint8_t counts[COLOR_NB][8] = {};
    while (r.left()) {
        DecodeEntry e = Codec::HAND_TABLE.entries[r.peek8()];
        // Read bit by bit, a window that starts no code is only known to be
        // bad once all eight bits are there; a stream that ends first ends
        // inside a code.
        if (e.bits == 0) return Err(r.left() >= 8 ? Kind::INVALID_PIECE_CODE : Kind::INVALID_CURSOR);
        if (e.bits > r.left()) return Err(Kind::INVALID_CURSOR);
        r.skip(e.bits);
        if (e.piece != NO_PIECE) ++counts[color_of(e.piece)][type_of(e.piece)];
    }
    for (Color c : {BLACK, WHITE})
        for (PieceType pt : HAND_ORDER) {
            if (counts[c][pt] > Hand::capacity(pt)) return Err(Kind::INVALID_PIECE_CODE);
            hands[c].add(pt, counts[c][pt]);
        }
    return std::nullopt;
}

// Decodes into `s`, a fresh state; on failure `s` is garbage.
template <class Codec>
std::optional<Error<typename Codec::ErrorKind>> decode_position(const uint8_t* bytes, uint16_t game_ply, PositionState& s) {
    using Kind = typename Codec::ErrorKind;
    using Err = Error<Kind>;
    BitReader r(bytes);
    s.side_to_move = Color(r.read(1));
    unsigned black_king = r.read(7), white_king = r.read(7);
    if constexpr (Codec::KING_FIELD_MUST_BE_SQUARE) {
        if (black_king >= SQUARE_NB) return Err(Kind::INVALID_KING_SQUARE, black_king);
        if (white_king >= SQUARE_NB) return Err(Kind::INVALID_KING_SQUARE, white_king);
    }
    s.ply = game_ply;
    // Equal fields leave the white king alone on the square.
    if (black_king < SQUARE_NB) s.board[black_king] = B_KING;
    if (white_king < SQUARE_NB) s.board[white_king] = W_KING;
    if (!read_board<Codec>(r, black_king, white_king, s.board)) return Err(Kind::INVALID_CURSOR);
    return read_hands<Codec>(r, s.hands);
}

}  // namespace zelkor
