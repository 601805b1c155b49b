/*
 * Creates, copies and loads positions, and reads USI position commands into them. Text is parsed
 * into a PositionState, and set_position_state is the one place that turns such a state into a
 * live position with a fresh history. The command reader loads the start position or an SFEN, then
 * converts and applies the listed moves one by one. Throughout, st_ must point into the object's
 * own states_, so each step that replaces that storage is followed by a pointer reset.
 */
#include "board/position/parser.h"

#include "board/message_format.h"

#include <vector>

#include "board/initial_positions.h"
#include "board/position/material.h"

namespace zelkor {

Position::Position() {
    init_geometry();
    states_.reserve(32);
    (void)set_position_state(PositionState());  // an empty board always loads
}

Position::Position(const Position& o)
    : board_(o.board_), bb_(o.bb_), key_(o.key_), board_key_(o.board_key_), hand_key_(o.hand_key_),
      side_to_move_(o.side_to_move_), entering_king_rule_(o.entering_king_rule_), game_ply_(o.game_ply_),
      state_top_(o.state_top_), states_(o.states_) {
    hands_[0] = o.hands_[0], hands_[1] = o.hands_[1];
    entering_points_required_[0] = o.entering_points_required_[0];
    entering_points_required_[1] = o.entering_points_required_[1];
    king_square_[0] = o.king_square_[0], king_square_[1] = o.king_square_[1];
    // st_ is deliberately not copied: the source's pointer addresses the source's records, so this
    // object derives its own from states_ and state_top_.
    reset_state_pointer();
}

Position& Position::operator=(const Position& o) {
    if (this != &o) {
        // The copy is made before anything here changes, so if allocating the history throws, the
        // target keeps its old value.
        Position copy(o);
        *this = std::move(copy);
    }
    return *this;
}

Position::Position(Position&& o) noexcept
    : board_(o.board_), bb_(o.bb_), key_(o.key_), board_key_(o.board_key_), hand_key_(o.hand_key_),
      side_to_move_(o.side_to_move_), entering_king_rule_(o.entering_king_rule_), game_ply_(o.game_ply_),
      state_top_(o.state_top_), states_(std::move(o.states_)) {
    hands_[0] = o.hands_[0], hands_[1] = o.hands_[1];
    entering_points_required_[0] = o.entering_points_required_[0];
    entering_points_required_[1] = o.entering_points_required_[1];
    king_square_[0] = o.king_square_[0], king_square_[1] = o.king_square_[1];
    reset_state_pointer();
    // Leave the source a valid empty position.
    o.states_.assign(1, StateInfo{});
    // The history was moved away, so the source gets one blank record and top index 0 to give its
    // pointer something to address.
    o.state_top_ = 0;
    o.reset_state_pointer();
}

Position& Position::operator=(Position&& o) noexcept {
    // Without this test a self-move would go on to replace its own history with one blank record.
    if (this == &o) return *this;
    board_ = o.board_;
    bb_ = o.bb_;
    hands_[0] = o.hands_[0], hands_[1] = o.hands_[1];
    key_ = o.key_, board_key_ = o.board_key_, hand_key_ = o.hand_key_;
    side_to_move_ = o.side_to_move_;
    entering_king_rule_ = o.entering_king_rule_;
    entering_points_required_[0] = o.entering_points_required_[0];
    entering_points_required_[1] = o.entering_points_required_[1];
    game_ply_ = o.game_ply_;
    king_square_[0] = o.king_square_[0], king_square_[1] = o.king_square_[1];
    state_top_ = o.state_top_;
    states_ = std::move(o.states_);
    reset_state_pointer();
    o.states_.assign(1, StateInfo{});
    o.state_top_ = 0;
    o.reset_state_pointer();
    return *this;
}

Position Position::hirate() {
    Position p;
    p.set_sfen(STARTPOS_SFEN);
    return p;
}

Position hirate_position() { return Position::hirate(); }

std::optional<SfenError> Position::set_sfen(std::string_view sfen) {
    PositionState s;
    if (auto e = parse_sfen(sfen, s)) return e;
    return set_position_state(s);
}

std::optional<SfenError> Position::set_position_state(const PositionState& s) {
    // Refusal comes before the first write, which is what leaves the position intact on error.
    if (auto e = check_material(s)) return e;
    // The fill also reaches array entries past the last square, which the loop below does not
    // touch.
    board_.fill(NO_PIECE);
    for (int i = 0; i < SQUARE_NB; ++i) board_[i] = s.board[i];
    hands_[BLACK] = s.hands[BLACK];
    hands_[WHITE] = s.hands[WHITE];
    side_to_move_ = s.side_to_move;
    game_ply_ = s.ply;
    // Loading clears the entering-king rule and its points, so a caller that wants them must set
    // them after the load.
    set_entering_king_rule(0, 0, 0);
    state_top_ = 0;
    states_.assign(1, StateInfo{});
    // The order matters: assign may move the records, so the pointer is renewed after it, and
    // rebuild_bitboards then writes the caches through that pointer using the side to move set
    // above.
    reset_state_pointer();
    rebuild_bitboards();
    auto [bk, hk] = compute_keys();
    board_key_ = bk;
    hand_key_ = hk;
    // key_ stays the XOR of the two partial keys; pos_is_ok tests exactly this relation.
    key_ = bk ^ hk;
    st_->board_key = bk;
    st_->hand_key = hk;
    st_->stm_hand = hands_[side_to_move_];
    return std::nullopt;
}

// Carries neither the history nor the entering-king settings, so loading the result elsewhere
// loses both.
PositionState Position::position_state() const {
    PositionState s;
    for (int i = 0; i < SQUARE_NB; ++i) s.board[i] = board_[i];
    s.hands = {hands_[BLACK], hands_[WHITE]};
    s.side_to_move = side_to_move_;
    s.ply = game_ply_;
    return s;
}

std::string Position::sfen() const { return generate_sfen(board_.data(), hands_, side_to_move_, game_ply_); }

namespace {

// One table for every message; {} marks the token or text inserted.
constexpr std::string_view USI_POSITION_MESSAGES[] = {
    "USI position string must not be empty",
    "USI position string must contain tokens",
    "invalid USI position (expected 'sfen <board> <turn> <hand> <ply>'): {}",
    "invalid USI position SFEN: {} ({})",
    "invalid USI position token sequence: {}",
    "invalid SFEN token: {} ({})",
    "unexpected token sequence in USI position: {}",
    "invalid move '{}' in USI position: {}",
    "invalid move value '{}' in USI position: {}",
    "illegal move '{}' in USI position: {}",
};

UsiPositionError usi_error(UsiPositionErrorKind kind, std::string_view a = {}, std::string_view b = {}) {
    // The kind's number is the index into the table, so messages and enumerators must stay in the
    // same order.
    std::string_view fmt = USI_POSITION_MESSAGES[size_t(kind)];
    return {kind, fmt.find("{}") == std::string_view::npos ? std::string(fmt) : format_message(fmt, a, b)};
}

bool has_moves_token(std::string_view text) {
    std::string_view field;
    while (next_field(text, field))
        if (field == "moves") return true;
    return false;
}

// Needs four tokens from `first` on; callers check the count before calling. Single spaces replace
// whatever separated the fields.
std::string join4(const std::vector<std::string_view>& t, size_t first) {
    std::string s(t[first]);
    for (size_t i = first + 1; i < first + 4; ++i) s.append(" ").append(t[i]);
    return s;
}

}  // namespace

std::optional<UsiPositionError> parse_usi_position_inner(std::string_view text, Position& out) {
    using K = UsiPositionErrorKind;
    std::string_view t = trim_unicode_space(text);
    if (t.empty()) return usi_error(K::EMPTY);
    if (t.starts_with("position ")) t = trim_unicode_space(t.substr(9));

    std::vector<std::string_view> tokens;
    for (std::string_view rest = t, tok; next_field(rest, tok);) tokens.push_back(tok);
    if (tokens.empty()) return usi_error(K::NO_TOKENS);

    // Index of the first token after the position itself. In "sfen <board> <turn> <hand> <ply>
    // moves 7g7f" it becomes 5, where "moves" stands, and the moves start at 6.
    size_t next;
    if (tokens[0] == "startpos") {
        out.set_sfen(STARTPOS_SFEN);
        next = 1;
    } else if (tokens[0] == "sfen") {
        if (tokens.size() < 5) return usi_error(K::SFEN_TOO_SHORT, text);
        if (auto e = out.set_sfen(join4(tokens, 1))) return usi_error(K::SFEN_INVALID, text, to_string(*e));
        next = 5;
    } else {
        if (tokens.size() < 4) return usi_error(K::BARE_SFEN_TOO_SHORT, text);
        if (auto e = out.set_sfen(join4(tokens, 0))) return usi_error(K::BARE_SFEN_INVALID, text, to_string(*e));
        next = 4;
    }
    if (next == tokens.size()) return std::nullopt;
    if (tokens[next] != "moves") return usi_error(K::UNEXPECTED_TOKEN, text);
    // The count includes the "moves" token, so one move gives 7 - 5 = 2: the loaded record and one
    // ply.
    out.reserve_plies(tokens.size() - next);
    for (size_t i = next + 1; i < tokens.size(); ++i) {
        auto m = move_from_usi(tokens[i]);
        if (!m) return usi_error(K::UNREADABLE_MOVE, tokens[i], text);
        // The piece and side come from the position as it stands after the earlier moves, so each
        // move must be applied before the next is converted. An empty or enemy origin square gives
        // 0 here.
        Move32 m32 = out.move32_from_move(*m);
        if (!is_valid_board_move(m32)) return usi_error(K::INVALID_MOVE_VALUE, tokens[i], text);
        if (!out.apply_if_legal(m32)) return usi_error(K::ILLEGAL_MOVE, tokens[i], text);
    }
    return std::nullopt;
}

std::optional<UsiPositionError> normalize_usi_position(std::string_view text, std::string& out) {
    // Blank text must be caught here, because the parser reports it as an error.
    if (trim_unicode_space(text).empty()) {
        out = "startpos";
        return std::nullopt;
    }
    // Parsing into a local position means `out` is written only on success.
    Position pos;
    if (auto e = parse_usi_position_inner(text, pos)) return e;
    out = pos.sfen();
    // "startpos moves" names the same position but keeps its SFEN form.
    if (out == STARTPOS_SFEN && !has_moves_token(text)) out = "startpos";
    return std::nullopt;
}

}  // namespace zelkor
