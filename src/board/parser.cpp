/*
 * Converts between SFEN text and a position's board, hands, side to move and ply. Reading splits
 * the text into fields, passes placement and hands to their own helpers, and builds the result in
 * a local state that reaches the caller only when every step succeeds. Failures travel back as a
 * filled optional, so an empty one means success. Writing walks the same fields in the same order
 * into a stack buffer.
 */
#include "parser.h"

#include "common/number.h"
#include "common/text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>

namespace zelkor {

namespace {

constexpr std::array<std::string_view, 4> FIELD_NAMES = {"Placement", "Turn", "Hand", "Ply"};

// Takes the whole UTF-8 character that starts at byte i, so a multi-byte character is reported
// complete and not as its first byte.
SfenError error_with_char(SfenErrorKind kind, std::string_view s, size_t i) {
    char32_t c;
    int n = utf8_decode(s, i, c);
    return SfenError(kind, ErrorArg::character(s.substr(i, n)));
}

// Setting bit 0x20 folds upper case onto lower: 'P' (0x50) and 'p' (0x70) both give PAWN. The side
// is read separately by letter_color.
constexpr PieceType letter_type(char c) {
    switch (c | 0x20) {
    case 'p': return PAWN;
    case 'l': return LANCE;
    case 'n': return KNIGHT;
    case 's': return SILVER;
    case 'b': return BISHOP;
    case 'r': return ROOK;
    case 'g': return GOLD;
    case 'k': return KING;
    default: return NO_PIECE_TYPE;
    }
}

constexpr bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Meaningful for letters only: upper case sorts below 'a' and is black.
constexpr Color letter_color(char c) { return c >= 'a' ? WHITE : BLACK; }

// Digits only advance the position in the rank, so the squares they skip keep what board held on
// entry.
std::optional<SfenError> parse_placement(std::string_view s, std::array<Piece, SQUARE_NB>& board) {
    int rank = 0, filled = 0;  // squares of the current rank already read, from file 9
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '1' && c <= '9') {
            filled += c - '0';
            // Neighbouring digits add up: "54" fills a rank, while "55" reaches 10 and is refused.
            if (filled > 9) return SfenError(SfenErrorKind::INVALID_SQUARE);
            continue;
        }
        if (c == '/') {
            if (filled != 9 || rank >= 9) return SfenError(SfenErrorKind::INVALID_SQUARE);
            ++rank;
            filled = 0;
            continue;
        }
        // A ninth slash raises rank to 9; this test then keeps a piece from being stored outside
        // the board.
        if (filled == 9 || rank >= 9) return SfenError(SfenErrorKind::INVALID_SQUARE);
        Piece p;
        if (c == '+') {
            if (i + 1 == s.size()) return error_with_char(SfenErrorKind::INVALID_PIECE, s, i);
            char n = s[++i];
            PieceType pt = is_ascii_letter(n) ? letter_type(n) : NO_PIECE_TYPE;
            // The index already stands on the letter after '+', so the error names that letter; a
            // '+' that ends the text is named itself.
            if (!is_promotable(pt)) return error_with_char(SfenErrorKind::INVALID_PIECE, s, i);
            p = make_piece(letter_color(n), promote(pt));
        } else {
            PieceType pt = is_ascii_letter(c) ? letter_type(c) : NO_PIECE_TYPE;
            if (pt == NO_PIECE_TYPE) return error_with_char(SfenErrorKind::INVALID_PIECE, s, i);
            p = make_piece(letter_color(c), pt);
        }
        // Text runs from file 9 down: after "2", filled is 2 and the next piece goes to file index
        // 6, which is file 7.
        board[make_square(8 - filled, rank)] = p;
        ++filled;
    }
    if (rank != 8 || filled != 9) return SfenError(SfenErrorKind::INVALID_SQUARE);
    return std::nullopt;
}

// A count must fit in its hand field (31 pawns, 7 of the golds and minor
// pieces, 3 bishops or rooks): a larger one would spill into the neighbouring
// field and the text would read back as another hand. Real games stay far
// below these limits.
std::optional<SfenError> parse_hands(std::string_view s, std::array<Hand, COLOR_NB>& hands) {
    if (s == "-") return std::nullopt;
    std::array<std::array<uint64_t, GOLD + 1>, COLOR_NB> counts{};
    uint64_t count = 0;  // saturates: the digits may run on for ever
    bool pending = false;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            // The limit is the largest count for which count * 10 + 9 still fits in 64 bits.
            count = count > (UINT64_MAX - 9) / 10 ? UINT64_MAX : count * 10 + uint64_t(c - '0');
            pending = true;
            continue;
        }
        PieceType pt = is_ascii_letter(c) ? letter_type(c) : NO_PIECE_TYPE;
        if (!is_hand_piece(pt)) return error_with_char(SfenErrorKind::INVALID_PIECE, s, i);
        uint64_t& n = counts[letter_color(c)][pt];
        // A letter without digits counts as one, and repeated letters accumulate: "2P3P" gives
        // five pawns. The min stops the sum at UINT64_MAX, so a huge count cannot wrap round to a
        // small one and pass the capacity test.
        n += std::min(UINT64_MAX - n, pending ? count : 1);
        if (n > Hand::capacity(PieceType(pt))) {
            return SfenError(SfenErrorKind::INVALID_HAND_COUNT,
                             ErrorArg::word("PieceType(" + std::to_string(unsigned(pt)) + ")"), n);
        }
        count = 0;
        pending = false;
    }
    // Runs only after the whole field has passed, so each count fits its hand field and the
    // narrowing to 32 bits loses nothing.
    for (Color c : {BLACK, WHITE})
        for (unsigned pt = PAWN; pt <= GOLD; ++pt) hands[c].add(PieceType(pt), uint32_t(counts[c][pt]));
    return std::nullopt;
}

}  // namespace

std::optional<SfenError> parse_sfen(std::string_view text, PositionState& out) {
    std::array<std::string_view, 4> f;
    size_t n = 0;
    while (n < 4 && next_field(text, f[n])) ++n;
    // Here n is also the index of the first absent field: with two fields read, the error names
    // "Hand".
    if (n < 3) {
        return SfenError(SfenErrorKind::MISSING_FIELD, ErrorArg::word(FIELD_NAMES[n]));
    }
    PositionState s;
    s.ply = 0;
    if (auto e = parse_placement(f[0], s.board)) return e;
    if (f[1] == "b" || f[1] == "w") {
        s.side_to_move = f[1] == "b" ? BLACK : WHITE;
    } else {
        return error_with_char(SfenErrorKind::INVALID_TURN, f[1], 0);
    }
    if (auto e = parse_hands(f[2], s.hands)) return e;
    if (n == 4)
        if (auto e = parse_int(f[3], s.ply)) return SfenError(SfenErrorKind::INVALID_PLY, nested(*e));
    // Assigned last, so a failed parse leaves the caller's state untouched.
    out = s;
    return std::nullopt;
}

std::string generate_sfen(const Piece* board, const Hand* hands, Color side_to_move, std::optional<uint32_t> ply) {
    constexpr std::string_view LETTERS = "?PLNSBRGK";
    // Written into a fixed buffer, one string made at the end: the longest
    // text (a promoted piece on every square, full hands, a ten-digit ply)
    // is well under its size.
    char text[256];
    char* out = text;
    for (int r = 0; r < 9; ++r) {
        if (r) *out++ = '/';
        int empty = 0;
        for (int f = 8; f >= 0; --f) {
            Piece p = board[make_square(f, r)];
            if (p == NO_PIECE) {
                ++empty;
                continue;
            }
            // A run of empty squares is written just before the piece that ends it, or after the
            // loop when it reaches the rank's edge.
            if (empty) *out++ = char('0' + empty), empty = 0;
            PieceType pt = type_of(p);
            char c = '?';
            if (pt != NO_PIECE_TYPE && pt <= DRAGON) {
                if (is_promoted(pt)) *out++ = '+';
                // LETTERS is indexed by base type, so a promoted piece is demoted first, its '+'
                // being already written.
                c = LETTERS[pt == KING ? KING : demote(pt)];
                if (color_of(p) == WHITE) c = char(c | 0x20);
            }
            *out++ = c;
        }
        if (empty) *out++ = char('0' + empty);
    }
    std::memcpy(out, side_to_move == BLACK ? " b " : " w ", 3);
    out += 3;
    // A hand edited by hand may hold only bits between the fields; it has no
    // pieces to write, and the field must not be left blank.
    const char* hand_start = out;
    constexpr PieceType ORDER[7] = {ROOK, BISHOP, GOLD, SILVER, KNIGHT, LANCE, PAWN};
    for (Color c : {BLACK, WHITE})
        for (PieceType pt : ORDER) {
            uint32_t k = hands[c].count(pt);
            if (!k) continue;
            // A single piece gets no number, which parse_hands reads back as one.
            if (k > 1) out = std::to_chars(out, std::end(text), k).ptr;
            *out++ = c == BLACK ? LETTERS[pt] : char(LETTERS[pt] | 0x20);
        }
    if (out == hand_start) *out++ = '-';
    if (ply) {
        *out++ = ' ';
        out = std::to_chars(out, std::end(text), *ply).ptr;
    }
    return std::string(text, out);
}

}  // namespace zelkor
