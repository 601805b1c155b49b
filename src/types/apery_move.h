#pragma once

#include <cstdint>

#include "moves.h"
#include "piece.h"

namespace zelkor {

// The move layout of Apery-derived training data:
//
//   bit 15   14     13 .. 7                                  6 .. 0
//       0    promo  from square, or 80 + dropped type        to square
//
// A drop is recognised by its source field alone (81 and above). The 32-bit
// form adds the type of the moving piece (bits 16..19) and of the captured
// piece (bits 20..23), colors left out.
enum AperyMove : uint16_t {};
enum AperyMove32 : uint32_t {};

constexpr uint16_t APERY_PROMOTION_FLAG = 0x4000;
constexpr unsigned APERY_DROP_BASE = 80;

constexpr unsigned apery_source(uint32_t a) { return (a >> 7) & 0x7F; }
constexpr bool apery_is_drop(uint32_t a) { return apery_source(a) > APERY_DROP_BASE; }
constexpr bool apery_is_promotion(uint32_t a) { return a & APERY_PROMOTION_FLAG; }

// The special values keep their bits: none of them has a flag set.
constexpr AperyMove to_apery(uint16_t m) {
    uint32_t a = ((m >> 1) & APERY_PROMOTION_FLAG) | (m & 0x3FFF);
    if (is_drop(m)) a += APERY_DROP_BASE << 7;
    return AperyMove(a);
}

constexpr Move move_from_apery(uint32_t a) {
    unsigned s = apery_source(a);
    if (s <= APERY_DROP_BASE) return Move((a & 0x3FFF) | ((a & APERY_PROMOTION_FLAG) << 1));
    return Move(((s - APERY_DROP_BASE) << 7) | (a & 0x7F) | MOVE_DROP_FLAG);
}

// Board moves get the types of the pieces on their two squares; anything
// else (specials, drops, squares off the board) is the 16-bit value alone.
// No legality check: `piece_on` may say anything about the squares.
template <class PieceOn>
constexpr AperyMove32 apery_move32_from_move(uint16_t m, PieceOn piece_on) {
    AperyMove a = to_apery(m);
    if (is_special(m) || is_drop(m) || to_sq(m) > 80 || from_sq(m) > 80) return AperyMove32(a);
    uint32_t moving = type_of(piece_on(from_sq(m)));
    uint32_t captured = type_of(piece_on(to_sq(m)));
    return AperyMove32(a | (moving << 16) | (captured << 20));
}

constexpr Square apery_to_sq(uint32_t a) { return Square(a & 0x7F); }
// NONE for a drop, whose source field holds the dropped type.
constexpr Square apery_from_sq(uint32_t a) { return apery_is_drop(a) ? SQ_NONE : Square(apery_source(a)); }
constexpr PieceType apery_drop_type(uint32_t a) { return PieceType(apery_source(a) - APERY_DROP_BASE); }
constexpr MoveType apery_move_type(uint32_t a) {
    return apery_is_drop(a) ? MoveType::DROP : apery_is_promotion(a) ? MoveType::PROMOTION : MoveType::NORMAL;
}

constexpr PieceType apery_piece_type_before(uint32_t a) { return PieceType((a >> 16) & 0xF); }
constexpr PieceType apery_captured_piece_type(uint32_t a) { return PieceType((a >> 20) & 0xF); }
constexpr PieceType apery_piece_type_after(uint32_t a) {
    if (apery_is_drop(a)) return apery_drop_type(a);
    PieceType before = apery_piece_type_before(a);
    return apery_is_promotion(a) && is_promotable(before) ? promote(before) : before;
}

static_assert(to_apery(0x4000 | (1 << 7) | 40) == ((81 << 7) | 40));
static_assert(move_from_apery((81 << 7) | 40) == (0x4000 | (1 << 7) | 40));
static_assert(to_apery(258) == 258 && move_from_apery(258) == 258);
static_assert(to_apery(0x8000 | (60 << 7) | 59) == (0x4000 | (60 << 7) | 59));

}  // namespace zelkor
