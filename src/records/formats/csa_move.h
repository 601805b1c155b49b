#pragma once
// CSA move tokens: a color sign, the source (00 for a drop), the destination
// and the two-letter name of the piece after the move ("+7776FU", "-0055KA",
// "+2822UM").
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "board/position/position.h"
#include "types/moves.h"

namespace zelkor {

namespace detail {
constexpr std::array<std::string_view, 15> CSA_PIECE_NAMES = {
    "", "FU", "KY", "KE", "GI", "KA", "HI", "KI", "OU", "TO", "NY", "NK", "NG", "UM", "RY",
};
}  // namespace detail

constexpr std::optional<PieceType> csa_piece_type(std::string_view name) {
    if (name.size() != 2) return std::nullopt;
    // One switch on both letters: every move token names a piece.
    switch ((unsigned(uint8_t(name[0])) << 8) | uint8_t(name[1])) {
    case 'F' << 8 | 'U': return PAWN;
    case 'K' << 8 | 'Y': return LANCE;
    case 'K' << 8 | 'E': return KNIGHT;
    case 'G' << 8 | 'I': return SILVER;
    case 'K' << 8 | 'A': return BISHOP;
    case 'H' << 8 | 'I': return ROOK;
    case 'K' << 8 | 'I': return GOLD;
    case 'O' << 8 | 'U': return KING;
    case 'T' << 8 | 'O': return PRO_PAWN;
    case 'N' << 8 | 'Y': return PRO_LANCE;
    case 'N' << 8 | 'K': return PRO_KNIGHT;
    case 'N' << 8 | 'G': return PRO_SILVER;
    case 'U' << 8 | 'M': return HORSE;
    case 'R' << 8 | 'Y': return DRAGON;
    default: return std::nullopt;
    }
}
static_assert([] {
    for (unsigned pt = PAWN; pt <= DRAGON; ++pt)
        if (csa_piece_type(detail::CSA_PIECE_NAMES[pt]) != PieceType(pt)) return false;
    return true;
}());

// Source, destination and piece name without a color sign: "7776FU",
// "0045KA". Fails for specials, undecodable moves and a missing piece field.
constexpr std::optional<MoveText> move32_to_csa(Move32 m) {
    if (!is_valid_board_move(m)) return std::nullopt;
    PieceType pt = is_drop(m) ? drop_type(m) : type_of(piece_after(m));
    if (pt == NO_PIECE_TYPE || pt > DRAGON) return std::nullopt;
    MoveText t{};
    auto put_square = [&t](Square s) {
        t.buf[t.len++] = char('1' + file_of(s));
        t.buf[t.len++] = char('1' + rank_of(s));
    };
    if (is_drop(m)) t.append("00");
    else put_square(from_sq(m));
    put_square(to_sq(m));
    t.append(detail::CSA_PIECE_NAMES[pt]);
    return t;
}

// The position-free part of a CSA move token ("+7776FU", "0055TO").
struct CsaToken {
    int8_t sign;        // -1 without a sign, else the color the sign names
    bool drop;
    Square from, to;    // from is SQ_NONE for a drop
    PieceType named;    // the piece named in the token, promoted or not
};

// Every byte is checked against an ASCII sign, digit or letter, so no other
// byte gets through.
constexpr std::optional<CsaToken> parse_csa_token(std::string_view s) {
    CsaToken t{-1, false, SQ_NONE, SQ_NONE, NO_PIECE_TYPE};
    if (s.size() == 7) {
        if (s[0] != '+' && s[0] != '-') return std::nullopt;
        t.sign = s[0] == '+' ? BLACK : WHITE;
        s.remove_prefix(1);
    } else if (s.size() != 6) {
        return std::nullopt;
    }
    auto digit = [](char c) { return c >= '1' && c <= '9'; };
    if (!digit(s[2]) || !digit(s[3])) return std::nullopt;
    t.to = make_square(s[2] - '1', s[3] - '1');
    auto named = csa_piece_type(s.substr(4, 2));
    if (!named) return std::nullopt;
    t.named = *named;
    if (s[0] == '0' && s[1] == '0') {
        t.drop = true;
        return t;
    }
    if (!digit(s[0]) || !digit(s[1])) return std::nullopt;
    t.from = make_square(s[0] - '1', s[1] - '1');
    return t;
}

// The CSA move token ("+7776FU", "0055KA") completed against the board; 0
// when the token does not describe a move of the side to move. Legality is
// not checked.
Move32 move_from_csa(const Position& pos, std::string_view text);

}  // namespace zelkor
