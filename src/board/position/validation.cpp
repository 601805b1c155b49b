#include "board/position/validation.h"

#include "common/error.h"

namespace zelkor {

namespace {

// One table for every message; each {} takes the next argument.
constexpr std::array<std::string_view, 5> MESSAGE_FORMAT = {
    "{} king is missing",
    "{} has two or more kings",
    "{} has double pawn on file File({})",
    "invalid hand count for HandPiece({}): {}",
    "invalid placement of PieceType({}) on Square({})",
};

// The hand types in checking order with the largest count a complete set
// allows; bishop and rook fields hold at most 3, so 3 is their only excess.
struct HandLimit {
    PieceType type;
    uint32_t max;
};
constexpr std::array<HandLimit, 7> HAND_LIMITS = {{
    {PAWN, 18}, {LANCE, 4}, {KNIGHT, 4}, {SILVER, 4}, {GOLD, 4}, {BISHOP, 2}, {ROOK, 2},
}};

// A capture into a full field carries into the gap bit above it; counting
// that bit too reports such a hand instead of reading it as nearly empty.
uint32_t count_with_carry(Hand h, PieceType pt) {
    unsigned i = pt - 1;
    return (h.value >> detail::HAND_SHIFT[i]) & (detail::HAND_MASK[i] << 1 | 1);
}

// Whether a piece of this color and type on this rank could never move again.
constexpr bool is_dead_placement(Color c, PieceType pt, int rank) {
    int depth = c == BLACK ? rank : 8 - rank;  // ranks from the far edge
    return ((pt == PAWN || pt == LANCE) && depth == 0) || (pt == KNIGHT && depth <= 1);
}

// Appends the issues in report order; stops after the first when first_only.
void scan(const Piece* board, const Hand* hands, bool report_missing_king, bool first_only, ValidationReport& out) {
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
    for (Color c : {BLACK, WHITE})
        for (HandLimit l : HAND_LIMITS) {
            uint32_t n = count_with_carry(hands[c], l.type);
            if (n > l.max) out.push(ValidationIssue::invalid_hand_count(l.type, n));
            if (done()) return;
        }
    for (int s = 0; s < SQUARE_NB; ++s) {
        Piece p = board[s];
        if (is_dead_placement(color_of(p), type_of(p), s % 9))
            out.push(ValidationIssue::invalid_placement(Square(s), type_of(p)));
        if (done()) return;
    }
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
    }
    return format_error_text(fmt, args, 2, false);
}

ValidationReport validate_all(const Piece* board, const Hand* hands) {
    ValidationReport r;
    scan(board, hands, true, false, r);
    return r;
}

std::optional<ValidationIssue> validate(const Piece* board, const Hand* hands) {
    ValidationReport r;
    scan(board, hands, false, true, r);
    if (r.empty()) return std::nullopt;
    return r[0];
}

}  // namespace zelkor
