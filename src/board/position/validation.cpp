#include "board/position/validation.h"

#include "board/attack_tables.h"
#include "board/position/material.h"
#include "common/error.h"

namespace zelkor {

namespace {

// One table for every message; each {} takes the next argument.
constexpr std::array<std::string_view, 7> MESSAGE_FORMAT = {
    "{} king is missing",
    "{} has two or more kings",
    "{} has double pawn on file File({})",
    "invalid hand count for HandPiece({}): {}",
    "invalid placement of PieceType({}) on Square({})",
    "too many pieces of PieceType({}): {}",
    "{} king is in check with {} to move",
};

// The hand types in checking order; each may count up to its number in a
// complete set.
constexpr std::array<PieceType, 7> CHECK_ORDER = {PAWN, LANCE, KNIGHT, SILVER, GOLD, BISHOP, ROOK};

// A hand built word by word may have the gap bit above a field set, as a
// carry out of it would; counting that bit too reports such a hand instead
// of reading it as nearly empty.
uint32_t count_with_carry(Hand h, PieceType pt) {
    unsigned i = pt - 1;
    return (h.value >> detail::HAND_SHIFT[i]) & (detail::HAND_MASK[i] << 1 | 1);
}

// Whether a piece of this color and type on this rank could never move again.
constexpr bool is_dead_placement(Color c, PieceType pt, int rank) {
    int depth = c == BLACK ? rank : 8 - rank;  // ranks from the far edge
    return ((pt == PAWN || pt == LANCE) && depth == 0) || (pt == KNIGHT && depth <= 1);
}

// Whether a king of color `them` stands attacked by a piece of the other color.
bool king_attacked(const Piece* board, Color them) {
    Bitboard occ, kings;
    for (int s = 0; s < SQUARE_NB; ++s) {
        if (board[s] == NO_PIECE) continue;
        occ |= SQUARE_BBS[s];
        if (board[s] == make_piece(them, KING)) kings |= SQUARE_BBS[s];
    }
    if (!kings) return false;
    Bitboard attacks;
    for (int s = 0; s < SQUARE_NB; ++s)
        if (board[s] != NO_PIECE && color_of(board[s]) != them)
            attacks |= piece_attacks(type_of(board[s]), Square(s), ~them, occ);
    return bool(attacks & kings);
}

// Appends the issues in report order; stops after the first when first_only.
void scan(const Piece* board, const Hand* hands, Color side_to_move, bool report_missing_king, bool first_only,
          ValidationReport& out) {
    auto done = [&] { return first_only && !out.empty(); };

    int kings[COLOR_NB] = {};
    int pawns[FILE_NB][COLOR_NB] = {};
    for (int s = 0; s < SQUARE_NB; ++s) {
        Piece p = board[s];
        if (type_of(p) == KING) ++kings[color_of(p)];
        if (type_of(p) == PAWN) ++pawns[s / 9][color_of(p)];
    }

    for (Color c : {BLACK, WHITE}) {
        if (kings[c] == 0 && report_missing_king) out.push(ValidationIssue::no_king(c));
        if (kings[c] >= 2) out.push(ValidationIssue::two_kings(c));
        if (done()) return;
    }
    for (int f = 0; f < FILE_NB; ++f)
        for (Color c : {BLACK, WHITE}) {
            if (pawns[f][c] >= 2) out.push(ValidationIssue::double_pawn(f, c));
            if (done()) return;
        }
    bool hand_reported[GOLD + 1] = {};
    for (Color c : {BLACK, WHITE})
        for (PieceType pt : CHECK_ORDER) {
            uint32_t n = count_with_carry(hands[c], pt);
            if (n > piece_set_count(pt)) {
                out.push(ValidationIssue::invalid_hand_count(pt, n));
                hand_reported[pt] = true;
            }
            if (done()) return;
        }
    // A type whose hand count is reported already has its fault named.
    Material material = count_material(board, hands);
    for (PieceType pt : CHECK_ORDER) {
        if (!hand_reported[pt] && material[pt] > piece_set_count(pt))
            out.push(ValidationIssue::too_many_pieces(pt, material[pt]));
        if (done()) return;
    }
    for (int s = 0; s < SQUARE_NB; ++s) {
        Piece p = board[s];
        if (is_dead_placement(color_of(p), type_of(p), s % 9))
            out.push(ValidationIssue::invalid_placement(Square(s), type_of(p)));
        if (done()) return;
    }
    // Play never reaches it: the side to move could take the king.
    if (king_attacked(board, ~side_to_move)) out.push(ValidationIssue::opponent_in_check(~side_to_move));
}

}  // namespace

std::string to_string(const ValidationIssue& issue) {
    std::string_view fmt = MESSAGE_FORMAT[size_t(issue.kind)];
    ErrorArg args[2];
    switch (issue.kind) {
    case ValidationKind::NO_KING:
    case ValidationKind::TWO_KINGS: args[0] = color_display(issue.color); break;
    case ValidationKind::DOUBLE_PAWN: args[0] = color_display(issue.color), args[1] = issue.file; break;
    case ValidationKind::INVALID_HAND_COUNT: args[0] = issue.hand_piece, args[1] = issue.count; break;
    case ValidationKind::INVALID_PLACEMENT: args[0] = unsigned(issue.piece_type), args[1] = unsigned(issue.square); break;
    case ValidationKind::TOO_MANY_PIECES: args[0] = unsigned(issue.piece_type), args[1] = issue.count; break;
    case ValidationKind::OPPONENT_IN_CHECK: args[0] = color_display(issue.color), args[1] = color_display(~issue.color); break;
    }
    return format_error_text(fmt, args, 2, false);
}

ValidationReport validate_all(const Piece* board, const Hand* hands, Color side_to_move) {
    ValidationReport r;
    scan(board, hands, side_to_move, true, false, r);
    return r;
}

std::optional<ValidationIssue> validate(const Piece* board, const Hand* hands, Color side_to_move) {
    ValidationReport r;
    scan(board, hands, side_to_move, false, true, r);
    if (r.empty()) return std::nullopt;
    return r[0];
}

}  // namespace zelkor
