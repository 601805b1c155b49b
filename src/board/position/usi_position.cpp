/*
 * Turns a USI position command into a Position, or into one normalized string. The parser splits
 * the text into fields, loads the start and plays the moves in order, stopping at the first error.
 * Normalizing runs that parser on a local Position and writes its result only on success.
 */
#include "board/position/usi_position.h"

#include <vector>

#include "board/initial_positions.h"
#include "common/text.h"

namespace zelkor {

namespace {

bool has_moves_token(std::string_view text) {
    std::string_view field;
    while (next_field(text, field))
        if (field == "moves") return true;
    return false;
}

// Needs four tokens from `first` on; both callers check the token count before calling.
std::string join4(const std::vector<std::string_view>& t, size_t first) {
    std::string s(t[first]);
    for (size_t i = first + 1; i < first + 4; ++i) s.append(" ").append(t[i]);
    return s;
}

}  // namespace

// On a refused move `out` keeps the start and the moves already played, so a caller must not use
// it after an error.
std::optional<UsiPositionError> parse_usi_position_inner(std::string_view text, Position& out) {
    using K = UsiPositionErrorKind;
    std::string_view t = trim_unicode_space(text);
    if (t.empty()) return UsiPositionError(K::EMPTY);
    if (t.starts_with("position ")) t = trim_unicode_space(t.substr(9));

    std::vector<std::string_view> tokens;
    for (std::string_view rest = t, tok; next_field(rest, tok);) tokens.push_back(tok);
    if (tokens.empty()) return UsiPositionError(K::NO_TOKENS);

    size_t next;
    if (tokens[0] == "startpos") {
        out.set_sfen(STARTPOS_SFEN);
        next = 1;
    } else if (tokens[0] == "sfen") {
        if (tokens.size() < 5) return UsiPositionError(K::SFEN_TOO_SHORT, text);
        if (auto e = out.set_sfen(join4(tokens, 1))) return UsiPositionError(K::SFEN_INVALID, text, nested(*e));
        next = 5;
    } else {
        if (tokens.size() < 4) return UsiPositionError(K::BARE_SFEN_TOO_SHORT, text);
        if (auto e = out.set_sfen(join4(tokens, 0))) return UsiPositionError(K::BARE_SFEN_INVALID, text, nested(*e));
        next = 4;
    }
    if (next == tokens.size()) return std::nullopt;
    if (tokens[next] != "moves") return UsiPositionError(K::UNEXPECTED_TOKEN, text);
    // The count includes the `moves` token: `startpos moves 7g7f 3c3d` asks for 3 plies and plays
    // 2.
    out.reserve_plies(tokens.size() - next);
    for (size_t i = next + 1; i < tokens.size(); ++i) {
        auto m = move_from_usi(tokens[i]);
        if (!m) return UsiPositionError(K::UNREADABLE_MOVE, tokens[i], text);
        // Completion reads the current board, so each move must be applied before the next is
        // completed.
        Move32 m32 = out.move32_from_move(*m);
        if (!is_valid_board_move(m32)) return UsiPositionError(K::INVALID_MOVE_VALUE, tokens[i], text);
        if (!out.apply_if_legal(m32)) return UsiPositionError(K::ILLEGAL_MOVE, tokens[i], text);
    }
    return std::nullopt;
}

std::optional<UsiPositionError> normalize_usi_position(std::string_view text, std::string& out) {
    // Blank text means the start position here, while the parser refuses it as EMPTY.
    if (trim_unicode_space(text).empty()) {
        out = "startpos";
        return std::nullopt;
    }
    Position pos;
    if (auto e = parse_usi_position_inner(text, pos)) return e;
    out = pos.sfen();
    // "startpos moves" names the same position but keeps its SFEN form.
    if (out == STARTPOS_SFEN && !has_moves_token(text)) out = "startpos";
    return std::nullopt;
}

}  // namespace zelkor
