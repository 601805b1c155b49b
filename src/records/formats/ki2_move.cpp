#include "records/formats/ki2_move.h"

#include "common/kanji.h"

namespace zelkor {

namespace {

constexpr std::string_view HORIZONTAL_WORD[] = {"右", "左", "直"};
constexpr std::string_view VERTICAL_WORD[] = {"上", "引", "寄"};

constexpr bool in_promotion_zone(Square s, Color c) {
    int r = rank_of(s);
    return c == BLACK ? r <= 2 : r >= 6;
}

// Whether a piece of type pt moving from `from` to `to` may stop short of
// promoting there: it could promote, and promotion is not forced.
constexpr bool may_decline_promotion(PieceType pt, Square from, Square to, Color c) {
    if (!is_promotable(pt)) return false;
    if (!in_promotion_zone(from, c) && !in_promotion_zone(to, c)) return false;
    int ahead = c == BLACK ? rank_of(to) : 8 - rank_of(to);  // ranks left in front of the piece
    if ((pt == PAWN || pt == LANCE) && ahead == 0) return false;
    if (pt == KNIGHT && ahead <= 1) return false;
    return true;
}

struct RelativeWords {
    std::string_view horizontal, vertical;
};

// The words that single out the piece on `from` among the candidates (two
// or more) that can reach `to`.
RelativeWords choose_relative_words(Bitboard candidates, Square from, Square to, Color us, PieceType pt) {
    int n_h[3] = {}, n_v[3] = {}, n_hv[3][3] = {};
    bool other_right = false, other_left = false;
    for (Bitboard b = candidates; b;) {
        Square c = b.pop_lsb();
        auto h = ki2_horizontal(c, to, us);
        auto v = ki2_vertical(c, to, us);
        ++n_h[int(h)];
        ++n_v[int(v)];
        ++n_hv[int(h)][int(v)];
        if (c != from) {
            other_right |= h == Ki2Horizontal::RIGHT;
            other_left |= h == Ki2Horizontal::LEFT;
        }
    }
    auto hs = ki2_horizontal(from, to, us);
    int vs = int(ki2_vertical(from, to, us));
    std::string_view motion = VERTICAL_WORD[vs];
    if (n_v[vs] == 1) return {{}, motion};

    Ki2Horizontal x = hs;
    if (hs == Ki2Horizontal::SAME && (pt == HORSE || pt == DRAGON)) {
        // Two big pieces on the same side of the file: the one standing on
        // it is the outer one.
        if (other_right && !other_left) x = Ki2Horizontal::LEFT;
        else if (other_left && !other_right) x = Ki2Horizontal::RIGHT;
        else return {{}, motion};
    }
    std::string_view horizontal = HORIZONTAL_WORD[int(x)];
    int k = n_h[int(x)], kv = n_hv[int(x)][vs];
    if (k == 0) return {horizontal, {}};
    if (kv >= 2) return {horizontal, motion};
    if (kv < k) {
        if (vs == int(Ki2Vertical::UP) && x != Ki2Horizontal::SAME) return {horizontal, motion};
        for (int w = 0; w < 3; ++w)
            if (w != vs && n_hv[int(x)][w] >= 1 && n_v[w] >= 2) return {horizontal, motion};
    }
    return {horizontal, {}};
}

}  // namespace

void append_japanese_square(std::string& out, Square s) {
    out += FULLWIDTH_DIGITS[file_of(s) + 1];
    out += KANJI_NUMERALS[rank_of(s) + 1];
}

bool append_ki2_move(std::string& out, const Position& pos, Move32 m) {
    if (!is_valid_board_move(m)) return false;
    Color us = pos.side_to_move();
    Square to = to_sq(m);
    PieceType pt;
    if (is_drop(m)) {
        pt = drop_type(m);
    } else {
        unsigned t = piece_after(m) & 15;
        if (is_promotion(m) && t >= PRO_PAWN && t <= DRAGON) t -= PROMOTION_BIT;
        if (t < PAWN || t > DRAGON) return false;
        pt = PieceType(t);
    }
    size_t start = out.size();
    out += us == BLACK ? "▲" : "△";
    Move32 last = pos.last_move();
    bool same = is_valid_board_move(last) && to_sq(last) == to;
    if (same) out += "同";
    else append_japanese_square(out, to);
    out += PIECE_NAME_KANJI[pt];

    Bitboard candidates = ki2_candidates(pos, us, pt, to);
    if (is_drop(m)) {
        if (candidates) out += "打";
    } else {
        Square from = from_sq(m);
        if (candidates.more_than_one()) {
            auto words = choose_relative_words(candidates, from, to, us, pt);
            out += words.horizontal;
            out += words.vertical;
        }
        if (is_promotion(m)) out += "成";
        else if (candidates.test(from) && may_decline_promotion(pt, from, to, us)) out += "不成";
    }
    // A bare recapture is padded to the width of a destination: "△同　歩".
    if (same && utf8_length(std::string_view(out).substr(start)) == 3) out.insert(start + 6, "\u3000");
    return true;
}

}  // namespace zelkor
