/*
 * Turns the "P" statements of a CSA text into a start SFEN, and writes positions and known
 * handicaps back as CSA lines. For reading, csa_start_sfen first sorts the statements by their
 * second character, then lets the row, handicap and piece helpers fill one shared BoardMap, and
 * finally prints that map as SFEN. The order matters: the board comes first, single pieces are
 * laid over it, and leftovers are dealt out last. The helpers return an error at the first
 * malformed statement, while whether the position makes sense is left to whoever loads the SFEN.
 * The two writing functions share no state with the reading side.
 */
#include "records/formats/csa_position.h"

#include <array>

#include "records/formats/board_map.h"
#include "common/text.h"
#include "records/formats/csa_move.h"

namespace zelkor {

namespace {

// BACK reads the same from both ends, so one array indexed by file serves both sides; only the
// rooks and bishops need squares of their own.
constexpr std::array<Piece, SQUARE_NB> initial_board() {
    std::array<Piece, SQUARE_NB> b{};
    constexpr PieceType BACK[9] = {LANCE, KNIGHT, SILVER, GOLD, KING, GOLD, SILVER, KNIGHT, LANCE};
    for (int f = 0; f < 9; ++f) {
        b[make_square(f, RANK_A)] = make_piece(WHITE, BACK[f]);
        b[make_square(f, RANK_C)] = make_piece(WHITE, PAWN);
        b[make_square(f, RANK_G)] = make_piece(BLACK, PAWN);
        b[make_square(f, RANK_I)] = make_piece(BLACK, BACK[f]);
    }
    b[make_square(FILE_8, RANK_B)] = make_piece(WHITE, ROOK);
    b[make_square(FILE_2, RANK_B)] = make_piece(WHITE, BISHOP);
    b[make_square(FILE_8, RANK_H)] = make_piece(BLACK, BISHOP);
    b[make_square(FILE_2, RANK_H)] = make_piece(BLACK, ROOK);
    return b;
}

// A complete set less the kings, by hand piece type.
constexpr std::array<uint32_t, KING> FULL_SET = {0, 18, 4, 4, 4, 2, 2, 4};

constexpr bool is_digit_1_9(char c) { return c >= '1' && c <= '9'; }

// "55" as a square; nothing unless both are digits 1..9.
constexpr std::optional<Square> csa_square(char file, char rank) {
    // A '0' must fail here, since subtracting '1' from it would give a coordinate of -1.
    if (!is_digit_1_9(file) || !is_digit_1_9(rank)) return std::nullopt;
    return make_square(file - '1', rank - '1');
}

// Rows may pad their cells (" * "), so spaces are dropped before reading; an empty square then
// takes one byte and a piece three.
std::string without_spaces(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    for (char c : s)
        if (c != ' ') r += c;
    return r;
}

CsaError board_error(const CsaStatement& st) { return CsaError(CsaErrorKind::BOARD_LINE, st.line, st.text); }

// Expects at least two bytes of text and a rank counted from 0. After packing, "-KY*+FU" puts a
// white lance on file 9, leaves file 8 empty and puts a black pawn on file 7. A row that ends
// early leaves its remaining files empty, and text after the ninth cell is not read.
std::optional<CsaError> read_row(const CsaStatement& st, int rank, BoardMap& map) {
    std::string cells = without_spaces(st.text.substr(2));
    size_t i = 0;
    for (int f = FILE_9; f >= FILE_1 && i < cells.size(); --f) {
        char c = cells[i];
        if (c == '*') {
            ++i;
            continue;
        }
        // The length test keeps the two-letter name within the text when a row breaks off in the
        // middle of a piece.
        if ((c != '+' && c != '-') || i + 3 > cells.size()) return board_error(st);
        auto pt = csa_piece_type(std::string_view(cells).substr(i + 1, 2));
        if (!pt) return board_error(st);
        map.squares[make_square(f, rank)] = make_piece(c == '+' ? BLACK : WHITE, *pt);
        i += 3;
    }
    return std::nullopt;
}

// Each group is four bytes, a square and a name, so "82HI22KA" clears 82 and 22. The name is not
// compared with the piece standing there, and a group whose square does not parse is passed over.
// A bare "PI" has no groups and keeps the full board.
std::optional<CsaError> remove_handicap_pieces(const CsaStatement& st, BoardMap& map) {
    std::string_view groups = trim_unicode_space(st.text.substr(2));
    if (groups.size() % 4) return board_error(st);
    for (size_t i = 0; i < groups.size(); i += 4)
        if (auto s = csa_square(groups[i], groups[i + 1])) map.squares[*s] = NO_PIECE;
    return std::nullopt;
}

// One piece-by-piece statement; `all_rest` becomes the side that takes
// every piece left over.
std::optional<CsaError> read_pieces(const CsaStatement& st, BoardMap& map, std::optional<Color>& all_rest) {
    Color c = st.text[1] == '+' ? BLACK : WHITE;
    std::string groups = without_spaces(st.text.substr(2));
    // A length that does not divide into groups is reported as LINE, a group that cannot be read
    // as BOARD_LINE.
    if (groups.size() % 4) return CsaError(CsaErrorKind::LINE, st.line, st.text);
    for (size_t i = 0; i < groups.size(); i += 4) {
        std::string_view name = std::string_view(groups).substr(i + 2, 2);
        if (groups[i] == '0' && groups[i + 1] == '0') {
            if (name == "AL") {
                // AL is only noted here, because what is left over is known only after the last
                // piece statement. If several name it, the last one wins.
                all_rest = c;
                continue;
            }
            auto pt = csa_piece_type(name);
            // Hands hold unpromoted pieces, so "00TO" counts as a pawn. The test also keeps the
            // index within the hand array, which has no slot for a king.
            if (!pt || !is_hand_piece(demote(*pt))) return board_error(st);
            map.add_to_hand(c, demote(*pt));
            continue;
        }
        auto s = csa_square(groups[i], groups[i + 1]);
        auto pt = csa_piece_type(name);
        if (!s || !pt) return board_error(st);
        // A later group for the same square replaces the earlier piece without an error.
        map.squares[*s] = make_piece(c, *pt);
    }
    return std::nullopt;
}

// Counts the pieces on the board, promoted ones under their base type, and those in both hands,
// then gives side c the difference from the full set. With 15 pawns on the board and one in hand,
// c receives 18 - 16 = 2.
void give_rest(BoardMap& map, Color c) {
    std::array<uint32_t, KING> used{};
    for (Piece p : map.squares) {
        PieceType pt = demote(type_of(p));
        if (is_hand_piece(pt)) ++used[pt];
    }
    for (PieceType pt = PAWN; pt <= GOLD; pt = PieceType(pt + 1)) {
        // Hand counts can reach UINT32_MAX, so the sum is taken in 64 bits to keep it from
        // wrapping.
        uint64_t u = uint64_t(used[pt]) + map.hands[BLACK][pt] + map.hands[WHITE][pt];
        // The comparison also guards the unsigned subtraction: a type with more pieces than the
        // set gets nothing.
        if (u < FULL_SET[pt]) map.add_to_hand(c, pt, uint32_t(FULL_SET[pt] - u));
    }
}

}  // namespace

std::optional<CsaError> csa_start_sfen(std::span<const CsaStatement> p_statements, Color side_to_move,
                                       std::string& out) {
    // Indexed by the digit in the statement, with pointers into the caller's span. A repeated rank
    // keeps its last row, whereas for PI the first one counts.
    const CsaStatement* rows[10] = {};
    const CsaStatement* handicap = nullptr;
    bool any_row = false, any_pieces = false;
    for (const CsaStatement& st : p_statements) {
        // A lone "P" yields '\0' and ends in the error branch. Past this loop every statement
        // therefore has a second character, which the helpers and the later text[1] tests depend
        // on.
        char kind = st.text.size() > 1 ? st.text[1] : '\0';
        if (kind >= '0' && kind <= '9') {
            rows[kind - '0'] = &st;
            any_row = true;
        } else if (kind == 'I') {
            if (!handicap) handicap = &st;
        } else if (kind == '+' || kind == '-') {
            any_pieces = true;
        } else {
            return CsaError(CsaErrorKind::LINE, st.line, st.text);
        }
    }

    BoardMap map;
    if (any_row) {
        for (int rank = 1; rank <= 9; ++rank)
            if (rows[rank])
                if (auto e = read_row(*rows[rank], rank - 1, map)) return e;
    } else if (handicap || !any_pieces) {
        map.squares = initial_board();
        if (handicap)
            if (auto e = remove_handicap_pieces(*handicap, map)) return e;
    }
    // With neither rows nor PI, piece-by-piece statements describe the whole
    // board, as the CSA standard has it, so that board starts empty.

    std::optional<Color> all_rest;
    // This second pass runs after the board is built and in text order, so single pieces override
    // rows and the initial setup.
    for (const CsaStatement& st : p_statements)
        if (st.text[1] == '+' || st.text[1] == '-')
            if (auto e = read_pieces(st, map, all_rest)) return e;
    if (all_rest) give_rest(map, *all_rest);

    out = board_map_sfen(map, side_to_move);
    return std::nullopt;
}

// Every square takes three characters, " * " or a sign and a name, so the columns line up.
void append_csa_position_lines(std::string& out, const Position& pos) {
    for (int rank = RANK_A; rank <= RANK_I; ++rank) {
        out += 'P';
        out += char('1' + rank);
        for (int f = FILE_9; f >= FILE_1; --f) {
            Piece p = pos.piece_on(make_square(f, rank));
            if (p == NO_PIECE) {
                out += " * ";
                continue;
            }
            out += color_of(p) == BLACK ? '+' : '-';
            out += detail::CSA_PIECE_NAMES[type_of(p)];
        }
        out += '\n';
    }
    constexpr PieceType ORDER[7] = {PAWN, LANCE, KNIGHT, SILVER, GOLD, BISHOP, ROOK};
    for (Color c : {BLACK, WHITE}) {
        out += c == BLACK ? "P+" : "P-";
        for (PieceType pt : ORDER)
            for (uint32_t k = pos.hand(c).count(pt); k; --k) {
                // The hand lines carry no counts, so each piece is a group of its own: three pawns
                // become "00FU00FU00FU".
                out += "00";
                out += detail::CSA_PIECE_NAMES[pt];
            }
        out += '\n';
    }
    out += pos.side_to_move() == BLACK ? "+\n" : "-\n";
}

// The comparison is on the whole text, so the same board with another side to move or move number
// does not match. The returned view points to a string literal and stays valid after the call.
std::string_view csa_handicap_lines(std::string_view sfen) {
    struct Handicap {
        std::string_view sfen, lines;
    };
    static constexpr Handicap HANDICAPS[] = {
        {"lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1", "PI\n+\n"},
        {"1nsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1", "PI91KY\n-\n"},
        {"lnsgkgsn1/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1", "PI11KY\n-\n"},
        {"lnsgkgsnl/1r7/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1", "PI22KA\n-\n"},
        {"lnsgkgsnl/7b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1", "PI82HI\n-\n"},
        {"lnsgkgsn1/7b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1", "PI82HI11KY\n-\n"},
        {"lnsgkgsnl/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1", "PI82HI22KA\n-\n"},
        {"1nsgkgsn1/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1", "PI82HI22KA11KY91KY\n-\n"},
        {"2sgkgs2/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1", "PI82HI22KA21KE81KE11KY91KY\n-\n"},
        {"3gkg3/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1", "PI82HI22KA31GI71GI21KE81KE11KY91KY\n-\n"},
        {"4k4/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1",
         "PI82HI22KA41KI61KI31GI71GI21KE81KE11KY91KY\n-\n"},
    };
    for (const Handicap& h : HANDICAPS)
        if (h.sfen == sfen) return h.lines;
    return {};
}

}  // namespace zelkor
