/*
 * Turns the text of move lines into moves. A numbered line goes through read_kif_move, which cuts
 * off the time bracket at the end, skips the number and builds the move from the text alone, so
 * legality is left to the caller; a line it calls NOT_A_MOVE may go on to read_kif_terminal_line.
 * KI2 lines are taken apart by next_ki2_token, which shortens the caller's view token by token,
 * and resolve_ki2_token then needs the position just before that move to find the source square.
 * Lengths are UTF-8 bytes, hence the steps of 3 for one Japanese character.
 */
#include "records/formats/kif_moves.h"

#include <algorithm>
#include <array>

#include "common/kanji.h"
#include "common/text.h"
#include "records/formats/ki2_move.h"
#include "records/formats/kif_words.h"

namespace zelkor {

namespace {

char32_t char_at(std::string_view s, size_t i, int& len) {
    char32_t c;
    len = utf8_decode(s, i, c);
    return c;
}

std::string_view skip_space(std::string_view s) { return trim_unicode_space_start(s); }

std::string_view skip_digits(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return s.substr(i);
}

// A piece name at the start of `s`, in any of the forms records use
// (成歩 too); 0 bytes when there is none.
size_t read_piece_name(std::string_view s, PieceType& out) {
    if (s.starts_with("成歩")) {
        out = PRO_PAWN;
        return 6;
    }
    auto p = read_piece_kanji(s);
    if (!p) return 0;
    out = p->type;
    return p->bytes;
}

// The time bracket "( 0:01/00:00:01)": the last opening bracket of the line
// and the first closing one after it, holding a "/" and a colon.
struct TimeBracket {
    // npos means that no time bracket was found; spent alone cannot tell, since it is empty for a
    // bracket such as "(/0:07)" too.
    size_t open = std::string_view::npos;
    std::string_view spent;  // the text before the "/"
};

// The bytes the search for the time bracket stops at: the ASCII brackets,
// "/" and ":", and the last bytes of "（", "）" and "："
// (EF BC 88, 89 and 9A).
enum BracketByte : uint8_t { OTHER_BYTE, OPEN, CLOSE, SLASH, COLON, WIDE_OPEN_END, WIDE_CLOSE_END, WIDE_COLON_END };

constexpr std::array<uint8_t, 256> BRACKET_BYTES = [] {
    std::array<uint8_t, 256> t{};
    t['('] = OPEN;
    t[')'] = CLOSE;
    t['/'] = SLASH;
    t[':'] = COLON;
    t[0x88] = WIDE_OPEN_END;
    t[0x89] = WIDE_CLOSE_END;
    t[0x9A] = WIDE_COLON_END;
    return t;
}();

// One pass from the end of the line, where the bracket stands, that stops
// only at the bytes above: the last opening bracket is where it ends, and
// the closing bracket, "/" and colon seen so far are then the first ones
// after it (a closing bracket further left drops what stands to its right).
TimeBracket find_time_bracket(std::string_view line) {
    const auto* s = reinterpret_cast<const unsigned char*>(line.data());
    size_t slash = std::string_view::npos;
    bool colon = false;
    // The end bytes also occur in other characters, so the two bytes before must be EF BC; the
    // test of i keeps the reads inside the line.
    auto wide = [s](size_t i) { return i >= 2 && s[i - 2] == 0xEF && s[i - 1] == 0xBC; };
    auto bracket = [&](size_t open, size_t body) -> TimeBracket {
        if (slash == std::string_view::npos || !colon) return {};
        // For "( 0:01/00:00:07)" the spent text is "0:01"; the total after the slash is left out.
        return {open, trim_unicode_space(line.substr(body, slash - body))};
    };
    for (size_t i = line.size(); i-- > 0;) {
        switch (BRACKET_BYTES[s[i]]) {
        case OTHER_BYTE: break;
        case OPEN: return bracket(i, i + 1);
        case WIDE_OPEN_END:
            if (wide(i)) return bracket(i - 2, i + 1);
            break;
        case CLOSE:
            slash = std::string_view::npos, colon = false;
            break;
        case WIDE_CLOSE_END:
            if (wide(i)) slash = std::string_view::npos, colon = false;
            break;
        // Going left, a later slash overwrites an earlier one, so the leftmost one in the bracket
        // stays.
        case SLASH: slash = i; break;
        case COLON: colon = true; break;
        case WIDE_COLON_END: colon |= wide(i); break;
        }
    }
    return {};
}

bool is_side_mark(char32_t c) { return c == U'▲' || c == U'△' || c == U'▼' || c == U'▽' || c == U'☗' || c == U'☖'; }

bool ki2_space(char32_t c) { return c == U' ' || c == U'\u3000' || c == U'\t'; }

}  // namespace

size_t read_kif_destination(std::string_view text, Square previous, Square& out) {
    if (text.starts_with("同")) {
        if (previous >= SQUARE_NB) return 0;
        out = previous;
        return 3;
    }
    if (text.empty()) return 0;
    int len;
    char32_t c = char_at(text, 0, len);
    int file = c >= U'1' && c <= U'9' ? int(c - U'0') : fullwidth_digit_value(c);
    if (file < 1) return 0;
    size_t i = size_t(len);
    if (i >= text.size()) return 0;
    int rank = kanji_numeral_value(char_at(text, i, len));
    if (rank < 1 || rank > 9) return 0;
    // make_square counts from zero: ５七 becomes make_square(4, 6).
    out = make_square(file - 1, rank - 1);
    return i + size_t(len);
}

KifMoveStatus read_kif_move(std::string_view line, Square previous, KifMove& out) {
    KifMove m;
    std::string_view text = line;
    TimeBracket bracket = find_time_bracket(line);
    if (!bracket.spent.empty() || bracket.open != std::string_view::npos) {
        KifTime t = parse_kif_time_text(bracket.spent);
        if (!t.ok) return KifMoveStatus::BAD_MOVE;
        m.time_ms = t.ms;
        text = trim_unicode_space_end(line.substr(0, bracket.open));
    }
    text = skip_space(skip_digits(skip_space(text)));
    // "同" without an earlier move still reads as an attempted move.
    bool same = text.starts_with("同");
    Square to;
    size_t n = read_kif_destination(text, previous, to);
    if (n == 0 && !same) return KifMoveStatus::NOT_A_MOVE;
    text = skip_space(text.substr(same ? 3 : n));
    size_t pn = read_piece_name(text, m.named);
    if (pn == 0) return same ? KifMoveStatus::BAD_MOVE : KifMoveStatus::NOT_A_MOVE;
    if (n == 0) return KifMoveStatus::BAD_MOVE;
    text.remove_prefix(pn);
    // The piece name is already cut off, so a 成 here is the promotion: in ２二角成(88) the piece named
    // is the bishop, as it stood before the move.
    bool promote = text.starts_with("成");
    if (promote) text.remove_prefix(3);
    text = skip_space(text);
    if (text.starts_with("打")) {
        if (promote || !is_hand_piece(m.named)) return KifMoveStatus::BAD_MOVE;
        m.move = make_drop(m.named, to);
    } else {
        // Words such as 不成 may stand before the source.
        size_t open = text.find('(');
        // The source must be exactly two characters in ASCII brackets; npos is tested first
        // because npos + 3 would wrap round.
        if (open == std::string_view::npos || open + 3 >= text.size() || text[open + 3] != ')')
            return KifMoveStatus::BAD_MOVE;
        char f = text[open + 1], r = text[open + 2];
        if (f < '1' || f > '9' || r < '1' || r > '9') return KifMoveStatus::BAD_MOVE;
        Square from = make_square(f - '1', r - '1');
        m.move = promote ? make_promotion(from, to) : make_move(from, to);
    }
    out = m;
    return KifMoveStatus::MOVE;
}

std::optional<SpecialMoveRecord> read_kif_terminal_line(std::string_view line, Color mover, bool& bad_time) {
    bad_time = false;
    std::string_view text = skip_space(line);
    std::string_view after_number = skip_digits(text);
    // Equal lengths mean that nothing was skipped: here that there is no number, in the next such
    // test that no space follows it.
    if (after_number.size() == text.size()) return std::nullopt;
    std::string_view rest = skip_space(after_number);
    if (rest.size() == after_number.size()) return std::nullopt;
    std::string_view word = leading_terminal_word(rest);
    if (word.empty()) return std::nullopt;
    SpecialMoveRecord terminal = terminal_from_kif_word(word, mover);
    TimeBracket bracket = find_time_bracket(rest.substr(word.size()));
    if (bracket.open != std::string_view::npos) {
        KifTime t = parse_kif_time_text(bracket.spent);
        // The terminal is still returned, so callers must look at bad_time as well as at the
        // result.
        if (!t.ok) bad_time = true;
        terminal.time_ms = t.ms;
    }
    return terminal;
}

bool next_ki2_token(std::string_view& rest, Ki2Token& out, bool& bad) {
    bad = false;
    auto skip_spaces = [&rest] {
        while (!rest.empty()) {
            int len;
            if (!ki2_space(char_at(rest, 0, len))) break;
            rest.remove_prefix(size_t(len));
        }
    };
    skip_spaces();
    if (rest.empty()) return false;
    Ki2Token t;
    int len;
    // The mark is dropped without a look at whose it is; the position alone decides who moves.
    if (is_side_mark(char_at(rest, 0, len))) rest.remove_prefix(size_t(len));
    skip_spaces();
    if (rest.starts_with("同")) {
        t.same = true;
        rest.remove_prefix(3);
    } else {
        size_t n = read_kif_destination(rest, SQ_NONE, t.to);
        // True with bad set: there is text but no move, rest may be partly used up and out is
        // untouched.
        if (n == 0) return bad = true, true;
        rest.remove_prefix(n);
    }
    skip_spaces();
    size_t pn = read_piece_name(rest, t.named);
    if (pn == 0) return bad = true, true;
    rest.remove_prefix(pn);
    auto take = [&rest](std::string_view word) {
        if (!rest.starts_with(word)) return false;
        rest.remove_prefix(word.size());
        return true;
    };
    // At most one word of each group is taken, in the order side, direction, promotion or drop:
    // 銀右引成 gives 右, 引 and promote.
    for (char32_t w : {U'右', U'左', U'直'})
        if (!t.horizontal && rest.size() >= 3 && char_at(rest, 0, len) == w) t.horizontal = w, rest.remove_prefix(3);
    if (take("上") || take("行")) t.vertical = U'上';
    else if (take("引")) t.vertical = U'引';
    else if (take("寄")) t.vertical = U'寄';
    if (take("不成")) t.decline = true;
    else if (take("成")) t.promote = true;
    else if (take("打")) t.drop = true;
    if (rest.size() >= 4 && rest[0] == '(' && rest[3] == ')') {
        char f = rest[1], r = rest[2];
        if (f >= '1' && f <= '9' && r >= '1' && r <= '9') t.from = make_square(f - '1', r - '1');
        rest.remove_prefix(4);
    }
    // Whatever else follows, up to the next move, is passed over.
    skip_spaces();
    // 同 is tested apart because read_kif_destination, given no previous square, returns 0 for it.
    while (!rest.empty()) {
        char32_t c = char_at(rest, 0, len);
        Square ignored;
        if (is_side_mark(c) || rest.starts_with("同") || read_kif_destination(rest, SQ_NONE, ignored)) break;
        rest.remove_prefix(size_t(len));
    }
    out = t;
    return true;
}

Move resolve_ki2_token(const Position& pos, const Ki2Token& t, Square previous) {
    Square to = t.same ? previous : t.to;
    if (to >= SQUARE_NB || t.named == NO_PIECE_TYPE) return MOVE_NONE;
    Color us = pos.side_to_move();
    if (t.drop) {
        PieceType base = base_type(t.named);
        return is_hand_piece(base) ? make_drop(base, to) : MOVE_NONE;
    }
    auto board_move = [&](Square from) { return t.promote ? make_promotion(from, to) : make_move(from, to); };
    if (t.from < SQUARE_NB) return board_move(t.from);
    // For these two, 右 and 左 also keep a piece on the destination's own file. With one horse on
    // the file and one to its left, 右 keeps only the one on the file; with the other to its right,
    // 右 keeps both and the choice at the end takes the one off the file.
    bool big = t.named == HORSE || t.named == DRAGON;
    Bitboard kept;
    for (Bitboard b = ki2_candidates(pos, us, t.named, to); b;) {
        Square c = b.pop_lsb();
        auto h = ki2_horizontal(c, to, us);
        auto v = ki2_vertical(c, to, us);
        bool fits = true;
        if (t.horizontal == U'直') fits = h == Ki2Horizontal::SAME && v == Ki2Vertical::UP;
        if (t.horizontal == U'右') fits = h == Ki2Horizontal::RIGHT || (big && h == Ki2Horizontal::SAME);
        if (t.horizontal == U'左') fits = h == Ki2Horizontal::LEFT || (big && h == Ki2Horizontal::SAME);
        if (t.vertical == U'上') fits = fits && v == Ki2Vertical::UP;
        if (t.vertical == U'引') fits = fits && v == Ki2Vertical::DOWN;
        if (t.vertical == U'寄') fits = fits && v == Ki2Vertical::SIDE;
        if (fits) kept.set(c);
    }
    if (kept.is_empty()) {
        // 打 may be left out where no piece on the board makes the move, so the hand is tried only
        // after the search has kept nothing.
        if (is_hand_piece(t.named) && !t.promote && pos.hand(us).has(t.named)) return make_drop(t.named, to);
        return MOVE_NONE;
    }
    if (!kept.more_than_one()) return board_move(kept.lsb());
    // Two big pieces and no word: the one off the destination's file.
    Square a = kept.pop_lsb(), b = kept.lsb();
    // a is already taken out, so more than one left means that at least three fitted.
    if (!big || kept.more_than_one()) return MOVE_NONE;
    bool a_on_file = ki2_horizontal(a, to, us) == Ki2Horizontal::SAME;
    bool b_on_file = ki2_horizontal(b, to, us) == Ki2Horizontal::SAME;
    // Both on the file or both off it: nothing tells them apart, and the move is refused rather
    // than guessed.
    if (a_on_file == b_on_file) return MOVE_NONE;
    return board_move(a_on_file ? b : a);
}

}  // namespace zelkor
